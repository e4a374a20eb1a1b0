/*
 * Drives one extraction run through three phases. Start fills the job list and enters NextJob;
 * each Step then either begins the next job or polls the current one, and the run returns to Idle
 * after the last job or a cancel. BeginJob measures the source, removes any old target and starts
 * the library's file player. PollJob follows the player's position until it stops or stands still
 * near the end, and EndJob or FailJob records the outcome and advances the index. Every outcome
 * goes through the view's callbacks, any of which may be empty.
 */
#include "TaloExcRun.h"

#include "TaloExcLibrary.h"

#include "Paths.h"

#include <filesystem>

namespace fs = std::filesystem;
using TaloExcJobs::TJobState;
namespace Text = TaloExcRunText;

namespace {

// 100-ns units of the library's lengths per millisecond.
constexpr int64_t UnitsPerMs = 10000;
// Within the last second of the length a standing position counts as the end.
constexpr int NearEndMs = 1000;

bool IsMadeFile(const std::string& path) {
    std::error_code error;
    // A target counts as made only when it is a regular file of at least one byte; any filesystem
    // error counts as not made.
    return fs::is_regular_file(path, error) && fs::file_size(path, error) > 0 && !error;
}

} // namespace

std::string FailureReason(const std::string& target) {
    const std::string folder = talo::ExtractFileDir(target);
    std::error_code error;
    // Only a missing output folder gets a reason of its own; every other failure is reported as
    // unknown.
    if (!fs::is_directory(folder, error)) return Text::FolderMissing + folder;
    return Text::Unknown;
}

void TTaloExcRun::Log(const std::string& text) const {
    if (view_.Log) view_.Log(text);
}

void TTaloExcRun::Start(std::vector<TaloExcJobs::TJob> jobs) {
    // A Start during a run is ignored, so the running list is never replaced midway.
    if (jobs.empty() || Running()) return;
    jobs_ = std::move(jobs);
    for (TaloExcJobs::TJob& job : jobs_)
        job.State = TJobState::Waiting;
    index_ = 0;
    converted_ = 0;
    cancelled_ = false;
    phase_ = TPhase::NextJob;
}

bool TTaloExcRun::Step() {
    switch (phase_) {
    case TPhase::Idle:
        return false;
    case TPhase::NextJob:
        // A cancel seen between jobs finishes the run without marking any further job.
        if (cancelled_ || index_ >= int(jobs_.size()))
            Finish();
        else
            BeginJob();
        break;
    case TPhase::Polling:
        PollJob();
        break;
    }
    return Running();
}

void TTaloExcRun::BeginJob() {
    TaloExcJobs::TJob& job = Current();
    job.State = TJobState::Running;
    if (view_.JobTaken) view_.JobTaken(index_);
    const TTaloExcLibrary& library = ExcLibrary();
    const int64_t units = library.GetMediaLength(job.Source.c_str());
    // Library lengths are in 100-ns units, so 25,000,000 units give a bar maximum of 2,500 ms. A
    // zero or negative length leaves 0, and the job then fails once the player has been set.
    maximum_ = units > 0 ? int(std::min<int64_t>(units / UnitsPerMs, INT32_MAX)) : 0;
    shown_ = 0;
    stillPolls_ = 0;
    if (view_.Progress) view_.Progress(0);
    if (view_.ProgressMaximum) view_.ProgressMaximum(maximum_);

    // A file left by an earlier run must not pass for this run's work.
    std::error_code error;
    fs::remove(job.Target, error);
    // If the old file is still there, the job fails before the player is given it.
    if (fs::exists(job.Target, error)) return FailJob(Text::CannotRemove + job.Target);
    if (!library.SetFiler(job.Source.c_str(), job.Target.c_str()))
        return FailJob(FailureReason(job.Target));
    if (maximum_ <= 0) return FailJob(Text::NoLength);
    if (!library.PlayFiler()) return FailJob(Text::CannotPlay);
    phase_ = TPhase::Polling;
}

void TTaloExcRun::PollJob() {
    const TTaloExcLibrary& library = ExcLibrary();
    if (cancelled_ || !library.GetFilerPlayying()) return EndJob();
    const int position = library.GetFilerPos();
    // Only a position inside the last second that has not moved since the last shown one counts.
    // With a maximum of 5000, a position above 4000 repeated for StillPollLimit polls ends the
    // job. Files shorter than a second never end this way.
    if (maximum_ >= NearEndMs && position > maximum_ - NearEndMs && position == shown_) {
        if (++stillPolls_ >= StillPollLimit) EndJob();
        return;
    }
    stillPolls_ = 0;
    shown_ = position;
    if (view_.Progress) view_.Progress(position);
}

void TTaloExcRun::EndJob() {
    ExcLibrary().StopFiler();
    TaloExcJobs::TJob& job = Current();
    // A cancelled job is marked Interrupted and the run finishes at once, without checking its
    // target.
    if (cancelled_) {
        job.State = TJobState::Interrupted;
        Log(Number() + Text::Interrupted);
        return Finish();
    }
    // The player gives the target its name only once the whole sound is in it.
    if (!IsMadeFile(job.Target)) return FailJob(FailureReason(job.Target));
    job.State = TJobState::Converted;
    ++converted_;
    Log(Number() + Text::Converted + job.Source + Text::ToFile + job.Target);
    ++index_;
    phase_ = TPhase::NextJob;
}

void TTaloExcRun::FailJob(const std::string& reason) {
    TaloExcJobs::TJob& job = Current();
    job.State = TJobState::Failed;
    Log(Number() + Text::Failed + job.Source + Text::ToFile + job.Target);
    Log(reason);
    ++index_;
    phase_ = TPhase::NextJob;
}

void TTaloExcRun::Finish() {
    // Clears the player after every run, whether it ended normally, by cancel or after failures.
    ExcLibrary().ClearFiler();
    phase_ = TPhase::Idle;
    Log(Text::TotalBefore + std::to_string(converted_) + Text::TotalAfter);
    if (view_.Finished) view_.Finished();
}
