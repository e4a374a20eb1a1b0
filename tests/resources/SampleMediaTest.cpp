#include "SampleMedia.h"

#include "MediaProbe.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int64_t Second = 10'000'000; // in the probe's 100-ns units

// Every sample plays (each of its streams has a decoder) for about as long as it should.
TEST(SampleMedia, ClipsAndTunesPlayForTheirLength) {
    testpictures::TTempFolder folder;
    ASSERT_TRUE(MakeSampleTunes(folder / ""));
    ASSERT_TRUE(MakeSampleClips(folder / ""));
    const struct {
        const char* file;
        int64_t seconds;
    } samples[] = {
        {"小调.Wav", 10}, {"春晓.Mp3", 30}, {"晚风.Mp3", 30}, {"彩球.mpg", 8}, {"方块.avi", 8}};
    for (const auto& sample : samples) {
        const int64_t length = TaloHelp::MediaLength(folder / sample.file);
        EXPECT_GT(length, sample.seconds * Second - Second / 5) << sample.file;
        EXPECT_LT(length, sample.seconds * Second + Second / 5) << sample.file;
    }
    // Existing samples are left as they are.
    const auto written = fs::last_write_time(folder / "春晓.Mp3");
    fs::resize_file(folder / "彩球.mpg", 100);
    ASSERT_TRUE(MakeSampleClips(folder / ""));
    ASSERT_TRUE(MakeSampleTunes(folder / ""));
    EXPECT_EQ(fs::file_size(folder / "彩球.mpg"), 100u);
    EXPECT_EQ(fs::last_write_time(folder / "春晓.Mp3"), written);
}

} // namespace
