// Remultiplexing: an MPEG video stream file and an MPEG audio stream file joined, unchanged,
// into one program stream: a VCD, super VCD or DVD stream when the video is one of theirs,
// else a plain MPEG program stream. The copy runs on a thread of its own at full speed.
#pragma once

#include "FFmpegOwn.h"
#include "HelpConventions.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace TaloHelp {

class TMuxMpegGraph : public THelpController {
public:
    ~TMuxMpegGraph() override;
    // Ends a multiplex that runs, then starts joining the two files into `output`. False unless
    // both inputs open with a stream the program stream takes and the header is written.
    bool Begin(const std::string& video, const std::string& audio, const std::string& output);
    // Position and duration in ms, state 2 while copying and 0 once the file is finished; each
    // address may be null. False when nothing is built.
    bool State(int32_t* position, int32_t* duration, int32_t* state) const;
    // Stops copying (the file ends where the copy stands) and releases everything.
    void End() { PrepareStart(); }

protected:
    void TearDown() override;

private:
    void Copy();
    // The next packet of an input into `packet`, its stream replaced by the output's; false at
    // the end or on an error.
    bool ReadNext(AVFormatContext* input, int index, int outIndex, AVPacket* packet);
    bool Write(AVPacket* packet);

    TFormatInput video_, audio_;
    int videoIndex_ = -1, audioIndex_ = -1;
    TFormatOutput output_;
    std::thread copier_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> copying_{false};
    std::atomic<int64_t> position_{0}; // 100-ns units
    int64_t duration_ = 0;
};

TMuxMpegGraph& MuxMpegGraph();

} // namespace TaloHelp
