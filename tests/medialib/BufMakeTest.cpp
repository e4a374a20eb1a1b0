// Runs that do not make their movie: a stalled producer, missing counters, a disk that fills
// up. None of them may answer success, touch the movie that was at the path, or leave a file.
#include "BufMake.h"
#include "FullDisk.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"
#include "TestWait.h"
#include "WaitPolicy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace TaloHelp;

namespace {

constexpr int kWidth = 352, kHeight = 288;
constexpr int64_t kOpenStopLimit = int64_t{60} * 10000000;

class BufMake : public ::testing::Test {
protected:
    void SetUp() override {
        movie = folder + "movie.mpg";
        std::ofstream(movie) << "the movie made yesterday";
    }
    void TearDown() override { SetPassScale(1); }

    TBufMakeArgs Args(fixtures::TMakingMemory& memory) {
        TBufMakeArgs args;
        args.OutputFile = movie;
        args.Produced = &memory.Produced;
        args.Consumed = &memory.Consumed;
        args.FramePointer = &memory.FramePointer;
        args.AudioPosition = &memory.AudioPosition;
        args.StopLimit = &memory.StopLimit;
        args.OutputKind = kMakeMpeg;
        args.Width = kWidth;
        args.Height = kHeight;
        args.Rate = 25;
        return args;
    }
    std::string Movie() {
        std::ifstream in(movie, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file in the folder but the settings store.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (!entry.path().filename().string().starts_with("registry.json"))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TTempFolder temp{"bufmake"};
    std::string folder = temp.Prefix(), movie;
    testsupport::TScopedRegistry registry{folder + "registry.json"};
};

} // namespace

TEST_F(BufMake, AStalledProducerAbortsTheRunAndEndAnswersFalse) {
    SetPassScale(50); // the producer is given up after 0.4 s
    fixtures::TMakingMemory memory(kWidth, kHeight, kOpenStopLimit);
    ASSERT_TRUE(BeginBufMake(Args(memory)));
    ASSERT_TRUE(fixtures::ProduceFrames(memory, kWidth, kHeight, 0, 3));
    // No further frame comes: the library gives the run up and says so in the counters.
    ASSERT_TRUE(testwait::WaitUntil([&] { return LoadCaller(&memory.Consumed) == -1; }));
    EXPECT_FALSE(EndBufMake());
    EXPECT_EQ(Movie(), "the movie made yesterday");
    EXPECT_EQ(Files(), std::vector<std::string>{"movie.mpg"});
}

TEST_F(BufMake, MissingCountersAreRefused) {
    fixtures::TMakingMemory memory(kWidth, kHeight, kOpenStopLimit);
    TBufMakeArgs noProduced = Args(memory);
    noProduced.Produced = nullptr;
    EXPECT_FALSE(BeginBufMake(noProduced));
    EXPECT_EQ(memory.Consumed, -1);
    EXPECT_FALSE(EndBufMake());
    TBufMakeArgs noConsumed = Args(memory);
    noConsumed.Consumed = nullptr;
    EXPECT_FALSE(BeginBufMake(noConsumed));
    EXPECT_FALSE(EndBufMake());
    EXPECT_EQ(Movie(), "the movie made yesterday");
}

TEST_F(BufMake, AMovieMadeOntoAFullDiskKeepsTheOldOne) {
    {
        testsupport::TFullDisk full(20000);
        fixtures::TMakingMemory memory(kWidth, kHeight, kOpenStopLimit);
        if (BeginBufMake(Args(memory))) {
            fixtures::ProduceFrames(memory, kWidth, kHeight, 0, 40);
            fixtures::WaitUntilTaken(memory);
            fixtures::MarkEnd(memory);
        }
        EXPECT_FALSE(EndBufMake());
    }
    EXPECT_EQ(Movie(), "the movie made yesterday");
    EXPECT_EQ(Files(), std::vector<std::string>{"movie.mpg"});

    // With room again the run replaces it, and temporaries a killed run left go with it.
    std::ofstream(movie + ".~talo-Ab12cD") << "left by a killed run";
    fixtures::TMakingMemory memory(kWidth, kHeight, kOpenStopLimit);
    ASSERT_TRUE(BeginBufMake(Args(memory)));
    ASSERT_TRUE(fixtures::ProduceFrames(memory, kWidth, kHeight, 0, 5));
    ASSERT_TRUE(fixtures::WaitUntilTaken(memory));
    fixtures::MarkEnd(memory);
    EXPECT_TRUE(EndBufMake());
    EXPECT_EQ(fixtures::ProbeMovie(movie).Pictures.size(), 5u);
    EXPECT_EQ(Files(), std::vector<std::string>{"movie.mpg"});
}
