#include "MediaProbe.h"
#include "MediaFixtures.h"
#include "TempFolder.h"
#include "VideoFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace TaloHelp;

class MediaLengthTest : public ::testing::Test {
protected:
    testsupport::TTempFolder temp{"probe"};
    std::string folder = temp.Prefix();
};

constexpr int64_t kUnitsPerSecond = 10'000'000;

TEST_F(MediaLengthTest, WavIsExact) {
    const std::string wav = folder + "tone.wav";
    fixtures::WriteWav(wav, 11025); // 0.25 s at 44100 Hz
    EXPECT_EQ(MediaLength(wav), kUnitsPerSecond / 4);
}

// Encoded media tell their length within a frame or two of what was encoded.
TEST_F(MediaLengthTest, EncodedClips) {
    const struct {
        const char* name;
        fixtures::TClipSpec spec;
        double seconds;
    } cases[] = {
        {"clip.mpg", {"mpeg", "mpeg1video", 10, "mp2", 0.4}, 0.4},
        {"vcd.mpg", {"vcd", "mpeg1video", 10, "mp2", 0.4}, 0.4},
        {"song.mp3", {"mp3", nullptr, 0, "libmp3lame", 0.5}, 0.5},
        {"song.mpa", {"mp2", nullptr, 0, "mp2", 0.5}, 0.5},
    };
    for (const auto& c : cases) {
        const std::string path = folder + c.name;
        const std::string error = fixtures::WriteClip(path, c.spec);
        if (error.starts_with("no encoder")) {
            std::cout << c.name << " skipped: " << error << "\n";
            continue;
        }
        ASSERT_EQ(error, "") << c.name;
        EXPECT_NEAR(MediaLength(path), c.seconds * kUnitsPerSecond, 0.1 * kUnitsPerSecond)
            << c.name;
    }
}

TEST_F(MediaLengthTest, VcdDatInCdSectors) {
    const std::string mpg = folder + "vcd.mpg";
    ASSERT_EQ(fixtures::WriteClip(mpg, {"vcd", "mpeg1video", 10, "mp2", 0.4}), "");
    const std::string dat = folder + "AVSEQ01.DAT";
    fixtures::WrapAsVcdDat(mpg, dat);
    EXPECT_NEAR(MediaLength(dat), 0.4 * kUnitsPerSecond, 0.1 * kUnitsPerSecond);
}

// 50 pictures at 25 a second last 2000 ms in every form: a bare stream's length is its count
// of pictures, not what its bit rate suggests.
TEST_F(MediaLengthTest, FiftyPicturesLastTwoSecondsInEveryForm) {
    for (const fixtures::TClipForm& form : fixtures::ClipForms) {
        ASSERT_EQ(fixtures::WriteFiftyPictures(folder, form), "") << form.Name;
        EXPECT_NEAR(MediaLength(folder + form.Name), 2 * kUnitsPerSecond, kUnitsPerSecond / 25)
            << form.Name;
    }
}

TEST_F(MediaLengthTest, WhatCannotBeReadIsMinusOne) {
    std::ofstream(folder + "notes.txt") << "Not media at all, only a line of text.\n";
    std::ofstream(folder + "fake.mp3") << std::string(4000, 'x');
    // A sound format no decoder here knows: the file would only play in part.
    fixtures::WriteWav(folder + "unknown.wav", 4410, 44100, 2, 0x7A7A);
    const char* cases[] = {"missing.wav", "notes.txt", "fake.mp3", "unknown.wav", ""};
    for (const char* name : cases)
        EXPECT_EQ(MediaLength(*name ? folder + name : ""), -1) << name;
}
