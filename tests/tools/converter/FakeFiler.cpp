/*
 * Stands in for the tool's media library with functions that answer from per-source scripts kept
 * in one shared state, recording each call in Calls. SetFiler loads the source's script into
 * Current, and PlayFiler starts playing only when the script plays. Each GetFilerPos call hands
 * out the next scripted position. Once every position has been handed out, the next
 * GetFilerPlayying call ends the play and writes the target. Install must run before the tool
 * touches the library; it also clears what an earlier test left behind.
 */
#include "FakeFiler.h"

#include <filesystem>
#include <fstream>

namespace fakefiler {
namespace {

// Lengths go out in units of 10000 per millisecond, so the default 3000 ms script reports
// 30,000,000.
constexpr int64_t UnitsPerMs = 10000;

// The player's end by itself: the whole sound goes into the target, when its folder exists.
void Finish(TState& s) {
    s.Playing = false;
    if (s.Current.Writes &&
        std::filesystem::is_directory(std::filesystem::path(s.Target).parent_path()))
        std::ofstream(s.Target, std::ios::binary) << "sound";
}

int64_t GetMediaLength(const char* file) {
    const auto it = State().Scripts.find(file);
    // An unscripted source, or a script with a negative length, gives -1.
    if (it == State().Scripts.end() || it->second.LengthMs < 0) return -1;
    return it->second.LengthMs * UnitsPerMs;
}

TaloBool SetFiler(const char* source, const char* target) {
    TState& s = State();
    s.Calls.push_back(std::string("Set ") + source);
    // operator[] gives an unscripted source a default script, so it sets, plays and writes like
    // any other.
    s.Current = s.Scripts[source];
    s.Target = target;
    s.Polled = 0;
    s.Playing = false;
    return s.Current.Sets;
}

TaloBool ClearFiler() {
    State().Calls.push_back("Clear");
    return 1;
}

TaloBool PlayFiler() {
    TState& s = State();
    s.Calls.push_back("Play");
    s.Playing = s.Current.Plays;
    return s.Current.Plays;
}

TaloBool StopFiler() {
    TState& s = State();
    s.Calls.push_back("Stop");
    s.Playing = false; // stopped early: nothing written
    return 1;
}

TaloBool GetFilerPlayying() {
    TState& s = State();
    // Playing ends only after the last position was handed out, so a script of N positions plays
    // for N position polls.
    if (s.Playing && s.Polled >= s.Current.Positions.size()) Finish(s);
    return s.Playing;
}

int32_t GetFilerPos() {
    TState& s = State();
    // Once the positions run out, the last one keeps being reported, or 0 for an empty script, and
    // nothing more is counted in Polled.
    if (s.Polled >= s.Current.Positions.size())
        return s.Current.Positions.empty() ? 0 : s.Current.Positions.back();
    return s.Current.Positions[s.Polled++];
}

const TTaloExcLibrary kFake{GetMediaLength, SetFiler,         ClearFiler, PlayFiler,
                            StopFiler,      GetFilerPlayying, GetFilerPos};

} // namespace

TState& State() {
    static TState state;
    return state;
}

void Install() {
    State() = {};
    SetExcLibrary(&kFake);
}

void Uninstall() {
    SetExcLibrary(nullptr);
}

} // namespace fakefiler
