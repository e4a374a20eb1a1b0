// The sample clips and tunes of a fresh program folder: tunes synthesised note by note, clips of
// moving shapes over a tune, encoded with FFmpeg through the media library's movie writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "彩球.mpg" (MPEG-1, 352 × 288) and "方块.avi" (MPEG-4 with MP3 sound), 8 s each, in `folder`.
bool MakeSampleClips(const std::string& folder);
// "小调.Wav" (10 s, PCM) and the 30 s tunes "春晓.Mp3" and "晚风.Mp3" in `folder`.
bool MakeSampleTunes(const std::string& folder);

// ---- The tune maker, for samples that build on it ----

// Notes of one beat each over a soft fifth; a note of 0 Hz is a rest (the fifth plays on).
struct TSampleMelody {
    std::vector<double> Notes; // hertz, one a beat, repeated to the end
    double BeatsPerSecond = 2;
    double Root = 130.8, Fifth = 196.0; // the pad
};
// The melody as 16-bit stereo frames at 44100 Hz, `seconds` long, faded in and out.
std::vector<int16_t> SampleTune(const TSampleMelody& melody, double seconds);
// A PCM WAV file of such frames; false (with a line on stderr) when it could not be written.
bool WriteSampleWav(const std::string& path, const std::vector<int16_t>& samples);
