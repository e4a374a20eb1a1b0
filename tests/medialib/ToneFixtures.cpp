/*
 * Makes test sound and measures it: tones are written as 16-bit WAV files or raw little-endian
 * stereo bytes, a made movie's sound is decoded to interleaved samples, and each measure reads
 * only the left channel, assuming 44100 Hz stereo, in a window given in milliseconds.
 */
#include "ToneFixtures.h"

#include "AudioDecoder.h"
#include "MediaFixtures.h"

#include <cmath>

namespace fixtures {

void WriteToneWav(const std::string& path, const std::vector<TTone>& pieces, int rate, int channels,
                  double amplitude) {
    std::vector<int16_t> samples;
    for (const TTone& piece : pieces) {
        // At 44100 Hz, a 300 ms piece gives 13230 frames; a Hertz of 0 writes silence.
        const int64_t frames = int64_t(piece.Ms) * rate / 1000;
        const size_t first = samples.size() / channels;
        for (int64_t i = 0; i < frames; ++i) {
            // Time runs on from the previous piece's end, so a repeated frequency keeps its phase.
            const double t = double(first + i) / rate;
            const auto value =
                int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * piece.Hertz * t)));
            for (int c = 0; c < channels; ++c)
                samples.push_back(value);
        }
    }
    WritePcmWav(path, samples, rate, channels);
}

std::string RawToneBytes(double hertz, int frames, int amplitude) {
    std::string bytes;
    bytes.reserve(size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        // Both channels get the same value, so each frame takes 4 bytes.
        const auto value = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hertz * i / 44100)));
        for (int channel = 0; channel < 2; ++channel) {
            bytes.push_back(char(value & 0xFF));
            bytes.push_back(char((value >> 8) & 0xFF));
        }
    }
    return bytes;
}

std::vector<int16_t> DecodeSound(const std::string& path) {
    std::vector<int16_t> all, block(4096 * 2);
    auto decoder = TaloHelp::TAudioDecoder::Open(path);
    if (!decoder) return all;
    // Read counts stereo frames, so each frame copies two samples.
    for (int got; (got = decoder->Read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + got * 2);
    return all;
}

double ToneLevel(const std::vector<int16_t>& stereo, double hertz, int fromMs, int lengthMs) {
    const int64_t first = int64_t(fromMs) * 44100 / 1000;
    const int64_t count = int64_t(lengthMs) * 44100 / 1000;
    // Returns -1 when the window starts before 0, runs past the sound or is empty.
    if (first < 0 || (first + count) * 2 > int64_t(stereo.size()) || count <= 0) return -1;
    // Goertzel's filter on the left channel.
    const double w = 2 * M_PI * hertz / 44100, coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double s = stereo[size_t(first + i) * 2] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // Scaled so a sine of amplitude 0.5 at this frequency, filling the window, measures about 0.5;
    // 100 ms gives a count of 4410.
    return 2 * std::sqrt(std::max(0.0, power)) / double(count);
}

double PeakLevel(const std::vector<int16_t>& stereo, int fromMs, int lengthMs) {
    const int64_t first = int64_t(fromMs) * 44100 / 1000;
    const int64_t count = int64_t(lengthMs) * 44100 / 1000;
    double peak = 0;
    // Unlike ToneLevel, a window past the end is cut short instead of refused.
    for (int64_t i = first; i < first + count && size_t(i) * 2 < stereo.size(); ++i)
        peak = std::max(peak, std::abs(stereo[size_t(i) * 2] / 32768.0));
    return peak;
}

double RmsLevel(const std::vector<int16_t>& stereo, int fromMs, int lengthMs) {
    const int64_t first = int64_t(fromMs) * 44100 / 1000;
    const int64_t count = int64_t(lengthMs) * 44100 / 1000;
    if (first < 0 || (first + count) * 2 > int64_t(stereo.size()) || count <= 0) return -1;
    double sum = 0;
    for (int64_t i = first; i < first + count; ++i) {
        const double s = stereo[size_t(i) * 2] / 32768.0;
        sum += s * s;
    }
    // A sine of amplitude a gives about a/√2, so 0.5 measures near 0.35.
    return std::sqrt(sum / double(count));
}

} // namespace fixtures
