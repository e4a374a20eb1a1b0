// What the main window asks of the player: start and stop a run, one rendering step, and the
// run's state and result. The player implements it; tests drive the window with a fake.
#pragma once

#include <string>

class ITaloDemoer {
public:
    virtual ~ITaloDemoer() = default;

    // A run is open.
    virtual bool Running() const = 0;
    // A tick is rendering (it may be waiting inside the frame recorder).
    virtual bool Busy() const = 0;
    // Whether the next run makes a movie.
    virtual void SetMaking(bool making) = 0;
    // The run open (or the next one) makes a movie.
    virtual bool MakesMovie() const = 0;
    virtual std::string OutputFile() const = 0;
    virtual void SetOutputFile(const std::string& file) = 0;
    // Play time of the current frame, ms.
    virtual int Position() const = 0;

    // Opens a run; false when there is nothing to play, no valid output file, or the media
    // library refused. A movie that could not begin leaves its message as the result text.
    virtual bool Start() = 0;
    // The run ends in a later tick; a making run at its next whole group of pictures.
    virtual void RequestStop() = 0;
    // Renders one frame; false when nothing was rendered.
    virtual bool Tick() = 0;
    // The message a finished run or a failed start left ("" when none); taking it clears it.
    virtual std::string TakeResultText() = 0;
    // The last making run that ended wrote its movie completely.
    virtual bool MovieMade() const = 0;
    // Outside a run: draws and shows the program as it stands at the play cursor (pictures,
    // transitions, decorations; no sound). False when no run can draw (a run is open, no
    // device or program).
    virtual bool ShowCursorFrame() = 0;
};
