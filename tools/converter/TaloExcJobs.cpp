/*
 * Builds the names and lines of extraction jobs. A target is the source's file name plus ".mp3" in
 * the output folder, numbered when an existing job already writes that path, and a job line joins
 * source and target with the arrow. Retarget reuses the same numbering for a target moved to
 * another folder.
 */
#include "TaloExcJobs.h"

#include "Paths.h"

#include <algorithm>
#include <cstring>

namespace TaloExcJobs {

std::string WithSeparator(const std::string& folder) {
    // An empty folder stays empty, so callers never build a path at the root.
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

namespace {

// `folder` + `name` + ".mp3", or `name` + "(n).mp3" with the first n from 2 that no job writes.
std::string UnusedTarget(const std::string& folder, const std::string& name,
                         const std::vector<TJob>& jobs) {
    auto taken = [&](const std::string& target) {
        return std::any_of(jobs.begin(), jobs.end(),
                           [&](const TJob& job) { return job.Target == target; });
    };
    std::string target = folder + name + TargetExtension;
    // Tries n = 2, 3 and so on in turn: with jobs writing "x/A.DAT.mp3" and "x/A.DAT(2).mp3", the
    // loop stops at "x/A.DAT(3).mp3".
    for (int n = 2; taken(target); ++n)
        target = folder + name + "(" + std::to_string(n) + ")" + TargetExtension;
    return target;
}

} // namespace

std::string TargetFor(const std::string& source, const std::string& outDir,
                      const std::vector<TJob>& jobs) {
    if (outDir.empty()) return {};
    return UnusedTarget(WithSeparator(outDir), talo::ExtractFileName(source), jobs);
}

std::string Retarget(const std::string& target, const std::string& outDir,
                     const std::vector<TJob>& others) {
    if (outDir.empty()) return {};
    std::string name = talo::ExtractFileName(target);
    // Strips only the final ".mp3", so "A.DAT(2).mp3" keeps "(2)" in the name that gets numbered
    // again, giving "A.DAT(2).mp3" or "A.DAT(2)(2).mp3".
    if (name.ends_with(TargetExtension)) name.resize(name.size() - std::strlen(TargetExtension));
    return UnusedTarget(WithSeparator(outDir), name, others);
}

std::string JobLine(const TJob& job) {
    return job.Source + Arrow + job.Target;
}

bool HasJobFor(const std::vector<TJob>& jobs, const std::string& source) {
    return std::any_of(jobs.begin(), jobs.end(), [&](const TJob& job) {
        // Searches the whole line as a substring, target included, not only the source field.
        return JobLine(job).find(source) != std::string::npos;
    });
}

bool KeptAfterRun(TJobState state) {
    return state == TJobState::Failed || state == TJobState::Interrupted;
}

} // namespace TaloExcJobs
