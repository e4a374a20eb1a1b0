#include "AudioOutput.h"

#include "Log.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace TaloHelp {
namespace {

// 512 pairs are 11.6 ms: positions read between two callbacks are interpolated within that.
constexpr int kDeviceFrames = 512;

struct TOutput {
    // Opening the device and changing the voices, on the callers' threads; taken again by a
    // player that holds the output off inside a caller's WithOutputLocked.
    std::recursive_mutex mutex;
    SDL_AudioDeviceID device = 0;
    // LockOutput calls not yet undone, and the device the first of them locked.
    int holds = 0;
    SDL_AudioDeviceID heldDevice = 0;
    std::vector<TAudioVoice*> voices; // changed only while the callback is held off
    std::vector<int32_t> mix;
};

// Never destroyed: players freed at program exit still detach from it.
TOutput& Output() {
    static TOutput* output = new TOutput;
    return *output;
}

void Callback(void*, Uint8* stream, int length) {
    TOutput& output = Output();
    const int frames = length / int(2 * sizeof(int16_t));
    output.mix.assign(size_t(frames) * 2, 0);
    const auto now = std::chrono::steady_clock::now();
    for (TAudioVoice* voice : output.voices)
        voice->MixInto(output.mix.data(), frames, now);
    int16_t* samples = reinterpret_cast<int16_t*>(stream);
    for (size_t i = 0; i < output.mix.size(); ++i)
        samples[i] = int16_t(std::clamp(output.mix[i], -32768, 32767));
}

SDL_AudioDeviceID OpenDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceFrames;
    wanted.callback = Callback;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device takes.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

// The device on the sound system SDL starts (the driver the environment names, or the first that
// works), held for as long as the device is open; 0 when none opens.
SDL_AudioDeviceID OpenHeldDevice() {
    if (HoldSoundSystem() != 0) return 0;
    const SDL_AudioDeviceID device = OpenDevice();
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

bool EnsureDevice(TOutput& output) {
    if (output.device != 0) return true;
    output.device = OpenHeldDevice();
    // No sound device here: the silent driver keeps the players' clocks running. It can start
    // only while nothing else (the recorder) holds the sound system.
    if (output.device == 0 && SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        talo::LogLine(std::string("TaloHelp: no sound output (") + SDL_GetError() +
                      "), playing silently");
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        output.device = OpenHeldDevice();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (output.device == 0) return false;
    output.mix.reserve(kDeviceFrames * 2 * 4);
    return true;
}

void CloseDevice(TOutput& output) {
    SDL_CloseAudioDevice(output.device);
    output.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

int HoldSoundSystem() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

bool AttachVoice(TAudioVoice* voice) {
    TOutput& output = Output();
    std::lock_guard lock(output.mutex);
    if (!EnsureDevice(output)) return false;
    SDL_LockAudioDevice(output.device);
    if (std::find(output.voices.begin(), output.voices.end(), voice) == output.voices.end())
        output.voices.push_back(voice);
    SDL_UnlockAudioDevice(output.device);
    SDL_PauseAudioDevice(output.device, 0);
    return true;
}

void DetachVoice(TAudioVoice* voice) {
    TOutput& output = Output();
    std::lock_guard lock(output.mutex);
    if (output.device == 0) return;
    SDL_LockAudioDevice(output.device);
    std::erase(output.voices, voice);
    const bool silent = output.voices.empty();
    SDL_UnlockAudioDevice(output.device);
    // A caller holding the output off (LockOutput) keeps the device until it lets go.
    if (silent && output.holds == 0) CloseDevice(output);
}

// The output's mutex is held until UnlockOutput, so the two locks are always taken in one order:
// the mutex, then the device (SDL's callback holds only the device's).
void LockOutput() {
    TOutput& output = Output();
    output.mutex.lock();
    if (output.holds++ == 0 && output.device != 0) {
        output.heldDevice = output.device;
        SDL_LockAudioDevice(output.heldDevice);
    }
}

void UnlockOutput() {
    TOutput& output = Output();
    if (--output.holds == 0) {
        if (output.heldDevice != 0) SDL_UnlockAudioDevice(output.heldDevice);
        output.heldDevice = 0;
        // The last voice left while the output was held.
        if (output.device != 0 && output.voices.empty()) CloseDevice(output);
    }
    output.mutex.unlock();
}

} // namespace TaloHelp
