// The timing of lyrics by keyboard, without widgets: the action a key gives, the pressed flags
// that let one press make one key-down and one key-up mark, the line key 0 works on, and the
// marks each key event makes on the lyric model at the player's position. The timing tool's form
// hands it its key events and paints the lines it names.
#pragma once

#include "TaloOKTYPE.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTaloOkTiming {
public:
    // Key actions: the two rows, both rows, key 0's line, the countdown dots -5 (key 5) to -1
    // (key 9), and any other key.
    static constexpr int ActionOther = 0, ActionUpper = 1, ActionLower = 2, ActionBoth = 3,
                         ActionZeroKey = 4;
    // Timing started at this position or later continues the marks made before it.
    static constexpr int32_t ContinueFrom = 1000;
    // How far ahead of its sung part the row whose key is down is drawn, in pixels.
    static constexpr int KeyDownLead = 5;

    // The action of a key code (Qt's codes: the digits are '0' to '9', and a keypad digit comes
    // with the same code as the top-row one).
    static int KeyToAction(int key);

    // What the form paints after an event: nothing, or the current lines over the backdrop with
    // their sung widths (plus the lead of the rows whose key is down), or, when timing starts
    // from nothing, the first lines unsung.
    struct TPaint {
        bool Draw = false;
        bool Unsung = false;
        int UpperLead = 0, LowerLead = 0;
        bool operator==(const TPaint&) const = default;
    };

    // `currentTime` gives the player's position in milliseconds; every mark takes it.
    TTaloOkTiming(TTaloOkDemoer& model, std::function<int32_t()> currentTime);

    // Timing starts over `lines` at `position`: from nothing before ContinueFrom, else after the
    // marks made before the position. The pressed flags are cleared.
    TPaint Start(const std::vector<std::string>& lines, int32_t position);
    // Key events while timing. A key's auto-repeat (X11 sends it as release and press pairs) and
    // a second press of a key that is down are ignored, as is the release of a key not pressed.
    TPaint KeyDown(int key, bool autoRepeat = false);
    TPaint KeyUp(int key, bool autoRepeat = false);

    // Key events as the window gets them, with their event times in milliseconds (0: unknown).
    // X11 may send a held key's repeat as a release and a press of that key a millisecond apart
    // without flagging them as a repeat, so a release with an event time is held back: a press
    // of the same key within RepeatWindow of it makes both a repeat, which is ignored; any other
    // key event, or FlushRelease once the window has passed, lets the release count at the
    // position it came at.
    static constexpr uint64_t RepeatWindow = 20;
    TPaint KeyPressed(int key, uint64_t eventTime, bool autoRepeat);
    TPaint KeyReleased(int key, uint64_t eventTime, bool autoRepeat);
    TPaint FlushRelease();
    bool HoldsRelease() const { return held_.Key != NoKey; }

    void Paint(const TPaint& paint, TOkCanvas& canvas, int width, int height);

    bool Pressed(int action) const;
    // The line key 0 marks; null for none.
    OkLine* ZeroKeyLine();

private:
    bool& PressedFlag(int action) { return pressed_[static_cast<size_t>(action + 9)]; }
    void SetZeroKeyLine(const OkLine* line);
    void ChooseZeroKeyLine();
    void PassTitleLine(int32_t time);
    void MarkDots(int action, int32_t time);
    void EndDots(int32_t time);
    TPaint Release(int key, int32_t time);

    static constexpr int NoKey = -1;
    struct THeldRelease {
        int Key = NoKey;
        uint64_t EventTime = 0;
        int32_t Position = 0; // the player's position when the key came up
    };

    TTaloOkDemoer& model_;
    std::function<int32_t()> currentTime_;
    std::array<bool, 14> pressed_{}; // actions -9 to 4
    // Key 0's line as its track (okUpperLine for the upper track, okLowerLine for the lower)
    // and its index there, so a new parse of the text never leaves it pointing at a freed line.
    uint8_t zeroTrack_ = okUpperLine;
    int zeroIndex_ = -1;
    THeldRelease held_;
};
