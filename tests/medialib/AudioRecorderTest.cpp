// Recording through SDL's disk driver, which captures from a file at the pace of real time. The
// driver is read when the recorder starts sound, and every recording ends with its test.
#include "AudioRecorder.h"
#include "AudioOutput.h"
#include "FFmpegOwn.h"

#include "MediaFixtures.h"
#include "MpegFormats.h"
#include "Registry.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"
#include "TestWait.h"
#include "ToneFixtures.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace TaloHelp;
using namespace std::chrono_literals;

namespace {

class AudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Half a second of a 440 Hz tone as the microphone hears it, then the driver's silence.
        input = fixtures::RawToneBytes(440, 22050);
        std::ofstream(folder + "microphone.raw", std::ios::binary) << input;
        ::setenv("SDL_DISKAUDIOFILEIN", (folder + "microphone.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILE", (folder + "speaker.raw").c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
    }
    void TearDown() override { AudioRecorder().Stop(); }

    testsupport::TTempFolder temp{"record"};
    std::string folder = temp.Prefix();
    testsupport::TScopedRegistry registry{folder + "registry.json"};
    std::string input;
};

struct TProbe {
    AVCodecID Codec = AV_CODEC_ID_NONE;
    int64_t BitRate = 0;
};
TProbe Probe(const std::string& path) {
    TFormatInput input = OpenInput(path.c_str());
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams != 1)
        return {};
    return {input->streams[0]->codecpar->codec_id, input->streams[0]->codecpar->bit_rate};
}

} // namespace

TEST_F(AudioRecorderTest, MpegAudioWhateverTheName) {
    const struct {
        const char* name;
        uint32_t storedBitRate; // 0: none stored
        int64_t bitRate;
    } cases[] = {{"song.mp3", 0, 224000}, {"song.mpa", 128000, 128000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storedBitRate) {
            talo::TRegistry store(talo::HKEY_CLASSES_ROOT);
            ASSERT_TRUE(store.OpenKey(kAudioEncoderKey, true));
            store.WriteInteger("Bitrate", c.storedBitRate);
            ASSERT_TRUE(store.CloseKey());
        }
        ::setenv("SDL_DISKAUDIOFILEIN", (folder + "microphone.raw").c_str(), 1);
        const std::string path = folder + c.name;
        ASSERT_TRUE(AudioRecorder().Begin(path, kRecordMpegAudio));
        // 0.6 s of sound at the bit rate: the whole tone and some of the silence after it.
        EXPECT_TRUE(testwait::WaitForFileBytes(path, uintmax_t(c.bitRate / 8 * 6 / 10)));
        ASSERT_TRUE(AudioRecorder().Stop());
        const TProbe probe = Probe(path);
        EXPECT_EQ(probe.Codec, AV_CODEC_ID_MP2);
        EXPECT_EQ(probe.BitRate, c.bitRate);
        const std::vector<int16_t> sound = fixtures::DecodeSound(path);
        EXPECT_GT(fixtures::ToneLevel(sound, 440, 100, 300), 0.3);
    }
}

TEST_F(AudioRecorderTest, OtherModesWriteTheCapturedBytes) {
    const std::string path = folder + "voice.raw";
    ASSERT_TRUE(AudioRecorder().Begin(path, 0));
    // The whole input and some of the silence after it, however slow the machine.
    EXPECT_TRUE(testwait::WaitForFileBytes(path, input.size() + 8192));
    ASSERT_TRUE(AudioRecorder().Stop());
    const std::string recorded = fixtures::FileBytes(path);
    ASSERT_GT(recorded.size(), input.size());
    EXPECT_TRUE(recorded.compare(0, input.size(), input) == 0) << "the input, byte for byte";
    EXPECT_EQ(recorded.find_first_not_of('\0', input.size()), std::string::npos);
    EXPECT_EQ(recorded.size() % 4, 0u) << "whole sample pairs";
}

TEST_F(AudioRecorderTest, BeginWhileRecordingLeavesAWholeFirstFile) {
    ASSERT_TRUE(AudioRecorder().Begin(folder + "first.mp3", kRecordMpegAudio));
    // 0.35 s of sound at the default 224 kbit/s.
    EXPECT_TRUE(testwait::WaitForFileBytes(folder + "first.mp3", 224000 / 8 * 35 / 100));
    ASSERT_TRUE(AudioRecorder().Begin(folder + "second.mp3", kRecordMpegAudio));
    // The first file is closed by now: every frame in it decodes.
    const std::vector<int16_t> first = fixtures::DecodeSound(folder + "first.mp3");
    EXPECT_GT(first.size() / 2, 44100u / 4);
    EXPECT_GT(fixtures::ToneLevel(first, 440, 50, 200), 0.3);
    EXPECT_TRUE(AudioRecorder().Stop());
    EXPECT_FALSE(AudioRecorder().Stop()) << "nothing runs any more";
}

// The library's sound output opening while a recording runs (a song played along) shares the
// sound system: the recording goes on to the end of its input.
TEST_F(AudioRecorderTest, TheSoundOutputStartingDuringARecordingLeavesItRecording) {
    struct TCountingVoice : TAudioVoice {
        void MixInto(int32_t*, int, std::chrono::steady_clock::time_point) override { ++Calls; }
        std::atomic<int> Calls = 0;
    } voice;
    const std::string path = folder + "voice.raw";
    ASSERT_TRUE(AudioRecorder().Begin(path, 0));
    ASSERT_TRUE(AttachVoice(&voice));
    EXPECT_TRUE(testwait::WaitUntil([&] { return voice.Calls >= 3; })) << "the output plays";
    EXPECT_TRUE(testwait::WaitForFileBytes(path, input.size() + 8192)) << "the recording goes on";
    DetachVoice(&voice);
    ASSERT_TRUE(AudioRecorder().Stop());
    EXPECT_EQ(fixtures::FileBytes(path).compare(0, input.size(), input), 0);
}

TEST_F(AudioRecorderTest, NoInputDevice) {
    // SDL's silent driver, where a system has no sound: its capture device is no microphone.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string path = folder + "nothing.mp3";
    EXPECT_FALSE(AudioRecorder().Begin(path, kRecordMpegAudio));
    EXPECT_FALSE(AudioRecorder().Stop()) << "a failed start is no recording";
    EXPECT_FALSE(std::filesystem::exists(path));
}
