/*
 * Turns the keys pressed while the song plays into timing marks on the lyric model. KeyToAction
 * maps a key code to an action. KeyDown marks the start of the current character at the player's
 * time, and Release advances the line. Pressed flags make each press give one down mark and one up
 * mark. KeyPressed and KeyReleased sit in front of these: a release that carries an event time
 * waits in held_ until a later event shows whether it was half of an auto-repeat pair. Start must
 * come before any key. Each returned TPaint tells Paint what to redraw.
 */
#include "TaloOkTiming.h"

namespace {

// What two events drew, as the later one leaves the lines.
TTaloOkTiming::TPaint Merged(const TTaloOkTiming::TPaint& first,
                             const TTaloOkTiming::TPaint& then) {
    // If the later event drew nothing, the earlier paint stands. Otherwise the later one replaces
    // it, because it was taken after both events changed the lines.
    if (!then.Draw) return first;
    return then;
}

bool IsDot(int action) {
    return action >= -5 && action <= -1;
}

// A countdown state ends where a character is sung.
void ClearCountdown(OkLine* line) {
    // A negative Pos is a countdown dot. It becomes 0, the line's first character.
    if (line && line->Pos < 0) line->Pos = 0;
}

} // namespace

int TTaloOkTiming::KeyToAction(int key) {
    switch (key) {
    case '1':
        return ActionUpper;
    case '2':
        return ActionLower;
    case '3':
        return ActionBoth;
    case '0':
        return ActionZeroKey;
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        // Key '5' gives 5 - 10 = -5, and key '9' gives -1.
        return key - '0' - 10; // -5 to -1
    default:
        return ActionOther;
    }
}

TTaloOkTiming::TTaloOkTiming(TTaloOkDemoer& model, std::function<int32_t()> currentTime)
    : model_(model), currentTime_(std::move(currentTime)) {}

bool TTaloOkTiming::Pressed(int action) const {
    // Actions -9 to 4 map to flags 0 to 13. Any other action counts as not pressed.
    return action >= -9 && action <= 4 && pressed_[static_cast<size_t>(action + 9)];
}

OkLine* TTaloOkTiming::ZeroKeyLine() {
    // The line is looked up again by its track and index on each call, so the result is null
    // whenever that index no longer names a line.
    std::vector<OkLine>& lines = zeroTrack_ == okLowerLine ? model_.LowerLines : model_.UpperLines;
    return ValidOkLine(lines, zeroIndex_) ? &lines[static_cast<size_t>(zeroIndex_)] : nullptr;
}

void TTaloOkTiming::SetZeroKeyLine(const OkLine* line) {
    // With no line, the index is -1 on the upper track. A title line is kept on the upper track.
    zeroIndex_ = line ? line->Index : -1;
    zeroTrack_ = line && line->Kind == okLowerLine ? okLowerLine : okUpperLine;
}

TTaloOkTiming::TPaint TTaloOkTiming::Start(const std::vector<std::string>& lines,
                                           int32_t position) {
    pressed_ = {};
    held_ = {};
    model_.SetLines(lines);
    // From 1000 ms on, the earlier marks stay and the model seeks to the position. Nothing is
    // drawn until the next key.
    if (position >= ContinueFrom) {
        SetZeroKeyLine(model_.SeekTo(position));
        return {};
    }
    // Starting from nothing clears every mark. Key 0 starts on the upper line, or on the lower
    // line when there is no upper one.
    model_.ClearMarks();
    model_.Reset();
    const OkLine* upper = model_.CurrentUpperLine();
    SetZeroKeyLine(upper ? upper : model_.CurrentLowerLine());
    return {.Draw = true, .Unsung = true};
}

void TTaloOkTiming::PassTitleLine(int32_t time) {
    const OkLine* upper = model_.CurrentUpperLine();
    // A title line takes a single mark at the first key and is passed, so the key itself lands on
    // a lyric line.
    if (upper && upper->Kind == okTitleLine) {
        model_.AddMark(upper, time);
        model_.NextLine(okUpperLine);
    }
}

void TTaloOkTiming::MarkDots(int action, int32_t time) {
    if (OkLine* upper = model_.CurrentUpperLine()) {
        upper->Pos = static_cast<int16_t>(action);
        model_.MarkStart(upper, time);
    }
    if (OkLine* lower = model_.CurrentLowerLine()) {
        // The dot goes to the upper line when there is one.
        const OkLine* upper = model_.CurrentUpperLine();
        lower->Pos = static_cast<int16_t>(upper && upper->Pos < 0 ? 0 : action);
        model_.MarkStart(lower, time);
    }
}

void TTaloOkTiming::EndDots(int32_t time) {
    for (OkLine* line : {model_.CurrentUpperLine(), model_.CurrentLowerLine()}) {
        if (!line) continue;
        // A countdown still open when its key comes up is stored as -9 before the end mark.
        if (line->Pos < 0) line->Pos = -9;
        model_.AddMark(line, time);
    }
}

// Key 0 stays on its line until that line is finished, then goes to the row that comes next.
void TTaloOkTiming::ChooseZeroKeyLine() {
    const OkLine* zero = ZeroKeyLine();
    if (!zero) return;
    OkLine* upper = model_.CurrentUpperLine();
    OkLine* lower = model_.CurrentLowerLine();
    const bool lowerTrack = zero->Kind == okLowerLine;
    const OkLine* own = lowerTrack ? lower : upper;
    const OkLine* other = lowerTrack ? upper : lower;
    // Key 0 stays while its own row still shows that line.
    if (own && own->Index == zero->Index) return;
    // If key 0's row is empty it moves to the other row. After a title line it moves to the upper
    // row. Otherwise it moves to the other row when there is one.
    if (!own)
        SetZeroKeyLine(other);
    else if (zero->Kind == okTitleLine)
        SetZeroKeyLine(upper);
    else
        SetZeroKeyLine(other ? other : own);
}

