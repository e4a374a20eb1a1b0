// One extraction run over a list of jobs, as a state machine its owner steps every 10 ms: each
// job's sound is copied by the media library's file player while the run polls its position,
// and every outcome is logged. Each job's state, not the list's selection, records how far the
// run got with it.
#pragma once

#include "TaloExcJobs.h"

#include <functional>
#include <string>
#include <vector>

namespace TaloExcRunText {
inline constexpr const char* Failed = "转换文件失败：";
inline constexpr const char* Converted = " 成功转换文件： ";
inline constexpr const char* ToFile = " 到文件： ";
inline constexpr const char* Interrupted = "用户中断";
inline constexpr const char* FolderMissing = "失败原因：找不到目录：";
inline constexpr const char* Unknown = "失败原因：未知";
inline constexpr const char* NoLength = "失败原因：无法读取文件长度";
inline constexpr const char* CannotPlay = "失败原因：无法播放文件";
inline constexpr const char* CannotRemove = "失败原因：无法删除原有文件：";
inline constexpr const char* TotalBefore = "成功转换 ";
inline constexpr const char* TotalAfter = " 个文件";
} // namespace TaloExcRunText

class TTaloExcRun {
public:
    // How long a position standing still in a job's last second ends its polling: the player
    // normally says itself that it stopped, and stopping it early would lose its file.
    static constexpr int StillPollLimit = 100;

    // What the run shows; each may be empty.
    struct TView {
        std::function<void(const std::string&)> Log;
        std::function<void(int job)> JobTaken;
        std::function<void(int maximum)> ProgressMaximum;
        std::function<void(int position)> Progress;
        std::function<void()> Finished;
    };

    explicit TTaloExcRun(TView view) : view_(std::move(view)) {}

    // Starts a run over `jobs`, every one waiting; nothing happens without jobs.
    void Start(std::vector<TaloExcJobs::TJob> jobs);
    // One poll: starts the next job or follows the current one; false once the run ended.
    bool Step();
    // Ends the run at the next step; the current job counts as interrupted.
    void Cancel() { cancelled_ = true; }
    bool Running() const { return phase_ != TPhase::Idle; }
    bool Cancelled() const { return cancelled_; }
    int ConvertedCount() const { return converted_; }
    const std::vector<TaloExcJobs::TJob>& Jobs() const { return jobs_; }

private:
    enum class TPhase { Idle, NextJob, Polling };

    void BeginJob();
    void PollJob();
    void EndJob();
    void FailJob(const std::string& reason);
    void Finish();
    void Log(const std::string& text) const;
    std::string Number() const { return std::to_string(index_ + 1); }
    TaloExcJobs::TJob& Current() { return jobs_[size_t(index_)]; }

    TView view_;
    std::vector<TaloExcJobs::TJob> jobs_;
    TPhase phase_ = TPhase::Idle;
    int index_ = 0;
    int maximum_ = 0;
    int shown_ = 0; // the position the bar shows
    int stillPolls_ = 0;
    int converted_ = 0;
    bool cancelled_ = false;
};

// The reason line of a job whose target was not made.
std::string FailureReason(const std::string& target);
