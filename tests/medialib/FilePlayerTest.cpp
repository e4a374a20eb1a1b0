/*
 * Checks the player that copies the MPEG audio of a program stream into a target file. Set opens
 * source and target, and Play starts a background copy. Playing, PositionMs and LengthMs report
 * the copy's progress, while Stop and Clear end it. Sources are written by fixtures, some wrapped
 * in VCD sector files. Each target is compared byte for byte with the fixture's own audio stream
 * and then decoded.
 */
#include "FilePlayer.h"

#include "MediaFixtures.h"
#include "TempFolder.h"
#include "TestWait.h"
#include "ToneFixtures.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace TaloHelp;

namespace {

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Waits for the copy to end; false when it does not within a generous time.
bool WaitForEnd(TFilePlayer& player) {
    // Polls Playing until it turns false.
    return testwait::WaitUntil([&] { return !player.Playing(); });
}

class FilePlayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The delay is set on the class, not the player, so it is reset here and a slowed test
        // does not slow the next.
        TFilePlayer::SetPacketDelayForTest({});
        player.Clear();
    }
    testsupport::TTempFolder temp{"filer"};
    std::string folder = temp.Prefix();
    TFilePlayer player;
};

} // namespace

TEST_F(FilePlayerTest, CopiesTheMpegAudioUnchanged) {
    // A VCD stream, and program streams in VCD sectors whose packs cross the sector bounds.
    const std::string vcd = folder + "vcd.mpg", packs = folder + "packs.mpg";
    // The same tone clip is written twice: as a VCD stream, and as a program stream with 2048-byte
    // packets. The last wrap passes an extra argument of 1.
    fixtures::TClipSpec packed = fixtures::MpegClipWithTone("mpeg", 25);
    packed.PacketSize = 2048;
    ASSERT_EQ(fixtures::WriteClip(vcd, fixtures::MpegClipWithTone("vcd", 25)), "");
    ASSERT_EQ(fixtures::WriteClip(packs, packed), "");
    fixtures::WrapAsVcdDat(vcd, folder + "vcd.dat");
    fixtures::WrapAsVcdDat(packs, folder + "form2.dat");
    fixtures::WrapAsVcdDat(packs, folder + "form1.dat", 1);
    // Each source is paired with the plain stream whose audio it must give, so a .dat file must
    // give its wrapped stream's bytes.
    const struct {
        std::string source, plain;
    } sources[] = {
        {vcd, vcd},
        {folder + "vcd.dat", vcd},
        {folder + "form2.dat", packs},
        {folder + "form1.dat", packs},
    };
    for (const auto& s : sources) {
        const std::string expected = fixtures::StreamBytes(s.plain, AVMEDIA_TYPE_AUDIO);
        ASSERT_FALSE(expected.empty());
        for (const char* extension : {".mpa", ".mp3"}) {
            SCOPED_TRACE(s.source + " into " + extension);
            const std::string target = folder + "sound" + extension;
            ASSERT_TRUE(player.Set(s.source, target));
            EXPECT_NEAR(player.LengthMs(), 1000, 50);
            EXPECT_FALSE(player.Playing()) << "paused until played";
            ASSERT_TRUE(player.Play());
            ASSERT_TRUE(WaitForEnd(player));
            // At the end the position equals the length exactly.
            EXPECT_EQ(player.PositionMs(), player.LengthMs());
            ASSERT_TRUE(Exists(target));
            // No temporary named after the target may remain.
            EXPECT_TRUE(fixtures::FilesNamedAfter(target).empty());
            EXPECT_TRUE(fixtures::FileBytes(target) == expected) << "bytes differ";

            const std::vector<int16_t> sound = fixtures::DecodeSound(target);
            // Dividing by 2 and by 44.1 turns the decoded values into milliseconds, so 88200
            // values give 1000 ms.
            EXPECT_NEAR(double(sound.size()) / 2 / 44.1, 1000, 50);
            EXPECT_GT(fixtures::ToneLevel(sound, 440, 200, 500), 0.3);
            // The target is cleared and removed, so the next extension starts with no old file.
            player.Clear();
            std::filesystem::remove(target);
        }
    }
}

