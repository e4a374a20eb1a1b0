/*
 * Tests of movie-to-AVI transcoding and of browsing a clip in a host widget. The fixture writes
 * source clips, either MPEG with a tone or an uncompressed AVI of painted quarters through
 * TMovieWriter, and installs a scripted UI that answers the compressor choice. A TProgressWindow
 * takes the progress events each run posts to it. The tests probe the output's codecs, picture
 * counts, aspect and pixel values, check that progress percents rise to 100, and stop a run by
 * storing a command from another thread.
 */
#include "AviTranscoder.h"
#include "AviBrowser.h"

#include "HelpConventions.h"
#include "HelpProgressEvent.h"
#include "HelpUi.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "MovieWriter.h"
#include "TempFolder.h"
#include "TestApp.h"
#include "TestWait.h"

#include <QWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace TaloHelp;

namespace {

// The message number passed to each run; its progress events arrive with the type QEvent::User
// plus this number.
constexpr int32_t kMessage = 1024;

// The caller's window object: records the progress it is sent.
class TProgressWindow : public QObject {
public:
    // Kept in arrival order, so a test can check that they rise and end at 100.
    std::vector<int> Percents;
    // Runs inside the event handler, letting a test act at a chosen point in a run.
    std::function<void()> OnProgress;

protected:
    bool event(QEvent* event) override {
        // Any other event goes to QObject as usual; only this message's type is recorded.
        if (event->type() != QEvent::Type(QEvent::User + kMessage)) return QObject::event(event);
        // The cast relies on the type check above: an event of this type is taken to be a
        // THelpProgressEvent.
        auto* progress = static_cast<THelpProgressEvent*>(event);
        // A total of 100 makes each Percent a percentage of the whole run.
        EXPECT_EQ(progress->Total, 100);
        Percents.push_back(progress->Percent);
        if (OnProgress) OnProgress();
        return true;
    }
};

class AviTranscoderTest : public ::testing::Test {
protected:
    // The Qt application must exist before a run posts events or a test builds widgets.
    void SetUp() override { testapp::EnsureApp(); }

    std::string Clip(const std::string& name, int frames) {
        const std::string path = folder + name;
        // EXPECT rather than ASSERT, since this helper returns a value; a failed clip still yields
        // its path and the test fails on its later checks.
        EXPECT_EQ(fixtures::WriteClip(path, fixtures::MpegClipWithTone("mpeg", frames)), "");
        return path;
    }

    // An uncompressed AVI of `frames` pictures of the four quarters, as a making run writes one.
    std::string QuartersAvi(const std::string& name, int width, int height, int frames) {
        TMoviePlan plan;
        plan.Path = folder + name;
        plan.Muxer = "avi";
        plan.Video.Encoder = "rawvideo";
        plan.Video.Width = width;
        plan.Video.Height = height;
        plan.Audio.Encoder = "pcm_s16le";
        TOpenFailure failure;
        // On failure the writer is null and the path is returned unwritten, so the caller's probe
        // fails.
        std::unique_ptr<TMovieWriter> writer = TMovieWriter::Open(plan, failure);
        EXPECT_TRUE(writer);
        if (!writer) return plan.Path;
        // Three bytes a pixel: 352 × 288 pictures take 304128 bytes.
        std::vector<uint8_t> rows(size_t(width) * height * 3);
        fixtures::PaintQuarters(rows.data(), width, height);
        // The same painted picture is taken for every frame.
        for (int k = 0; k < frames; ++k)
            EXPECT_TRUE(writer->TakeFrame(rows.data()) && writer->EncodeFrame());
        EXPECT_TRUE(writer->Finish());
        return plan.Path;
    }

    testsupport::TTempFolder temp{"avimaker"};
    // Members are built in declaration order, so `temp` exists before its prefix is read here.
    std::string folder = temp.Prefix();
    TProgressWindow window;
    int32_t command = 0;
    TScriptedHelpUi ui;
    // Declared after `ui`, so the scripted UI stays installed for the fixture's whole life and is
    // removed before `ui` is destroyed.
    TScopedHelpUi installed{ui};
};

} // namespace

