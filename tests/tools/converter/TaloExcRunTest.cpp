/*
 * Tests the step-driven conversion run TTaloExcRun against a fake player that fakefiler installs.
 * Each source's script decides whether opening, reading the length, playing and writing succeed,
 * and which positions polling returns. The fixture wires each run callback to a vector or a flag,
 * so tests compare log text, taken job indexes, progress and the finished flag. Start takes the
 * jobs, each Step moves the run on and returns false once it has ended, and Cancel interrupts the
 * current job. The fake's calls, recorded in order, show when the player is stopped and finally
 * cleared.
 */
#include "TaloExcRun.h"

#include "FakeFiler.h"
#include "TestPictures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fakefiler::TScript;
using TaloExcJobs::TJob;
using TaloExcJobs::TJobState;

namespace {

struct ExcRun : ::testing::Test {
    testpictures::TTempFolder folder;
    std::vector<std::string> log;
    std::vector<int> taken, progress;
    // It starts at -1 so a run that never reports a maximum is seen.
    int maximum = -1;
    bool finished = false;
    // The callbacks push into the members above, which are declared first and so exist before run
    // is built.
    TTaloExcRun run{{.Log = [this](const std::string& text) { log.push_back(text); },
                     .JobTaken = [this](int job) { taken.push_back(job); },
                     .ProgressMaximum = [this](int m) { maximum = m; },
                     .Progress = [this](int p) { progress.push_back(p); },
                     .Finished = [this] { finished = true; }}};

    // The fake is installed before each test and removed after it, so one test's scripts and calls
    // do not reach the next.
    void SetUp() override { fakefiler::Install(); }
    void TearDown() override { fakefiler::Uninstall(); }

    // The script is stored under the source's full path and the target sits beside it as name +
    // ".mp3". The tests take a default script as a job that converts.
    TJob Job(const std::string& name, const TScript& script = {}) {
        const std::string source = folder / name;
        fakefiler::State().Scripts[source] = script;
        return {source, folder / (name + ".mp3")};
    }
    // Steps until the run ends; the number of steps taken.
    int RunToEnd() {
        int steps = 0;
        // The cap of 10000 steps keeps a run that never ends from hanging the test.
        while (run.Step() && steps < 10000)
            ++steps;
        return steps;
    }
    std::vector<TJobState> States() const {
        std::vector<TJobState> states;
        for (const TJob& job : run.Jobs())
            states.push_back(job.State);
        return states;
    }
    static std::string Failure(int n, const TJob& job) {
        // The failure text has no space after the number, while the success text has one; both
        // must match the run's log byte for byte.
        return std::to_string(n) + "转换文件失败：" + job.Source + " 到文件： " + job.Target;
    }
    static std::string Success(int n, const TJob& job) {
        return std::to_string(n) + " 成功转换文件： " + job.Source + " 到文件： " + job.Target;
    }
};

} // namespace

TEST_F(ExcRun, OfThreeJobsTheFailingSecondAloneIsKept) {
    const std::vector<TJob> jobs{Job("a.DAT"), Job("b.mpg", {.Writes = false}), Job("c.mpeg")};
    run.Start(jobs);
    RunToEnd();
    EXPECT_EQ(States(), (std::vector<TJobState>{TJobState::Converted, TJobState::Failed,
                                                TJobState::Converted}));
    // One line per job, with a failure followed by its reason line, then the count of converted
    // files, here 2 of 3.
    EXPECT_EQ(log,
              (std::vector<std::string>{Success(1, jobs[0]), Failure(2, jobs[1]), "失败原因：未知",
                                        Success(3, jobs[2]), "成功转换 2 个文件"}));
    EXPECT_EQ(run.ConvertedCount(), 2);
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
    // Three jobs give an expected progress maximum of 3000.
    EXPECT_EQ(maximum, 3000);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(run.Running());
    EXPECT_TRUE(fs::exists(jobs[0].Target) && fs::exists(jobs[2].Target));
    // The player is stopped after every job it played and released at the end.
    const std::vector<std::string>& calls = fakefiler::State().Calls;
    // Three stops means the failed second job's player is stopped too.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Stop"), 3);
    EXPECT_EQ(calls.back(), "Clear");
}

// The first Step starts job 1 and the second polls it, so Cancel lands while job 1 is running.
TEST_F(ExcRun, CancelDuringTheFirstJobInterruptsIt) {
    run.Start(
        {Job("a.DAT", {.Positions = {1000, 2000, 2500, 2600, 3000}}), Job("b.DAT"), Job("c.DAT")});
    run.Step(); // job 1 starts
    run.Step(); // and is polled
    ASSERT_TRUE(run.Running());
    run.Cancel();
    // After Cancel the next Step ends the run. Only job 1 becomes Interrupted, the later jobs stay
    // Waiting, and the log holds only the interruption and a zero count.
    EXPECT_FALSE(run.Step());
    EXPECT_EQ(States(), (std::vector<TJobState>{TJobState::Interrupted, TJobState::Waiting,
                                                TJobState::Waiting}));
    EXPECT_EQ(log, (std::vector<std::string>{"1用户中断", "成功转换 0 个文件"}));
    const std::vector<std::string>& calls = fakefiler::State().Calls;
    ASSERT_GE(calls.size(), 2u);
    // The player is stopped just before it is released.
    EXPECT_EQ(calls[calls.size() - 2], "Stop");
    EXPECT_EQ(calls.back(), "Clear");
    // The partly written target of the interrupted job is gone.
    EXPECT_FALSE(fs::exists(run.Jobs()[0].Target));
}

