// Lays out the resource tree of the program folder given as the argument: every folder the
// settings name, under its Chinese name, the generated frames and pictures, the pictures of the
// programs' own windows, the surface pictures and presets of the transitions, the default
// karaoke styles "OkFont.old" and the pictures of the sprite decorations. Run by the build;
// running it again changes nothing.
#include "AnimatePictures.h"
#include "AnimatePresets.h"
#include "FlyBmpPresets.h"
#include "FormPictures.h"
#include "FrameResources.h"
#include "HelpPage.h"
#include "SampleResources.h"
#include "SceneTextures.h"
#include "SubtitlePresets.h"
#include "TaloAnimateOkType.h"
#include "TaloPublic.h"
#include "TransitionPresets.h"

#include "Paths.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool MakeFolders() {
    using namespace TaloPublic;
    const std::string folders[] = {
        VideoDirectory,
        PhotoDir,
        MusicDir,
        SaveDir,
        TempDirectory,
        talo::ExtractFileDir(BackPhoto),
        talo::ExtractFileDir(ExchangePhoto1),
        talo::ExtractFileDir(ExchangePhoto2),
        talo::ExtractFileDir(BackFaceBmpFile),
        FrameDirectory,
        ExchangeDirectory,
        AnimateDirectory,
        IconDirectory,
    };
    bool ok = true;
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::create_directories(fs::path(folder), error);
        if (error) {
            std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
            ok = false;
        }
    }
    return ok;
}

// The karaoke styles a new karaoke item starts with, built in and written as "OkFont.old".
bool MakeOkFont() {
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    if (styles.SaveOkFont(TaloPublic::OkFontFile)) return true;
    std::fprintf(stderr, "cannot write %s\n", TaloPublic::OkFontFile.c_str());
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER\n", argv[0]);
        return 2;
    }
    // The title picture has text, which needs fonts and so an application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    talo::SetProgramFolder(argv[1]);
    TaloPublic::SetDefaults();
    using namespace TaloPublic;
    bool ok = MakeFolders();
    ok &= MakeFormPictures();
    ok &= MakeFrameResources(FrameDirectory);
    ok &= MakePictureResources(BackPhoto, ExchangePhoto1, ExchangePhoto2, BackFaceBmpFile);
    ok &= MakeOkFont();
    ok &= MakeSceneTextures(WorkDirectory);
    ok &= MakeAnimatePictures(WorkDirectory + "Animate/");
    ok &= MakeTransitionPresets(ExchangeDirectory + "/");
    ok &= MakeSubtitlePresets(AnimateDirectory + "/");
    ok &= MakeAnimatePresets(AnimateDirectory + "/");
    ok &= MakeSampleResources();
    ok &= MakeHelpPage(WorkDirectory);
    ok &= MakeFlyBmpPresets(AnimateDirectory + "/");
    return ok ? 0 : 1;
}
