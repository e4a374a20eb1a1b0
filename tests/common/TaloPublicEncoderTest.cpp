/*
 * Tests WriteEncoderSettings, which turns the making globals (frame size, frame rate, motion
 * speed) into encoder values stored in the registry. Values go under a classes-root key, a
 * machine-wide copy, and several user keys. The fixture backs the registry with a JSON file in a
 * temporary folder and resets the shared globals before each test. A last test checks that
 * RegisterFilters leaves no filter reported missing.
 */
#include "TaloPublicEncoder.h"

#include "TaloPublic.h"

#include "Registry.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace TaloPublic;

class Encoder : public ::testing::Test {
protected:
    // The globals are shared across tests, so each test starts from 352 × 288 at 25 frames per
    // second with speed 6.
    void SetUp() override {
        MakeWidth = 352;
        MakeHeight = 288;
        AviFrameRate = 25;
        MoveSpeed = 6;
    }
    // Expects both the key and the value to exist; a missing value returns the fallback, so the
    // following comparison fails as well.
    uint32_t Stored(talo::TRegRoot root, const std::string& key, const char* name) {
        talo::TRegistry store(root);
        EXPECT_TRUE(store.OpenKeyReadOnly(key)) << key;
        auto value = store.ReadInteger(name);
        EXPECT_TRUE(value) << key << " " << name;
        return value.value_or(0xDEADBEEF);
    }
    uint32_t Video(const char* name) {
        return Stored(talo::HKEY_CLASSES_ROOT, VideoEncoderKey, name);
    }
    uint32_t InterVideo(const char* key, const char* name) {
        return Stored(talo::HKEY_CURRENT_USER, key, name);
    }
    testsupport::TTempFolder temp{"encoder"};
    // Declared after temp so the folder exists before the store file is placed in it.
    testsupport::TScopedRegistry registry{temp / "store.json"};
};

// FrameRate is stored as the rate × 1000, and VideoBitRate is Bitrate / 1000. 352 × 288 and 352 ×
// 240 give MPEG 1, while 720- and 480-wide frames give MPEG 2. Sizes outside the table, such as
// 640 × 480 or a swapped 288 × 352, fall back to MPEG 1 with mux mode 0. In these cases the rate
// code follows the frame rate alone, 23→1, 24→2, 25→3, 29→4, 30→5.
TEST_F(Encoder, ValuesByFrameSize) {
    const struct {
        int width, height, rate;
        uint32_t bitRate, mpeg, muxMode, videoFormat, videoMpeg2, videoBitRate, rateCode;
    } cases[] = {
        {352, 288, 25, 1150000, 1, 2, 1, 0, 1150, 3}, {720, 576, 25, 5000000, 2, 1, 1, 1, 5000, 3},
        {480, 576, 25, 2500000, 2, 3, 1, 1, 2500, 3}, {352, 240, 30, 1150000, 1, 2, 2, 0, 1150, 5},
        {480, 480, 29, 2500000, 2, 3, 2, 1, 2500, 4}, {720, 480, 24, 5000000, 2, 1, 2, 1, 5000, 2},
        {640, 480, 23, 1150000, 1, 0, 1, 0, 1150, 1}, {288, 352, 25, 1150000, 1, 0, 1, 0, 1150, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        MakeWidth = c.width;
        MakeHeight = c.height;
        AviFrameRate = c.rate;
        WriteEncoderSettings();
        EXPECT_EQ(Video("Bitrate"), c.bitRate);
        EXPECT_EQ(Video("FrameRate"), static_cast<uint32_t>(c.rate * 1000));
        EXPECT_EQ(Video("MPEG"), c.mpeg);
        EXPECT_EQ(InterVideo(InterVideoMuxKey, "MuxMpeg2Mode"), c.muxMode);
        EXPECT_EQ(InterVideo(InterVideoVideoKey, "VideoFormat"), c.videoFormat);
        EXPECT_EQ(InterVideo(InterVideoVideoKey, "VideoMPEG2"), c.videoMpeg2);
        EXPECT_EQ(InterVideo(InterVideoVideoKey, "VideoBitRate"), c.videoBitRate);
        EXPECT_EQ(InterVideo(InterVideoVideoKey, "VideoFrameRate"), c.rateCode);
    }
}

// Speeds below 4 are raised to 4 and written back into MoveSpeed; MinQ is the held speed. The
// group length is 13 up to speed 6, 16 for 7 to 10, and 25 from 11.
TEST_F(Encoder, MotionSpeedChoosesQuantiserAndGroupLength) {
    const struct {
        int16_t moveSpeed, held, gop;
    } cases[] = {
        {0, 4, 13}, {3, 4, 13},   {4, 4, 13},   {6, 6, 13},
        {7, 7, 16}, {10, 10, 16}, {11, 11, 25}, {32, 32, 25},
    };
    for (const auto& c : cases) {
        MoveSpeed = c.moveSpeed;
        WriteEncoderSettings();
        EXPECT_EQ(MoveSpeed, c.held) << c.moveSpeed;
        EXPECT_EQ(GopSize, c.gop) << c.moveSpeed;
        EXPECT_EQ(Video("MinQ"), static_cast<uint32_t>(c.held));
        EXPECT_EQ(Video("GOPSize"), static_cast<uint32_t>(c.gop));
        EXPECT_EQ(InterVideo(InterVideoVideoKey, "VideoGOPSize"), static_cast<uint32_t>(c.gop));
    }
}

TEST_F(Encoder, EveryKeyIsWritten) {
    WriteEncoderSettings();
    // The machine-wide copy of the video encoder's values equals the first.
    const std::string machineVideo = std::string(MachineClassesPrefix) + VideoEncoderKey;
    // Each video value under the machine-wide prefix must equal the one under the classes root.
    for (const char* name :
         {"Bitrate", "FrameRate", "GOPSize", "Interlaced", "IPDistance", "MinQ", "Mode", "MPEG",
          "OutputFormat", "Realtime", "Search", "TopFieldFirst", "VBR"})
        EXPECT_EQ(Stored(talo::HKEY_LOCAL_MACHINE, machineVideo, name), Video(name)) << name;
    EXPECT_EQ(Video("IPDistance"), 3u);
    EXPECT_EQ(Video("Search"), 10u);
    // One audio bit rate everywhere.
    EXPECT_EQ(Stored(talo::HKEY_CLASSES_ROOT, AudioEncoderKey, "Bitrate"), 224000u);
    EXPECT_EQ(Stored(talo::HKEY_LOCAL_MACHINE, std::string(MachineClassesPrefix) + AudioEncoderKey,
                     "Bitrate"),
              224000u);
    EXPECT_EQ(InterVideo(InterVideoAudioKey, "MPEGAudioBitRate"), 224u);
    EXPECT_EQ(InterVideo(InterVideoAudioKey, "MPEGAudioSamplingFreq"), 44100u);
    EXPECT_EQ(InterVideo(InterVideoMuxKey, "MuxPackSize"), 2324u);
    // No root is given here, so the key is read from the store's default root.
    talo::TRegistry store;
    ASSERT_TRUE(store.OpenKeyReadOnly(InterVideoFileKey));
    EXPECT_EQ(store.ReadString("FileBoundary"), "4261412863");
}

TEST(Filters, FFmpegOffersWhatMakingNeeds) {
    // Seeded with a stale name, so passing shows RegisterFilters resets the list rather than only
    // appending.
    MissingFilters = {"stale"};
    RegisterFilters();
    // On failure the message names the first filter still missing.
    EXPECT_TRUE(MissingFilters.empty()) << MissingFilters.front();
}