// With folderMissing the target is moved into a "gone" subfolder that is never made, and the
// expected reason then ends with that folder's path. A length of 0 and a length of -1 give the
// same reason.
TEST_F(ExcRun, EveryFailureIsLoggedWithItsReason) {
    const struct {
        const char* name;
        TScript script;
        bool folderMissing;
        std::string reason;
    } cases[] = {
        {"unopened.DAT", {.Sets = false}, false, "失败原因：未知"},
        {"nowhere.DAT", {.Sets = false}, true, "失败原因：找不到目录："},
        {"nowhere.mpg", {}, true, "失败原因：找不到目录："},
        {"empty.DAT", {.LengthMs = 0}, false, "失败原因：无法读取文件长度"},
        {"unknown.DAT", {.LengthMs = -1}, false, "失败原因：无法读取文件长度"},
        {"silent.DAT", {.Plays = false}, false, "失败原因：无法播放文件"},
        {"lost.DAT", {.Writes = false}, false, "失败原因：未知"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same run serves every case, and each Start numbers its jobs from 1 again, so the log
        // is cleared for each case.
        log.clear();
        TJob job = Job(c.name, c.script);
        if (c.folderMissing) job.Target = folder / ("gone/" + std::string(c.name) + ".mp3");
        run.Start({job});
        RunToEnd();
        ASSERT_EQ(States(), std::vector<TJobState>{TJobState::Failed});
        const std::string reason = c.folderMissing ? c.reason + (folder / "gone") : c.reason;
        EXPECT_EQ(log, (std::vector<std::string>{Failure(1, job), reason, "成功转换 0 个文件"}));
    }
}

TEST_F(ExcRun, ATargetLeftByAnEarlierRunIsNoSuccess) {
    const TJob job = Job("a.DAT", {.Writes = false});
    // A file from an earlier run already stands at the target while the script writes nothing.
    std::ofstream(job.Target) << "an older conversion";
    run.Start({job});
    RunToEnd();
    EXPECT_EQ(States(), std::vector<TJobState>{TJobState::Failed});
    // The run deletes the old file rather than count it as a conversion.
    EXPECT_FALSE(fs::exists(job.Target));
    EXPECT_EQ(log.back(), "成功转换 0 个文件");
}

// 300 polls standing at 400, then one at 500, the song's full length.
TEST_F(ExcRun, AShortFileIsPolledUntilThePlayerStops) {
    // Under a second long, a standing position never ends the polling.
    std::vector<int> positions(300, 400);
    positions.push_back(500);
    const TJob job = Job("short.DAT", {.LengthMs = 500, .Positions = positions});
    run.Start({job});
    RunToEnd();
    // Every scripted position is polled (301), so a standing position ended nothing in a file
    // under a second long.
    EXPECT_EQ(fakefiler::State().Polled, positions.size());
    EXPECT_EQ(States(), std::vector<TJobState>{TJobState::Converted});
    EXPECT_EQ(progress.back(), 500);
}

// brief stands at 4500 for limit / 2 polls before reaching 5000, inside the last second of a 5000
// ms song, and still converts.
TEST_F(ExcRun, APositionStandingInTheLastSecondEndsThePollingOnlyAfterAWhile) {
    const int limit = TTaloExcRun::StillPollLimit;
    // Standing briefly: the player ends by itself and the file is made.
    std::vector<int> brief(size_t(limit / 2), 4500);
    brief.push_back(5000);
    run.Start({Job("brief.DAT", {.LengthMs = 5000, .Positions = brief})});
    RunToEnd();
    EXPECT_EQ(States(), std::vector<TJobState>{TJobState::Converted});

    // Standing for good: the run stops the player and goes on.
    const std::vector<int> stuck(size_t(limit * 3), 4500);
    run.Start({Job("stuck.DAT", {.LengthMs = 5000, .Positions = stuck}), Job("next.DAT")});
    RunToEnd();
    EXPECT_EQ(fakefiler::State().Calls.back(), "Clear");
    EXPECT_EQ(States(), (std::vector<TJobState>{TJobState::Failed, TJobState::Converted}));
    // Standing anywhere before the last second never ends it.
    std::vector<int> early(size_t(limit * 2), 1000);
    early.push_back(5000);
    run.Start({Job("early.DAT", {.LengthMs = 5000, .Positions = early})});
    RunToEnd();
    EXPECT_EQ(fakefiler::State().Polled, early.size());
    EXPECT_EQ(States(), std::vector<TJobState>{TJobState::Converted});
}

// An empty job list starts nothing: no log line and no call to the fake.
TEST_F(ExcRun, NoJobsNoRun) {
    run.Start({});
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(run.Step());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(fakefiler::State().Calls.empty());
}
