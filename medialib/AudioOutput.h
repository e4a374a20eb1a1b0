// The one sound output of the library: an SDL device at 44100 Hz, 16-bit stereo, open while a voice
// is attached, whose callback mixes every voice attached to it (the two preview players and the
// blocking music player). One device because a system may offer only one (SDL's dummy driver
// refuses a second), and so that players started together stay together. The sound system is
// held, as SDL counts its users, only while the device is open, so the recorder and the output
// never shut each other's devices, and a later start reads the driver afresh.
#pragma once

#include <chrono>
#include <cstdint>

namespace TaloHelp {

// Something that sounds: called on SDL's audio thread with the output's lock held.
class TAudioVoice {
public:
    virtual ~TAudioVoice() = default;
    // Adds `frames` stereo sample pairs to `mix`; `now` is when this block starts to be taken.
    virtual void MixInto(int32_t* mix, int frames, std::chrono::steady_clock::time_point now) = 0;
};

// Starts SDL's sound system for one more user (SDL_InitSubSystem's result), keeping SDL's own
// SIGINT and SIGTERM handlers out: they would only post a quit event nobody reads, so the programs
// handle the signals themselves.
int HoldSoundSystem();

// Attaches a voice, opening the device when it is the first; false when no device can be
// opened (without a sound device, SDL's silent driver is used so that time still runs).
bool AttachVoice(TAudioVoice* voice);
// Detaches a voice; once this returns the callback no longer calls it. The last one closes the
// device.
void DetachVoice(TAudioVoice* voice);
// Holds the callback off, so a voice can change what it plays at one instant. May be nested.
void LockOutput();
void UnlockOutput();
template <class Body> void WithOutputLocked(Body body) {
    LockOutput();
    body();
    UnlockOutput();
}

} // namespace TaloHelp
