// The sound decoder against tone files made here: any rate and channel count comes out as
// stereo at 44100 Hz (a mono file as loud in both channels), a seek lands on the exact frame,
// files without sound are refused.
#include "AudioDecoder.h"
#include "MediaFixtures.h"
#include "TempFolder.h"
#include "ToneFixtures.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using TaloHelp::TAudioDecoder;

namespace {

class AudioDecoder : public ::testing::Test {
protected:
    // Every frame from `startMs` on.
    std::vector<int16_t> DecodeFrom(const std::string& path, int64_t startMs) {
        std::vector<int16_t> all, block(1000 * 2);
        auto decoder = TAudioDecoder::Open(path);
        if (!decoder || !decoder->Seek(startMs)) return all;
        for (int got; (got = decoder->Read(block.data(), 1000)) > 0;)
            all.insert(all.end(), block.begin(), block.begin() + got * 2);
        return all;
    }
    // The first frame whose left sample is not silent.
    static int64_t Onset(const std::vector<int16_t>& stereo) {
        for (size_t i = 0; i < stereo.size() / 2; ++i)
            if (std::abs(stereo[2 * i]) > 300) return int64_t(i);
        return -1;
    }

    testsupport::TTempFolder temp{"decoder"};
    std::string folder = temp.Prefix();
};

} // namespace

TEST_F(AudioDecoder, AnyRateAndChannelsBecomeStereoAt44100) {
    const struct { int rate, channels; } cases[] = {{22050, 1}, {44100, 2}, {48000, 2}, {8000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = folder + "tone.wav";
        fixtures::WriteToneWav(path, {{440, 400}}, c.rate, c.channels);
        auto decoder = TAudioDecoder::Open(path);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->Duration(), 4000000);
        const std::vector<int16_t> sound = fixtures::DecodeSound(path);
        EXPECT_NEAR(double(sound.size()) / 2, 17640, 40);
        EXPECT_NEAR(fixtures::ToneLevel(sound, 440, 100, 200), 0.5, 0.03);
        EXPECT_LT(fixtures::ToneLevel(sound, 880, 100, 200), 0.02);
        // Both channels carry it.
        EXPECT_EQ(sound[2 * 5000], sound[2 * 5000 + 1]);
    }
}

TEST_F(AudioDecoder, SeekLandsOnTheExactFrame) {
    const std::string path = folder + "steps.wav";
    // Silence, then a tone from 300 ms (frame 13230) and again from 1100 ms.
    fixtures::WriteToneWav(path, {{0, 300}, {1000, 500}, {0, 300}, {1000, 400}});
    const struct {
        int64_t start, onset;
    } cases[] = {{200, 4410}, {0, 13230}, {1000, 4410}, {300, 0}, {1050, 2205}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const std::vector<int16_t> sound = DecodeFrom(path, c.start);
        EXPECT_EQ(int64_t(sound.size() / 2), 66150 - c.start * 441 / 10);
        EXPECT_NEAR(double(Onset(sound)), double(c.onset), 1.5);
    }
}

TEST_F(AudioDecoder, SoundOfMpegAudioAndVideoFiles) {
    const struct {
        const char* name;
        fixtures::TClipSpec spec;
    } cases[] = {
        {"clip.mpg", {"mpeg", "mpeg1video", 10, "mp2", 0.4}},
        {"vcd.mpg", {"vcd", "mpeg1video", 10, "mp2", 0.4}},
        {"song.mp3", {"mp3", nullptr, 0, "libmp3lame", 0.4}},
        {"song.mpa", {"mp2", nullptr, 0, "mp2", 0.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        ASSERT_EQ(fixtures::WriteClip(path, c.spec), "");
        auto decoder = TAudioDecoder::Open(path);
        ASSERT_TRUE(decoder);
        EXPECT_NEAR(double(decoder->Duration()) / 10000, 400, 60);
        EXPECT_NEAR(double(fixtures::DecodeSound(path).size() / 2), 17640, 3000);
    }
}

TEST_F(AudioDecoder, FilesWithoutSoundAreRefused) {
    fixtures::WriteWav(folder + "odd.wav", 4410, 44100, 2, 0x7777);
    std::ofstream(folder + "text.mp3") << "not music at all";
    ASSERT_EQ(fixtures::WriteClip(folder + "mute.mpg", {"mpeg", "mpeg1video", 5}), "");
    for (const char* name : {"odd.wav", "text.mp3", "mute.mpg", "missing.wav"})
        EXPECT_FALSE(TAudioDecoder::Open(folder + name)) << name;
}

TEST_F(AudioDecoder, AFileThatChangesItsFormatMidStreamPlaysWhole) {
    // Joined files as `cat stereo.mp3 mono.mp3` makes them: each part with its own channels and
    // rate, both carrying a 440 Hz tone.
    const struct {
        const char* name;
        const char* muxer;
        const char* encoder;
        int secondRate, secondChannels;
    } cases[] = {
        {"joined.mp3", "mp3", "libmp3lame", 44100, 1},
        {"joined-rates.mp3", "mp3", "libmp3lame", 22050, 1},
        {"joined.mpa", "mp2", "mp2", 22050, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        ASSERT_EQ(
            fixtures::WriteJoinedToneClip(path, c.muxer, c.encoder, c.secondRate, c.secondChannels),
            "");
        const std::vector<int16_t> sound = fixtures::DecodeSound(path);
        // Both halves, the second as long as the first, at the same strength.
        EXPECT_NEAR(double(sound.size()) / 2, 44100, 4000);
        EXPECT_NEAR(fixtures::ToneLevel(sound, 440, 150, 200), 0.5, 0.05);
        EXPECT_NEAR(fixtures::ToneLevel(sound, 440, 650, 200), 0.5, 0.05);
        ASSERT_GT(sound.size(), 2u * 30000);
        EXPECT_EQ(sound[2 * 30000], sound[2 * 30000 + 1]);
    }
}
