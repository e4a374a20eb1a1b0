// Connects the player to the frame recorder: the recorder of a making run as the player asks
// for it, with the stop limit written the way the library's threads read it.
#pragma once

#include "TaloBaseRun.h"
#include "TaloRecorde.h"

class TTaloRecorderLink : public ITaloMakingRecorder {
public:
    explicit TTaloRecorderLink(TkvDx8* device, TMakingCalls calls = {});

    std::string FileName() const override { return Recorder.OutputFile; }
    void SetFileName(const std::string& file) override { Recorder.SetFileName(file); }
    bool Begin(int32_t offsetMs) override { return Recorder.Begin(offsetMs); }
    bool End() override { return Recorder.End(); }
    bool GrabFrame() override { return Recorder.GrabFrame(); }
    void SetStopLimit(int64_t limit) override;
    std::string ErrorText() const override { return Recorder.ErrorText; }

    TTaloRecorder Recorder;
};

// Makes the frame recorder of the media library for each making run.
TTaloRecorderFactory MediaLibraryRecorders();