TEST_F(AviTranscoderTest, TranscodesWithTheChosenCompressor) {
    const std::string source = Clip("clip.mpg", 30), output = folder + "clip.avi";
    ui.Answer("Motion JPEG");
    // The command starts at 0, which lets the run go on; a progress window and message are given.
    ASSERT_TRUE(TranscodeToAvi({source, output, &command, &window, kMessage}));
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(output);
    ASSERT_EQ(probe.Error, "");
    EXPECT_EQ(probe.VideoCodec, "mjpeg");
    EXPECT_EQ(probe.Pictures.size(), 30u);
    EXPECT_EQ(probe.AudioCodec, "mp2");
    // The sound stream's bytes are compared whole, so any re-encoding would fail this check.
    EXPECT_TRUE(fixtures::StreamBytes(output, AVMEDIA_TYPE_AUDIO) ==
                fixtures::StreamBytes(source, AVMEDIA_TYPE_AUDIO))
        << "the sound copied as it is";
    ASSERT_FALSE(window.Percents.empty());
    EXPECT_EQ(window.Percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(window.Percents.begin(), window.Percents.end()));
    // Choosing Motion JPEG leads to exactly one settings form.
    EXPECT_EQ(ui.Forms().size(), 1u) << "the chosen compressor's settings";
    // No leftover files named after the output remain beside it.
    EXPECT_TRUE(fixtures::FilesNamedAfter(output).empty());
}

TEST_F(AviTranscoderTest, NoChoiceMeansUncompressedAndSoundTheAviCannotTakeBecomesPcm) {
    // Apple's lossless sound has no AVI form.
    const std::string source = folder + "clip.mkv", output = folder + "plain.avi";
    ASSERT_EQ(fixtures::WriteClip(source, {.Muxer = "matroska",
                                           .VideoEncoder = "mpeg4",
                                           .VideoFrames = 5,
                                           .AudioEncoder = "alac",
                                           .AudioSeconds = 0.2}),
              "");
    // No window and message 0: the run posts no progress, and no answer is scripted, so no
    // compressor is chosen.
    ASSERT_TRUE(TranscodeToAvi({source, output, &command, nullptr, 0}));
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(output);
    EXPECT_EQ(probe.VideoCodec, "rawvideo");
    EXPECT_EQ(probe.Pictures.size(), 5u);
    EXPECT_EQ(probe.AudioCodec, "pcm_s16le");
}

// Uncompressed pictures (B G R, rows bottom-up in the file) keep their values through every
// compressor that stores YUV, in video range or full range.
TEST_F(AviTranscoderTest, UncompressedPicturesKeepTheirValues) {
    const int w = 352, h = 288;
    const std::string source = QuartersAvi("quarters.avi", w, h, 3);
    ASSERT_EQ(fixtures::ProbeMovie(source).VideoCodec, "rawvideo");
    for (const char* compressor : {"DivX Codec 4.0", "Motion JPEG", "Huffyuv", "FFV1"}) {
        SCOPED_TRACE(compressor);
        const std::string output = folder + compressor + ".avi";
        ui.Answer(compressor);
        ASSERT_TRUE(TranscodeToAvi({source, output, &command, nullptr, 0}));
        fixtures::ExpectQuartersKeepTheirValues(output, w, h, 3);
    }
}

