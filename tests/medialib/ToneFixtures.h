// Sound for the music tests: WAV files of tones made on the spot, the sound of a file decoded
// to 16-bit stereo at 44100 Hz, and the strength of one tone in a stretch of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// One piece of a tone file: `ms` milliseconds of a sine of `hertz` (0: silence).
struct TTone {
    double Hertz;
    int Ms;
};
// A 16-bit PCM WAV file of the pieces one after the other, at `amplitude` (of 32767).
void WriteToneWav(const std::string& path, const std::vector<TTone>& pieces, int rate = 44100,
                  int channels = 2, double amplitude = 0.5);

// Raw 16-bit little-endian stereo PCM at 44100 Hz: `frames` sample frames of a sine of `hertz`
// at `amplitude` (of 32767), as SDL's disk driver reads a microphone from a file.
std::string RawToneBytes(double hertz, int frames, int amplitude = 16000);

// The sound of `path` as interleaved stereo frames at 44100 Hz; empty when it has none.
std::vector<int16_t> DecodeSound(const std::string& path);

// Amplitude (0 to 1 of full scale) of a sine of `hertz` in the left channel of the frames
// [fromMs, fromMs + lengthMs).
double ToneLevel(const std::vector<int16_t>& stereo, double hertz, int fromMs, int lengthMs);
// Largest absolute left sample (0 to 1) in the same stretch.
double PeakLevel(const std::vector<int16_t>& stereo, int fromMs, int lengthMs);
// Root mean square of the left samples (0 to 1) in the same stretch; -1 past the sound's end.
double RmsLevel(const std::vector<int16_t>& stereo, int fromMs, int lengthMs);

} // namespace fixtures
