// A file player for the extraction tests: each source has a script of its length, whether
// setting and playing it succeed, the positions the player reports while it plays, and whether
// it writes its target when it stops by itself.
#pragma once

#include "TaloExcLibrary.h"

#include <map>
#include <string>
#include <vector>

namespace fakefiler {

struct TScript {
    int64_t LengthMs = 3000; // a negative length: the library cannot read it
    bool Sets = true;
    bool Plays = true;
    std::vector<int> Positions{1000, 2000, 3000};
    bool Writes = true;
};

struct TState {
    std::map<std::string, TScript> Scripts;
    std::vector<std::string> Calls; // "Set <source>", "Play", "Stop", "Clear"
    std::string Target;
    TScript Current;
    size_t Polled = 0; // positions handed out for the current file
    bool Playing = false;
};

TState& State();
// Resets the state and installs the fake as the tool's library; Uninstall restores the library.
void Install();
void Uninstall();

} // namespace fakefiler
