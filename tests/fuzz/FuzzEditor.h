// A fresh editor for the fuzz targets that need a timeline: its settings, its temporary pictures
// in a folder of this process (emptied for every input), stand-ins for media lengths and videos
// so no path in an input opens a file outside, and prompts that nobody answers.
#pragma once

#include "Prompt.h"
#include "TaloItemVideo.h"
#include "TaloMediaKind.h"
#include "TaloMixer.h"
#include "TaloPublic.h"
#include "TestApp.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzzing {

class TNoVideo : public TTaloItemVideo {
public:
    bool Open(const std::string&) override { return false; }
    int LengthMs() const override { return 0; }
    int FrameWidth() const override { return 0; }
    int FrameHeight() const override { return 0; }
    bool GetFrame(int, talo::TBitmap&) override { return false; }
};

struct TEditor {
    std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("talo-fuzz-editor-" + std::to_string(::getpid()));
    TFormMixer Mixer;
    talo::TScriptedPrompts Prompts;
    talo::TScopedPrompts UsePrompts{Prompts};

    TEditor() {
        testapp::EnsureApp();
        using namespace TaloPublic;
        RulerUnit = 1;
        AviFrameWidth = 352;
        AviFrameHeight = 288;
        AviFrameRate = 25;
        TempDirectory = (Folder / "temp").string();
        WorkDirectory = (Folder / "work/").string();
        FormMixer = &Mixer;
        SetItemVideoFactory([] { return std::make_unique<TNoVideo>(); });
        talo::SetMediaLengthReader([](const std::string&) -> int64_t { return 30000LL * 10000; });
    }
    ~TEditor() { std::filesystem::remove_all(Folder); }
    // Empties the temporary folders before the next input.
    void Clean() {
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder / "temp");
        std::filesystem::create_directories(Folder / "work");
    }
};

} // namespace fuzzing
