/*
 * Tests the converter's job helpers: TargetFor builds a target path from a source and an output
 * folder, JobLine writes a job as "source -> target", and Retarget moves a target into another
 * folder under the same name. HasJobFor tells whether a source is already taken by a listed job,
 * and KeptAfterRun tells which end states keep a job in the list. Most checks are tables run in a
 * loop, so a new case is one more row.
 */
#include "TaloExcJobs.h"

#include <gtest/gtest.h>

using namespace TaloExcJobs;

// The target is the output folder plus the source's file name with ".mp3" added after its own
// extension, so "/v/clip.mpg" in "/out/" gives "/out/clip.mpg.mp3" and a trailing slash adds no
// second separator. A null line skips the JobLine check.
TEST(ExcJobs, TargetsAndJobLines) {
    const struct {
        const char* source;
        const char* outDir;
        const char* target;
        const char* line;
    } cases[] = {
        {"/vcd/MPEGAV/AVSEQ01.DAT", "/out", "/out/AVSEQ01.DAT.mp3",
         "/vcd/MPEGAV/AVSEQ01.DAT -> /out/AVSEQ01.DAT.mp3"},
        {"/v/clip.mpg", "/out/", "/out/clip.mpg.mp3", "/v/clip.mpg -> /out/clip.mpg.mp3"},
        // A path holding the separator keeps its source and target as records.
        {"/v/a -> b/x.mpeg", "/o -> p", "/o -> p/x.mpeg.mp3",
         "/v/a -> b/x.mpeg -> /o -> p/x.mpeg.mp3"},
        // No output folder gives no target, never one in the root folder.
        {"/v/clip.mpg", "", "", nullptr},
    };
    for (const auto& c : cases) {
        // The std::string on the right is needed because two const char* cannot be added.
        SCOPED_TRACE(c.source + std::string(" in ") + c.outDir);
        const std::string target = TargetFor(c.source, c.outDir);
        EXPECT_EQ(target, c.target);
        if (c.line) {
            // JobLine gets the computed target, not c.target, so a wrong target fails both checks.
            EXPECT_EQ(JobLine({c.source, target}), c.line);
        }
    }
}

TEST(ExcJobs, RetargetKeepsTheNameAndRefusesAnEmptyFolder) {
    EXPECT_EQ(Retarget("/out/a.DAT.mp3", "/other"), "/other/a.DAT.mp3");
    EXPECT_EQ(Retarget("/out/a.DAT.mp3", "/other/"), "/other/a.DAT.mp3");
    // An empty folder gives an empty result, as TargetFor does.
    EXPECT_EQ(Retarget("/out/a.DAT.mp3", ""), "");
}

TEST(ExcJobs, ASourceInAnyJobLineIsTakenAlready) {
    // The "/v/clip.mp" row expects true although no job has that exact source; another file name
    // or another folder gives false.
    const std::vector<TJob> jobs{{"/v/clip.mpg", "/out/clip.mpg.mp3"},
                                 {"/v/AVSEQ01.DAT", "/out/AVSEQ01.DAT.mp3"}};
    const struct {
        const char* source;
        bool taken;
    } cases[] = {
        {"/v/clip.mpg", true},   {"/v/AVSEQ01.DAT", true},
        {"/v/clip.mp", true}, // a prefix of a longer path
        {"/v/other.mpg", false}, {"/w/clip.mpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasJobFor(jobs, c.source), c.taken) << c.source;
    EXPECT_FALSE(HasJobFor({}, "/v/clip.mpg"));
}

// Waiting and Converted jobs leave the list after a run, while Failed and Interrupted ones stay.
TEST(ExcJobs, OnlyFailedAndInterruptedJobsStay) {
    EXPECT_FALSE(KeptAfterRun(TJobState::Waiting));
    EXPECT_FALSE(KeptAfterRun(TJobState::Converted));
    EXPECT_TRUE(KeptAfterRun(TJobState::Failed));
    EXPECT_TRUE(KeptAfterRun(TJobState::Interrupted));
}
