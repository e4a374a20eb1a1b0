#include "MovieWriter.h"

#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "MpegKit.h"
#include "Paths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using namespace TaloHelp;

// Without a video encoder the writer makes a sound file as long as the samples handed in, and
// refuses pictures.
TEST(MovieWriter, SoundAloneIsAsLongAsItsSamples) {
    const testsupport::TTempFolder temp("sound-only");
    const std::string folder = temp.Prefix();
    TMoviePlan plan;
    plan.Path = folder + "/tune.mp3";
    plan.Muxer = "mp3";
    plan.Audio = {"libmp3lame", 128000};
    TOpenFailure failure;
    auto writer = TMovieWriter::Open(plan, failure);
    ASSERT_NE(writer, nullptr);
    const std::vector<int16_t> samples(size_t(kMakingSampleRate) * 3 / 2 * 2, 1000);
    EXPECT_TRUE(writer->WriteSamples(samples.data(), int(samples.size() / 2)));
    EXPECT_TRUE(writer->Finish());
    const int64_t length = MediaLength(plan.Path);
    EXPECT_GT(length, 14'000'000);
    EXPECT_LT(length, 16'000'000);

    plan.Path = folder + "/refused.mp3";
    writer = TMovieWriter::Open(plan, failure);
    ASSERT_NE(writer, nullptr);
    EXPECT_FALSE(writer->TakeFrame(nullptr));
    EXPECT_FALSE(writer->Finish());
    EXPECT_FALSE(std::filesystem::exists(plan.Path));
}

// A movie named as long as the folder takes is written under a fitted temporary name and
// renamed to its own whole name.
TEST(MovieWriter, AMovieNamedAtTheFolderLimitIsMade) {
    const testsupport::TTempFolder temp("long-name");
    const size_t limit = talo::NameLimitBeside(temp / "x");
    TMoviePlan plan;
    plan.Path = temp / (std::string(limit - 4, 'm') + ".mp3");
    plan.Muxer = "mp3";
    plan.Audio = {"libmp3lame", 128000};
    TOpenFailure failure;
    auto writer = TMovieWriter::Open(plan, failure);
    ASSERT_NE(writer, nullptr);
    const std::vector<int16_t> samples(size_t(kMakingSampleRate) / 2 * 2, 1000);
    EXPECT_TRUE(writer->WriteSamples(samples.data(), int(samples.size() / 2)));
    ASSERT_TRUE(writer->Finish());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        names.push_back(entry.path().string());
    EXPECT_EQ(names, std::vector<std::string>{plan.Path}) << "the movie, and no temporary";
}

// Pictures handed in faster than they are encoded wait in the writer's queue: the movie has
// every frame in the order handed in, a repeated frame shows the picture taken before it, and
// the caller's buffer may be painted again as soon as TakeFrame returns.
TEST(MovieWriter, QueuedPicturesReachTheMovieInOrder) {
    const testsupport::TTempFolder folder("queued");
    constexpr int kWidth = 352, kHeight = 288, kPictures = 30, kShown = 4;
    const auto plan = PlanMpegMovie({}, folder / "queued.mpg", kWidth, kHeight, 25);
    ASSERT_TRUE(plan);
    TOpenFailure failure;
    auto writer = TMovieWriter::Open(*plan, failure);
    ASSERT_NE(writer, nullptr);
    // More frames than the queue holds, so the writer waits for its encoder and reuses buffers.
    static_assert(kPictures * kShown > int(TMovieWriter::kQueuedFrames));
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3);
    for (int picture = 0; picture < kPictures; ++picture) {
        fixtures::PaintFrame(rows.data(), kWidth, kHeight, picture);
        ASSERT_TRUE(writer->TakeFrame(rows.data()));
        std::fill(rows.begin(), rows.end(), uint8_t(0x80)); // never reaches the movie
        ASSERT_TRUE(writer->EncodeFrame());
        for (int again = 1; again < kShown; ++again)
            ASSERT_TRUE(writer->TakeFrame(nullptr) && writer->EncodeFrame());
    }
    const std::vector<int16_t> silence(size_t(kMakingSampleRate) * 5 * 2, 0);
    EXPECT_TRUE(writer->WriteSamples(silence.data(), int(silence.size() / 2)));
    ASSERT_TRUE(writer->Finish());
    EXPECT_EQ(writer->FramesEncoded(), kPictures * kShown);

    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(plan->Path);
    ASSERT_EQ(probe.Error, "");
    ASSERT_EQ(int(probe.Pictures.size()), kPictures * kShown);
    for (int k = 0; k < kPictures * kShown; ++k) {
        const QImage& picture = probe.Pictures[size_t(k)];
        EXPECT_EQ(fixtures::ReadFrameIndex(picture), k / kShown) << "frame " << k;
        fixtures::SavePictureOnFailure(picture, "queued-" + std::to_string(k));
        if (::testing::Test::HasFailure()) break;
    }
}

// A movie that cannot be written fails on the encoder thread; the thread handing in pictures
// hears of it at its next call instead of waiting on a queue nobody empties.
TEST(MovieWriter, AFailedWriteReachesTheHandingThread) {
    constexpr int kWidth = 352, kHeight = 288;
    const auto plan = PlanMpegMovie({}, "/dev/full", kWidth, kHeight, 25);
    ASSERT_TRUE(plan);
    TOpenFailure failure;
    auto writer = TMovieWriter::Open(*plan, failure);
    ASSERT_NE(writer, nullptr);
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3);
    // The sound of a frame with each frame: the multiplexer writes once both streams have come.
    const std::vector<int16_t> sound(size_t(kMakingSampleRate) / 25 * 2, 0);
    bool refused = false;
    // Its buffer of a few dozen kilobytes fills within a few hundred frames.
    for (int k = 0; k < 5000 && !refused; ++k) {
        fixtures::PaintFrame(rows.data(), kWidth, kHeight, k % 200);
        refused = !writer->TakeFrame(rows.data()) || !writer->EncodeFrame();
        writer->WriteSamples(sound.data(), int(sound.size() / 2));
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(writer->Failed());
    EXPECT_FALSE(writer->Finish());
}

} // namespace
