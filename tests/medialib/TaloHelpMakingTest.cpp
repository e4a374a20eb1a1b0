// Making movies end to end through the built "TaloHelp.bbb": a producer that follows the
// editor's hand-off feeds synthetic numbered frames, and the movie is read back and decoded.
#include "HelpUi.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "MpegFormats.h"
#include "Registry.h"
#include "TaloHelp.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using fixtures::TMakingMemory;
using fixtures::TMovieProbe;

// The editor's stop limit when no item is left: the end of the range plus 20 s.
constexpr int64_t kOpenStopLimit = int64_t{60} * 10000000;

class MakingFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = dlopen(TALO_HELP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        begin = reinterpret_cast<decltype(&BeginBufMake)>(dlsym(library, "BeginBufMake"));
        end = reinterpret_cast<decltype(&EndBufMake)>(dlsym(library, "EndBufMake"));
        useUi = reinterpret_cast<decltype(&TaloHelpUseUi)>(dlsym(library, "TaloHelpUseUi"));
    }
    void SetUp() override {
        folder = fixtures::MakeTempFolder("making");
        ::setenv("TALO_REGISTRY", (folder + "/registry.json").c_str(), 1);
        useUi(&ui);
    }
    void TearDown() override {
        useUi(nullptr);
        ::unsetenv("TALO_REGISTRY");
        std::filesystem::remove_all(folder);
    }

    // The encoder settings as the editor stores them before a run.
    void StoreKit(uint32_t gopSize, uint32_t minQ) {
        talo::TRegistry store(talo::HKEY_CLASSES_ROOT);
        ASSERT_TRUE(store.OpenKey(TaloHelp::kVideoEncoderKey, true));
        store.WriteInteger("GOPSize", gopSize);
        store.WriteInteger("MinQ", minQ);
        store.WriteInteger("IPDistance", 3);
        ASSERT_TRUE(store.CloseKey());
    }

    bool Begin(TMakingMemory& m, const std::string& path, int32_t kind, int w, int h, int rate,
               const char* video = "", const char* audio = "") {
        return begin((path + ".Mpa").c_str(), path.c_str(), video, audio, 0, 0, 0, &m.Produced,
                     &m.Consumed, &m.FramePointer, &m.AudioPosition, &m.StopLimit, 0, 0, kind, w, h,
                     rate) != 0;
    }

    // A whole run of `frames` frames as the editor makes it; the movie read back.
    TMovieProbe Make(const std::string& name, int32_t kind, int w, int h, int rate, int frames,
                     const char* video = "", const char* audio = "") {
        const std::string path = folder + "/" + name;
        TMakingMemory memory(w, h, kOpenStopLimit);
        EXPECT_TRUE(Begin(memory, path, kind, w, h, rate, video, audio));
        EXPECT_TRUE(fixtures::ProduceFrames(memory, w, h, 0, frames));
        EXPECT_TRUE(fixtures::WaitUntilTaken(memory));
        fixtures::MarkEnd(memory);
        EXPECT_EQ(end(), 1) << "the movie was written completely";
        return fixtures::ProbeMovie(path);
    }

    // Every picture decodes to its own number and looks like the frame that was handed over.
    void ExpectPictures(const TMovieProbe& probe, int frames, const std::string& name,
                        double tolerance = 10) {
        ASSERT_EQ(int(probe.Pictures.size()), frames);
        for (int k = 0; k < frames; ++k) {
            const QImage& picture = probe.Pictures[k];
            EXPECT_EQ(fixtures::ReadFrameIndex(picture), k) << "picture " << k;
            const QImage expected = fixtures::FrameImage(picture.width(), picture.height(), k);
            const double difference = fixtures::MeanDifference(picture, expected);
            EXPECT_LT(difference, tolerance) << "picture " << k;
            fixtures::SavePictureOnFailure(picture, name + "-" + std::to_string(k));
            if (HasFailure()) return;
        }
    }

    static void* library;
    static decltype(&BeginBufMake) begin;
    static decltype(&EndBufMake) end;
    static decltype(&TaloHelpUseUi) useUi;
    std::string folder;
    TaloHelp::TScriptedHelpUi ui;
};
void* MakingFile::library = nullptr;
decltype(&BeginBufMake) MakingFile::begin = nullptr;
decltype(&EndBufMake) MakingFile::end = nullptr;
decltype(&TaloHelpUseUi) MakingFile::useUi = nullptr;

} // namespace

TEST_F(MakingFile, MpegBySize) {
    const struct {
        const char* name;
        int width, height, rate, frames;
        uint32_t storedGop; // 0: nothing stored, the defaults hold
        const char* codec;
        int rateNum, rateDen, gop, packet;
    } cases[] = {
        {"vcd.mpg", 352, 288, 25, 28, 0, "mpeg1video", 25, 1, 13, 2324},
        {"ntsc.mpg", 352, 240, 29, 34, 16, "mpeg1video", 30000, 1001, 16, 2324},
        // A group of 25 pictures is too long for a disc.
        {"svcd.mpg", 480, 576, 25, 16, 25, "mpeg2video", 25, 1, 13, 2324},
        {"dvd.mpg", 720, 576, 25, 15, 0, "mpeg2video", 25, 1, 13, 2048},
        {"other.mpeg", 320, 240, 25, 12, 7, "mpeg1video", 25, 1, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder + "/registry.json");
        if (c.storedGop) StoreKit(c.storedGop, 6);
        const TMovieProbe probe = Make(c.name, 13, c.width, c.height, c.rate, c.frames);
        ASSERT_EQ(probe.Error, "");
        EXPECT_EQ(probe.VideoCodec, c.codec);
        EXPECT_EQ(probe.Width, c.width);
        EXPECT_EQ(probe.Height, c.height);
        EXPECT_EQ(probe.RateNum * c.rateDen, c.rateNum * probe.RateDen)
            << probe.RateNum << "/" << probe.RateDen;
        EXPECT_EQ(probe.AudioCodec, "mp2");
        EXPECT_EQ(probe.SampleRate, 44100);
        EXPECT_EQ(probe.Channels, 2);
        EXPECT_EQ(probe.AudioBitRate, 224000);
        if (c.packet) {
            EXPECT_EQ(probe.FileSize % c.packet, 0) << "whole packets";
        }
        ExpectPictures(probe, c.frames, c.name);
        ASSERT_GE(probe.KeyFrames.size(), 2u);
        EXPECT_EQ(probe.KeyFrames[0], 0);
        EXPECT_EQ(probe.KeyFrames[1], c.gop);
        EXPECT_TRUE(probe.HasBFrames);
        // Pictures and sound end together, where the last frame ends.
        const double length = double(c.frames) * c.rateDen / c.rateNum;
        EXPECT_NEAR(probe.VideoSeconds, length, 0.002);
        EXPECT_NEAR(probe.AudioSeconds, length, 0.03);
    }
}
