// The jobs of the audio extraction tool: a source file, the sound file made from it and how far
// the run got with it. The job line the list shows, the target a new job gets, and which jobs
// a finished run leaves in the list.
#pragma once

#include <string>
#include <vector>

namespace TaloExcJobs {

inline constexpr const char* Arrow = " -> ";
inline constexpr const char* TargetExtension = ".mp3";

enum class TJobState { Waiting, Running, Converted, Failed, Interrupted };

struct TJob {
    std::string Source;
    std::string Target;
    TJobState State = TJobState::Waiting;
};

// The folder with one trailing separator; "" stays "" (never the root).
std::string WithSeparator(const std::string& folder);
// The sound file of `source` in `outDir`: the source's whole name + ".mp3" ("AVSEQ01.DAT" gives
// "AVSEQ01.DAT.mp3"), or the name + "(2).mp3", "(3).mp3"... when one of `jobs` writes that file
// already (two discs' "AVSEQ01.DAT"), so no output replaces another; "" when no output folder
// is given.
std::string TargetFor(const std::string& source, const std::string& outDir,
                      const std::vector<TJob>& jobs = {});
// The same target file name in another folder, numbered as above when one of `others` writes
// that file already; "" when the folder is empty.
std::string Retarget(const std::string& target, const std::string& outDir,
                     const std::vector<TJob>& others = {});
// source + " -> " + target, as the list shows a job.
std::string JobLine(const TJob& job);
// A source is taken once: refused when it occurs anywhere in a job's line already.
bool HasJobFor(const std::vector<TJob>& jobs, const std::string& source);
// What a finished run leaves in the list: the failed jobs and the one it was interrupted in.
bool KeptAfterRun(TJobState state);

} // namespace TaloExcJobs