TEST_F(FilePlayerTest, RefusesWhatIsNoProgramStreamWithMpegSound) {
    const struct {
        const char* name;
        fixtures::TClipSpec spec;
    } clips[] = {
        {"wav.wav", {"wav", nullptr, 0, "pcm_s16le", 0.5}},
        {"avi.avi", {"avi", "mpeg4", 10, "mp2", 0.5}},
        {"mute.mpg", {"mpeg", "mpeg1video", 10}},
        {"sound.mpa", {"mp2", nullptr, 0, "mp2", 0.5}},
    };
    // Each clip must be refused by Set, after which Play fails and the length stays 0.
    for (const auto& clip : clips) {
        ASSERT_EQ(fixtures::WriteClip(folder + clip.name, clip.spec), "") << clip.name;
        EXPECT_FALSE(player.Set(folder + clip.name, folder + "out.mpa")) << clip.name;
        EXPECT_FALSE(player.Play()) << clip.name;
        EXPECT_EQ(player.LengthMs(), 0) << clip.name;
    }
    std::ofstream(folder + "text.dat") << "RIFF, but not a CD image";
    EXPECT_FALSE(player.Set(folder + "text.dat", folder + "out.mpa"));
    EXPECT_FALSE(player.Set(folder + "missing.mpg", folder + "out.mpa"));
    // None of the refused sources may create the target.
    EXPECT_FALSE(Exists(folder + "out.mpa"));
}

TEST_F(FilePlayerTest, CallsBeforeAFileIsSet) {
    // Before Set every call answers false or 0, and Clear is allowed.
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Stop());
    EXPECT_FALSE(player.Seek(100));
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.PositionMs(), 0);
    player.Clear();
    EXPECT_FALSE(player.Running());
}

TEST_F(FilePlayerTest, PositionsRiseToTheLengthBeyondSevenMinutes) {
    // 440 s: milliseconds times 10,000 pass 2^32 at 429,496 ms.
    const std::string source = folder + "long.mpg", target = folder + "long.mpa";
    ASSERT_EQ(fixtures::WriteLongAudioStream(source, 440), "");
    ASSERT_TRUE(player.Set(source, target));
    EXPECT_NEAR(player.LengthMs(), 440000, 50);

    // 435000 is 5 s before the end.
    ASSERT_TRUE(player.Seek(435000));
    EXPECT_EQ(player.PositionMs(), 435000);
    ASSERT_TRUE(player.Play());
    std::vector<int32_t> positions;
    while (player.Playing()) {
        positions.push_back(player.PositionMs());
        // Positions are sampled about every 200 µs so that each step of the position is seen.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    positions.push_back(player.PositionMs());
    ASSERT_FALSE(positions.empty());
    for (size_t i = 1; i < positions.size(); ++i) {
        ASSERT_GE(positions[i], positions[i - 1]) << i;
        ASSERT_GE(positions[i], 434000) << i; // back to a packet before the position at most
    }
    EXPECT_EQ(positions.back(), player.LengthMs());
    // Only the last seconds were copied.
    const auto bytes = std::filesystem::file_size(target);
    // At 224000 bit/s, 4 s is 112000 bytes and 7 s is 196000; the 5 s copied are about 140000.
    EXPECT_GT(bytes, 4 * 224000 / 8);
    EXPECT_LT(bytes, 7 * 224000 / 8);
}

TEST_F(FilePlayerTest, StopMidwayLeavesNoTarget) {
    const std::string source = folder + "long.mpg", target = folder + "long.mpa";
    ASSERT_EQ(fixtures::WriteLongAudioStream(source, 60), "");
    // An earlier file already holds the target's name.
    std::ofstream(target) << "an earlier file of that name";
    ASSERT_TRUE(player.Set(source, target));
    // One millisecond per packet keeps a 60 s copy running long enough to stop it past 1000 ms.
    TFilePlayer::SetPacketDelayForTest(std::chrono::milliseconds(1));
    ASSERT_TRUE(player.Play());
    while (player.PositionMs() < 1000 && player.Playing())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The copy must still be running, so Stop is tested midway rather than after the end.
    ASSERT_TRUE(player.Playing());
    EXPECT_TRUE(player.Stop());
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(fixtures::FilesNamedAfter(target).empty());
    // The earlier file's contents survive the stopped copy.
    EXPECT_EQ(fixtures::FileBytes(target), "an earlier file of that name");
}
