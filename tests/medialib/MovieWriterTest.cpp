#include "MovieWriter.h"

#include "MediaFixtures.h"
#include "MediaProbe.h"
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

} // namespace
