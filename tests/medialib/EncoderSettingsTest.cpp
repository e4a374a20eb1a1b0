/*
 * Checks how a making run asks for compressor settings and keeps them. A scripted UI records every
 * settings form and choice list shown and answers in the order its answers were given. Make runs a
 * whole buffered run and probes the written movie, so each test checks both the dialogs and the
 * file. The tests cover dialog order, values kept for the process, MPEG pages that leave the store
 * alone, and runs with no display.
 */
#include "EncoderSettings.h"

#include "BufMake.h"
#include "HelpUi.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "MpegFormats.h"
#include "Registry.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace TaloHelp;
using fixtures::TMakingMemory;

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr int64_t kOpenStopLimit = int64_t{60} * 10000000;
using namespace TaloHelp::SettingsText;

class EncoderSettingsTest : public ::testing::Test {
protected:
    // A run of `frames` pictures; the movie read back.
    fixtures::TMovieProbe Make(TBufMakeArgs args, int frames) {
        // The counters and frame live in this call. EndBufMake returns before `memory` goes out of
        // scope on every path that began a run.
        TMakingMemory memory(args.Width, args.Height, kOpenStopLimit);
        args.Produced = &memory.Produced;
        args.Consumed = &memory.Consumed;
        args.FramePointer = &memory.FramePointer;
        args.AudioPosition = &memory.AudioPosition;
        args.StopLimit = &memory.StopLimit;
        if (!BeginBufMake(args)) {
            // A run that never began answers Error "not started", so tests asserting an empty
            // Error fail with a readable reason.
            fixtures::TMovieProbe failed;
            failed.Error = "not started";
            return failed;
        }
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A failed step still goes on to EndBufMake, so the run is closed.
        EXPECT_TRUE(fixtures::ProduceFrames(memory, args.Width, args.Height, 0, frames));
        EXPECT_TRUE(fixtures::WaitUntilTaken(memory));
        fixtures::MarkEnd(memory);
        EXPECT_TRUE(EndBufMake());
        return fixtures::ProbeMovie(args.OutputFile);
    }
    // The counters are left unset here for Make to fill. An empty compressor name sends the run to
    // the choice dialog.
    TBufMakeArgs Avi(const std::string& name, const char* video, const char* audio) {
        TBufMakeArgs args;
        args.OutputFile = folder + name;
        args.VideoCompressor = video;
        args.AudioCompressor = audio;
        args.OutputKind = kMakeAvi;
        args.Width = kWidth;
        args.Height = kHeight;
        args.Rate = 25;
        return args;
    }

    testsupport::TTempFolder temp{"settings"};
    std::string folder = temp.Prefix();
    testsupport::TScopedRegistry registry{folder + "registry.json"};
};

std::vector<std::string> Captions(const TScriptedHelpUi& ui) {
    std::vector<std::string> captions;
    for (const TSettingsForm& form : ui.Forms())
        captions.push_back(form.Caption);
    return captions;
}

// Answers -1 when the form has no field of that label, so a missing field fails the comparison.
int64_t FieldValue(const TSettingsForm& form, const std::string& label) {
    for (const TSettingField& field : form.Fields)
        if (field.Label == label) return field.Value;
    return -1;
}

} // namespace

