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
    bool Begin(int32_t offsetMs) override;
    bool End() override { return Recorder.End(); }
    bool GrabFrame() override;
    bool RepeatFrame() override;
    // The library's stop limit is the player's, but never past the start of the frame still
    // to be rendered, where the music's levels for that frame are not written yet.
    void SetStopLimit(int64_t limit) override;
    std::string ErrorText() const override { return Recorder.ErrorText; }
    void AddError(const std::string& text) override { Recorder.AddError(text); }
    const uint8_t* GrabbedRows(unsigned* pitch) const override {
        return Recorder.GrabbedRows(pitch);
    }
    TaloHelp::TFrameRate FrameRate() const override { return Recorder.MakingRate(); }

    TTaloRecorder Recorder;

private:
    void WriteStopLimit();
    // Before a frame is handed: the sound may be made up to its end.
    void Handing();
    // After: a frame that was not handed takes the limit back.
    bool Handed(bool handed);
    int64_t itemLimit_ = 0;     // 100-ns units from the run's start
    int64_t framesDecided_ = 0; // frames handed over in this run
};

// Makes the frame recorder of the media library for each making run.
TTaloRecorderFactory MediaLibraryRecorders();
