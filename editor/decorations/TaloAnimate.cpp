/*
 * Implements the shared decoration helpers and the base clock. The constructor takes the duration
 * and count only after the device has left its scene. Reset pins start, current and previous time
 * to one value. Update turns the gap since the previous frame into a step factor measured in
 * StepMs.
 */
#include "TaloAnimate.h"

#include "Clock.h"
#include "kvDx8.h"

#include <algorithm>

namespace TaloAnimate {

bool WaitDeviceScene(TkvDx8* dx8, bool inScene) {
    if (!dx8) return false;
    // When the flag already matches, this returns true without yielding; otherwise it yields at
    // most SceneWaitPolls times.
    for (int polls = 0; dx8->InScene != inScene; ++polls) {
        if (polls >= SceneWaitPolls) return false;
        talo::Sleep(0);
    }
    return true;
}

int CountLines(const std::string& text) {
    int lines = 0;
    // A trailing line without CR LF is not counted: "a\r\nb" gives 1.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

std::string MakeNameList(const std::string& base, const std::string& extension, int count) {
    std::string list;
    if (base.empty()) return list;
    // A count of 0 or less gives "". For example, base "f", extension ".bmp" and count 2 give
    // "f1.bmp\r\nf2.bmp\r\n".
    for (int i = 1; i <= count; ++i)
        list += base + std::to_string(i) + extension + "\r\n";
    return list;
}

namespace {

void BlendNormals(TTaloVertex* vertices, int count, float own, float shared) {
    // The sums are complete before any normal is written, so every vertex blends with the original
    // sum.
    float sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < count; ++i) {
        sx += vertices[i].nx;
        sy += vertices[i].ny;
        sz += vertices[i].nz;
    }
    for (int i = 0; i < count; ++i) {
        vertices[i].nx = own * vertices[i].nx + shared * sx;
        vertices[i].ny = own * vertices[i].ny + shared * sy;
        vertices[i].nz = own * vertices[i].nz + shared * sz;
    }
}

} // namespace

void BlendNormals3(TTaloVertex* vertices) {
    BlendNormals(vertices, 3, 0.3f, 1.8f);
}

void BlendNormals4(TTaloVertex* vertices) {
    BlendNormals(vertices, 4, 0.05f, 0.237f);
}

int LimitCount(int count) {
    return std::clamp(count, 0, MaxCount);
}

// ---- TTaloBaseAnimate ----

TTaloBaseAnimate::TTaloBaseAnimate(TkvDx8* dx8, uint32_t duration, int count) : Dx8(dx8) {
    // When the wait fails, Duration stays 0 and Ready stays false.
    if (!dx8 || !WaitDeviceScene(dx8, false)) return;
    Duration = duration;
    Count = LimitCount(count);
    Ready = Reset(0);
}

bool TTaloBaseAnimate::Reset(uint32_t time) {
    if (time > Duration) return false;
    StartTime = CurrentTime = PreviousTime = time;
    StepFactor = 0;
    return true;
}

bool TTaloBaseAnimate::Update(uint32_t time) {
    if (time > Duration) return false;
    CurrentTime = time;
    // From previous time 100 to time 150 gives 50 / 25 = 2. An earlier time is checked first
    // because the unsigned subtraction would wrap.
    StepFactor = time >= PreviousTime ? float(time - PreviousTime) / StepMs : 0.0f;
    PreviousTime = time;
    return true;
}

} // namespace TaloAnimate