TTaloOkTiming::TPaint TTaloOkTiming::KeyDown(int key, bool autoRepeat) {
    if (autoRepeat) return {};
    const int action = KeyToAction(key);
    bool& pressed = PressedFlag(action);
    // A second press of a key that is already down makes no mark.
    if (pressed) return {};
    pressed = true;

    const int32_t time = currentTime_();
    // The title line is passed before every action, dot keys included.
    PassTitleLine(time);
    if (IsDot(action)) {
        MarkDots(action, time);
        return {.Draw = true};
    }
    // Any key other than a dot ends both rows' countdowns before its mark.
    ClearCountdown(model_.CurrentUpperLine());
    ClearCountdown(model_.CurrentLowerLine());
    switch (action) {
    case ActionUpper:
        model_.MarkStart(model_.CurrentUpperLine(), time);
        return {.Draw = true, .UpperLead = KeyDownLead};
    case ActionLower:
        model_.MarkStart(model_.CurrentLowerLine(), time);
        return {.Draw = true, .LowerLead = KeyDownLead};
    case ActionBoth:
        model_.MarkStart(model_.CurrentUpperLine(), time);
        model_.MarkStart(model_.CurrentLowerLine(), time);
        return {.Draw = true, .UpperLead = KeyDownLead, .LowerLead = KeyDownLead};
    case ActionZeroKey: {
        ChooseZeroKeyLine();
        const OkLine* zero = ZeroKeyLine();
        // If key 0 has no line, nothing is marked or drawn.
        if (!zero) return {};
        model_.MarkStart(zero, time);
        const bool lower = zero->Kind == okLowerLine;
        return {.Draw = true,
                .UpperLead = lower ? 0 : KeyDownLead,
                .LowerLead = lower ? KeyDownLead : 0};
    }
    default:
        return {.Draw = true};
    }
}

TTaloOkTiming::TPaint TTaloOkTiming::KeyUp(int key, bool autoRepeat) {
    if (autoRepeat) return {};
    return Release(key, currentTime_());
}

TTaloOkTiming::TPaint TTaloOkTiming::Release(int key, int32_t time) {
    const int action = KeyToAction(key);
    bool& pressed = PressedFlag(action);
    // A release with no matching press makes no mark, as after Start cleared the flags.
    if (!pressed) return {};
    pressed = false;

    switch (action) {
    case ActionUpper:
        model_.Advance(model_.CurrentUpperLine(), time);
        break;
    case ActionLower:
        model_.Advance(model_.CurrentLowerLine(), time);
        break;
    case ActionBoth:
        for (OkLine* line : {model_.CurrentUpperLine(), model_.CurrentLowerLine()}) {
            ClearCountdown(line);
            model_.Advance(line, time);
        }
        break;
    case ActionZeroKey:
        model_.Advance(ZeroKeyLine(), time);
        break;
    // Any key that is not a row key, including a dot key, ends the dots on both rows.
    default: // the dots and any other key
        EndDots(time);
        break;
    }
    return {.Draw = true};
}

TTaloOkTiming::TPaint TTaloOkTiming::FlushRelease() {
    if (!HoldsRelease()) return {};
    // held_ is cleared before the release counts, so HoldsRelease is false afterwards. The mark
    // takes the position saved when the key came up, not the position now.
    const THeldRelease held = held_;
    held_ = {};
    return Release(held.Key, held.Position);
}

TTaloOkTiming::TPaint TTaloOkTiming::KeyReleased(int key, uint64_t eventTime, bool autoRepeat) {
    if (autoRepeat) return {};
    // A release held back earlier counts first, at its own position.
    const TPaint before = FlushRelease();
    const int32_t position = currentTime_();
    // A release without an event time counts at once. One with an event time is held, with the
    // player's position saved now.
    if (eventTime == 0) return Merged(before, Release(key, position));
    held_ = {key, eventTime, position};
    return before;
}

TTaloOkTiming::TPaint TTaloOkTiming::KeyPressed(int key, uint64_t eventTime, bool autoRepeat) {
    if (autoRepeat) return {};
    // A press of the same key within 20 ms drops both events. For example, a release at 1000 and a
    // press at 1012 are 12 apart, so the key stays down. The >= test keeps the unsigned difference
    // from wrapping.
    if (HoldsRelease() && held_.Key == key && eventTime != 0 && eventTime >= held_.EventTime &&
        eventTime - held_.EventTime <= RepeatWindow) {
        held_ = {}; // the key never came up
        return {};
    }
    const TPaint before = FlushRelease();
    return Merged(before, KeyDown(key));
}

void TTaloOkTiming::Paint(const TPaint& paint, TOkCanvas& canvas, int width, int height) {
    if (!paint.Draw) return;
    OkLine* upper = model_.CurrentUpperLine();
    OkLine* lower = model_.CurrentLowerLine();
    // When unsung, the upper line is drawn at width 0. The lower line is drawn only when the upper
    // row is a lyric line and not a title.
    if (paint.Unsung) {
        model_.DrawLine(upper, canvas, width, height, 0);
        if (upper && upper->Kind == okUpperLine) model_.DrawLine(lower, canvas, width, height, 0);
        return;
    }
    // The sung width plus the lead. For example, 40 pixels sung with the key down draw to 45.
    model_.DrawLine(upper, canvas, width, height,
                    model_.SungWidth(upper, canvas, height) + paint.UpperLead);
    model_.DrawLine(lower, canvas, width, height,
                    model_.SungWidth(lower, canvas, height) + paint.LowerLead);
}