// With a key frame every 10 pictures, 35 frames give key frames at 0, 10, 20, 30 and 21 frames
// give 0, 10, 20.
TEST_F(EncoderSettingsTest, ChosenKeyFrameIntervalHoldsForLaterRuns) {
    // What a run keeps lasts for the process: put back what was there, so a repeated run of the
    // program starts from the defaults again.
    const std::optional<TFoundFilter> divx = FindFilter("Video Compressor", "DivX Codec 4.0");
    ASSERT_TRUE(divx);
    const TCompressorSettings before = CompressorSettings(divx->Entry);
    TScriptedHelpUi ui;
    TScopedHelpUi installed(ui);
    // The answer is given before the run; the one form shown has its key frame field set from 4 to
    // 10.
    ui.AnswerSettings({{kKeyFrameLabel, 10}});
    TBufMakeArgs args = Avi("ten.avi", "DivX Codec 4.0", "PCM");
    args.ShowVideoSettings = true;
    const fixtures::TMovieProbe asked = Make(args, 35);
    ASSERT_EQ(asked.Error, "");
    EXPECT_EQ(asked.KeyFrames, (std::vector<int>{0, 10, 20, 30}));
    ASSERT_EQ(ui.Forms().size(), 1u);
    EXPECT_EQ(FieldValue(ui.Forms()[0], kKeyFrameLabel), 4) << "the default shown";

    // Kept for the process: a later run without the dialog, in another letter case.
    const fixtures::TMovieProbe later = Make(Avi("later.avi", "divx codec 4.0", "PCM"), 21);
    // The lowercase name finds the same entry. Without ShowVideoSettings no form is added, so the
    // count stays 1.
    EXPECT_EQ(later.KeyFrames, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(ui.Forms().size(), 1u);
    // The settings read at the start are put back.
    KeepCompressorSettings(divx->Entry, before);
}

TEST_F(EncoderSettingsTest, DialogsComeInOrderOncePerRun) {
    TScriptedHelpUi ui;
    TScopedHelpUi installed(ui);
    // Both named, both asked for: video, then audio.
    TBufMakeArgs named = Avi("named.avi", "Motion JPEG", "MPEG Layer-2");
    named.ShowVideoSettings = named.ShowAudioSettings = true;
    // With both names given, the video form comes before the audio form.
    ASSERT_EQ(Make(named, 3).Error, "");
    EXPECT_EQ(Captions(ui), (std::vector<std::string>{"压缩器设置：Motion JPEG",
                                                      "压缩器设置：MPEG Layer-2"}));

    // Chosen in the choice dialog (audio first): each one's settings right after its choice,
    // not again for the arguments.
    TScriptedHelpUi choosing;
    TScopedHelpUi chooser(choosing);
    // The answers go in the order the choices are asked: audio first, then video.
    choosing.Answer("PCM");
    choosing.Answer("Motion JPEG");
    TBufMakeArgs chosen = Avi("chosen.avi", "", "");
    chosen.ShowVideoSettings = chosen.ShowAudioSettings = true;
    ASSERT_EQ(Make(chosen, 3).Error, "");
    // There are two choice lists, and each settings form follows its own choice. The PCM form
    // therefore precedes Motion JPEG, and neither is shown again for the arguments.
    EXPECT_EQ(choosing.ChoiceLists().size(), 2u);
    EXPECT_EQ(Captions(choosing),
              (std::vector<std::string>{"压缩器设置：PCM", "压缩器设置：Motion JPEG"}));
}

TEST_F(EncoderSettingsTest, MpegPagesShowTheStoredValuesForThisRunOnly) {
    {
        // GOPSize 16 is written under the video encoder key and closed before the run, so the run
        // reads it.
        talo::TRegistry store(talo::HKEY_CLASSES_ROOT);
        ASSERT_TRUE(store.OpenKey(kVideoEncoderKey, true));
        store.WriteInteger("GOPSize", 16);
        ASSERT_TRUE(store.CloseKey());
    }
    TScriptedHelpUi ui;
    TScopedHelpUi installed(ui);
    // Answers go to the forms in the order shown. The empty set keeps the video values, and the
    // second sets the audio bit rate.
    ui.AnswerSettings({});                    // video encoder: as shown
    ui.AnswerSettings({{kAudioBitRateLabel, 128000}}); // audio encoder
    TBufMakeArgs args;
    args.OutputFile = folder + "pages.mpg";
    args.OutputKind = kMakeMpeg;
    args.Width = 352;
    args.Height = 288;
    args.Rate = 25;
    args.ShowMpegPages = true;
    const fixtures::TMovieProbe probe = Make(args, 5);
    ASSERT_EQ(probe.Error, "");
    EXPECT_EQ(probe.AudioBitRate, 128000);
    EXPECT_EQ(Captions(ui), (std::vector<std::string>{kMpegVideoCaption, kMpegAudioCaption,
                                                      kMpegMuxCaption}));
    EXPECT_EQ(FieldValue(ui.Forms()[0], kGopSizeLabel), 16) << "stored";
    // No IP distance is stored, so the form shows 3.
    EXPECT_EQ(FieldValue(ui.Forms()[0], kIPDistanceLabel), 3) << "the fallback";
    EXPECT_EQ(FieldValue(ui.Forms()[2], kPacketSizeLabel), 2324);

    // The store is untouched, so the next run has the stored bit rate again.
    args.OutputFile = folder + "again.mpg";
    args.ShowMpegPages = false;
    // 224000 comes back, so the 128000 answer of the previous run was never written to the store.
    EXPECT_EQ(Make(args, 5).AudioBitRate, 224000);
}

TEST_F(EncoderSettingsTest, WithoutADisplayTheValuesStand) {
    // No UI installed and no display: the library's own answers.
    TBufMakeArgs args = Avi("headless.avi", "Motion JPEG", "PCM");
    // No TScopedHelpUi is installed here. The settings requests still let the run finish with the
    // chosen codec.
    args.ShowVideoSettings = args.ShowAudioSettings = true;
    const fixtures::TMovieProbe probe = Make(args, 3);
    EXPECT_EQ(probe.Error, "");
    EXPECT_EQ(probe.VideoCodec, "mjpeg");
    EXPECT_FALSE(AskCompressorSettings({"Motion JPEG", "mjpeg", ""})) << "not shown";
}

TEST(CompressorSettings, SetAviCompParamentShowsTheNamedCompressor) {
    TScriptedHelpUi ui;
    TScopedHelpUi installed(ui);
    const std::optional<TFoundFilter> found = FindFilter("Video Compressor", "MOTION JPEG");
    ASSERT_TRUE(found);
    EXPECT_TRUE(AskCompressorSettings(found->Entry)) << "shown, cancelled";
    // The caption uses the entry's own spelling, not "MOTION JPEG" as asked.
    EXPECT_EQ(Captions(ui), (std::vector<std::string>{"压缩器设置：Motion JPEG"}));
    EXPECT_FALSE(FindFilter("Video Compressor", "No Such Codec"));
}
