#include "TaloExcJobs.h"

#include "Paths.h"

#include <algorithm>

namespace TaloExcJobs {

std::string WithSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

std::string TargetFor(const std::string& source, const std::string& outDir) {
    if (outDir.empty()) return {};
    return WithSeparator(outDir) + talo::ExtractFileName(source) + TargetExtension;
}

std::string Retarget(const std::string& target, const std::string& outDir) {
    if (outDir.empty()) return {};
    return WithSeparator(outDir) + talo::ExtractFileName(target);
}

std::string JobLine(const TJob& job) {
    return job.Source + Arrow + job.Target;
}

bool HasJobFor(const std::vector<TJob>& jobs, const std::string& source) {
    return std::any_of(jobs.begin(), jobs.end(), [&](const TJob& job) {
        return JobLine(job).find(source) != std::string::npos;
    });
}

bool KeptAfterRun(TJobState state) {
    return state == TJobState::Failed || state == TJobState::Interrupted;
}

} // namespace TaloExcJobs
