// What the player asks of the program it plays; the timeline implements it.
#pragma once

#include <vector>

class TTaloIBaseAnimate;

class ITaloPlayProgram {
public:
    virtual ~ITaloPlayProgram() = default;
    // The items of all tracks ordered by start time; owned by the program.
    virtual std::vector<TTaloIBaseAnimate*> MergeByStart() const = 0;
    virtual int GetRangeStart() const = 0;
    virtual int GetRangeEnd() const = 0;
    virtual int GetCursorTime() const = 0;
    virtual void SetCursorTime(int ms) = 0;
};