// Pictures keep the shape their source declares: a disc's pictures at 4:3 and 16:9 stay so, in
// the AVI's aspect header and in the stream; square pixels stay square.
TEST_F(AviTranscoderTest, PicturesKeepTheShapeOfTheSource) {
    // The sample aspect times 352/288 gives the picture shape: 12:11 makes 4224/3168 = 4:3, and
    // 16:11 makes 5632/3168 = 16:9.
    const struct {
        const char* name;
        AVRational sampleAspect; // of the 352 × 288 source pictures
        const char* compressor;
    } cases[] = {
        {"four-to-three", {12, 11}, "DivX Codec 4.0"},
        {"wide", {16, 11}, "Motion JPEG"},
        {"wide-raw", {16, 11}, nullptr},
        {"square", {1, 1}, "DivX Codec 4.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder + c.name + ".mpg", output = folder + c.name + ".avi";
        ASSERT_EQ(fixtures::WriteClip(source, {.Muxer = "mpeg",
                                               .VideoEncoder = "mpeg2video",
                                               .VideoFrames = 3,
                                               .AudioEncoder = "mp2",
                                               .SampleAspect = c.sampleAspect}),
                  "");
        const fixtures::TMovieProbe original = fixtures::ProbeMovie(source);
        ASSERT_EQ(av_cmp_q({original.SarNum, original.SarDen}, c.sampleAspect), 0)
            << original.SarNum << ":" << original.SarDen;
        // With no compressor no answer is scripted, so the output stays uncompressed.
        if (c.compressor) ui.Answer(c.compressor);
        ASSERT_TRUE(TranscodeToAvi({source, output, &command, nullptr, 0}));
        const fixtures::TMovieProbe probe = fixtures::ProbeMovie(output);
        ASSERT_EQ(probe.Error, "");
        EXPECT_EQ(probe.Width, 352);
        // Square pixels are declared as such or not at all.
        const auto shape = [](int num, int den) {
            // A header or stream with no declared aspect (numerator 0) counts as square, 1:1.
            return num > 0 ? AVRational{num, den} : AVRational{1, 1};
        };
        EXPECT_EQ(av_cmp_q(shape(probe.HeaderSarNum, probe.HeaderSarDen), c.sampleAspect), 0)
            << "aspect header " << probe.HeaderSarNum << ":" << probe.HeaderSarDen;
        EXPECT_EQ(av_cmp_q(shape(probe.SarNum, probe.SarDen), c.sampleAspect), 0)
            << "stream " << probe.SarNum << ":" << probe.SarDen;
    }
}

TEST_F(AviTranscoderTest, StopFromAnotherThreadLeavesNoFile) {
    const std::string source = Clip("long.mpg", 100), output = folder + "long.avi";
    // An earlier file at the output path must come through a stopped run unchanged.
    std::ofstream(output) << "an earlier file";
    ui.Answer("Motion JPEG");
    std::atomic<bool> asked{false};
    // Stops the run at its first progress; without one, once the run has returned.
    std::thread stopper([&] {
        testwait::WaitUntil([&] { return asked.load(); });
        // 2 is the stop command the run reads through the shared `command`.
        StoreCaller<int32_t>(&command, 2);
    });
    // The first progress lets the other thread stop the run, and waits until it has.
    window.OnProgress = [&] {
        asked.store(true);
        // Holding the handler until the stop is stored makes the run see it right after its first
        // progress.
        testwait::WaitUntil([&] { return LoadCaller(&command) == 2; });
    };
    EXPECT_FALSE(TranscodeToAvi({source, output, &command, &window, kMessage}));
    // Releases the stopper thread even when no progress came.
    asked.store(true);
    stopper.join();
    ASSERT_FALSE(window.Percents.empty());
    // A last percent under 100 shows the run ended part way.
    EXPECT_LT(window.Percents.back(), 100);
    EXPECT_EQ(fixtures::FileBytes(output), "an earlier file");
    EXPECT_TRUE(fixtures::FilesNamedAfter(output).empty());
}

TEST_F(AviTranscoderTest, WhatIsNoMediaFails) {
    std::ofstream(folder + "notes.txt") << "not a movie at all";
    EXPECT_FALSE(TranscodeToAvi({folder + "notes.txt", folder + "x.avi", &command, &window, 1}));
    EXPECT_FALSE(TranscodeToAvi({folder + "missing.mpg", folder + "x.avi", &command, &window, 1}));
    // Neither failed run leaves an output file behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "x.avi"));
    EXPECT_FALSE(BrowseMedia({folder + "notes.txt", &command, &window, nullptr, kMessage}));
}

TEST_F(AviTranscoderTest, BrowsePlaysInTheHostWindow) {
    const std::string source = Clip("short.mpg", 8);
    QWidget host;
    host.resize(200, 150);
    bool filled = false;
    // Checked at each progress, while the play is under way.
    window.OnProgress = [&] {
        const auto views = host.findChildren<QWidget*>();
        // Once a view has been seen filling the host, `filled` stays true.
        filled = filled || (!views.empty() && views.front()->geometry() == host.rect());
    };
    ASSERT_TRUE(BrowseMedia({source, &command, &window, &host, kMessage}));
    EXPECT_TRUE(filled) << "a view filling the host while playing";
    EXPECT_TRUE(host.findChildren<QWidget*>().empty()) << "gone after the play";
    ASSERT_FALSE(window.Percents.empty());
    EXPECT_EQ(window.Percents.back(), 100);
}
