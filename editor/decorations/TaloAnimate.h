// The root of every decoration: the clock that knows a decoration's duration and turns each
// frame's time into a step factor, and the small routines the decorations share (waiting for
// the device's scene, name lists, vertex records, normal blending).
#pragma once

#include "kvD3D8.h"

#include <cstdint>
#include <string>

class TkvDx8;

namespace TaloAnimate {

// At most this many particles (and percent of drop chance for the ripple).
constexpr int MaxCount = 1000;
// Polls of the device's scene flag before a decoration gives up.
constexpr int SceneWaitPolls = 1000;
// Milliseconds of one step: a step factor of 1 is one frame of a 40-frames-a-second clock.
constexpr float StepMs = 25;

// The particle and shape vertex (format 0x012): position and normal, 24 bytes.
struct TTaloVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
};
static_assert(sizeof(TTaloVertex) == 24);

// The sprite vertex (format 0x112): position, normal and one texture coordinate, 32 bytes.
struct TTaloTexVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(TTaloTexVertex) == 32);

inline TTaloVertex MakeVertex(float x, float y, float z, float nx, float ny, float nz) {
    return {x, y, z, nx, ny, nz};
}
inline TTaloTexVertex MakeTexVertex(float x, float y, float z, float nx, float ny, float nz,
                                    float u, float v) {
    return {x, y, z, nx, ny, nz, u, v};
}
inline D3DVECTOR MakeVector(float x, float y, float z) {
    return {x, y, z};
}

// Waits until the device holder's scene flag equals `inScene`, yielding between at most
// SceneWaitPolls looks; false without a holder or when the flag never matched.
bool WaitDeviceScene(TkvDx8* dx8, bool inScene);
// The number of CR LF pairs in `text`.
int CountLines(const std::string& text);
// base + "1" + extension + CR LF, then the same with 2, ... up to `count`; "" for an empty base.
std::string MakeNameList(const std::string& base, const std::string& extension, int count);
// Blend the normals of one polygon towards their sum, without normalising: three vertices
// (each component 0.3 x itself + 1.8 x the sum) and four (0.05 x itself + 0.237 x the sum).
void BlendNormals3(TTaloVertex* vertices);
void BlendNormals4(TTaloVertex* vertices);
// `count` held to 0..MaxCount.
int LimitCount(int count);

// The clock of a decoration. Times are milliseconds since the decoration's start.
class TTaloBaseAnimate {
public:
    // Refers to the holder; when the device is found outside a scene, takes the duration and
    // the count (held to 0..MaxCount) and resets the clock to 0. A device that stays in a
    // scene leaves the duration 0, so the decoration has ended after its first frame.
    TTaloBaseAnimate(TkvDx8* dx8, uint32_t duration, int count);
    virtual ~TTaloBaseAnimate() = default;
    TTaloBaseAnimate(const TTaloBaseAnimate&) = delete;
    TTaloBaseAnimate& operator=(const TTaloBaseAnimate&) = delete;

    // Called once a frame (inside the scene) with the time since the start; false once the
    // time is past the duration, and then nothing changes. A time earlier than the previous
    // one steps by 0.
    virtual bool Update(uint32_t time);
    // False when `time` is past the duration; otherwise start, current and previous time
    // become `time` and the step factor 0.
    bool Reset(uint32_t time);

    bool Ready = false;
    uint32_t Duration = 0;
    uint32_t CurrentTime = 0, StartTime = 0, PreviousTime = 0;
    float StepFactor = 0;
    int Count = 0;
    TkvDx8* Dx8 = nullptr; // not owned
};

} // namespace TaloAnimate
