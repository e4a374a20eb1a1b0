// Media files for tests, made on the spot: WAV files written byte by byte, clips encoded with
// FFmpeg, and the sector wrapping of a VCD ".dat" file. All of them last a fraction of a second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

namespace fixtures {

// A 16-bit PCM WAV file of `samples`, interleaved `channels` to a frame; `formatTag` other
// than 1 names a sound format no decoder knows.
void WritePcmWav(const std::string& path, const std::vector<int16_t>& samples, int rate,
                 int channels, uint16_t formatTag = 1);
// A silent 16-bit PCM WAV file of `frames` sample frames; `formatTag` other than 1 names a
// sound format no decoder knows.
void WriteWav(const std::string& path, int frames, int rate = 44100, int channels = 2,
              uint16_t formatTag = 1);

struct TClipSpec {
    const char* Muxer;                  // "mpeg", "vcd", "mp3", ...
    const char* VideoEncoder = nullptr; // e.g. "mpeg1video"; none for sound only
    int VideoFrames = 10;               // at 25 frames a second, 352 x 288
    const char* AudioEncoder = nullptr; // e.g. "mp2", "libmp3lame"; none for pictures only
    double AudioSeconds = 0.4;
    int AudioRate = 44100;
    int AudioChannels = 2;
    double ToneHertz = 0;          // a sine at half of full scale; 0: silence
    int PacketSize = 0;            // the multiplexer's packet size; 0: its own
    AVRational SampleAspect{0, 1}; // the pictures' declared pixel shape; 0: none
};
// Encodes a clip of moving grey pictures and silence (or a tone). Result: "" or what went wrong.
std::string WriteClip(const std::string& path, const TClipSpec& spec);
// A clip of `frames` MPEG-1 pictures in `muxer`, with a 440 Hz tone in MPEG audio (layer II) as
// long as the pictures last.
inline TClipSpec MpegClipWithTone(const char* muxer, int frames) {
    return {.Muxer = muxer,
            .VideoEncoder = "mpeg1video",
            .VideoFrames = frames,
            .AudioEncoder = "mp2",
            .AudioSeconds = frames / 25.0,
            .ToneHertz = 440};
}

// A stereo clip of a 440 Hz tone followed by one with `secondChannels` at `secondRate`, joined
// byte by byte as `cat first second` does, as `muxer`/`encoder` ("mp3"/"libmp3lame",
// "mp2"/"mp2") write them; half a second each. Result: "" or what went wrong.
std::string WriteJoinedToneClip(const std::string& path, const char* muxer, const char* encoder,
                                int secondRate, int secondChannels);

// Writes `programStream` into 2352-byte CD sectors behind the RIFF "CDXA" header of a VCD's
// ".dat" file: Form 2 sectors of 2324 bytes of data each, or Form 1 sectors of 2048.
void WrapAsVcdDat(const std::string& programStream, const std::string& datPath, int form = 2);

// A program stream of MPEG audio only, `seconds` long, of one encoded frame of a tone repeated:
// long streams made in a moment.
std::string WriteLongAudioStream(const std::string& path, double seconds, double toneHz = 440);

// The bytes of every packet of the file's first stream of `type`, one after the other.
std::string StreamBytes(const std::string& path, AVMediaType type);
// The file's first stream of `type` copied unchanged into a file of `muxer` ("mpeg1video",
// "mp2", ...). Result: "" or what went wrong.
std::string CopyStream(const std::string& path, AVMediaType type, const char* muxer,
                       const std::string& target);
// The whole file.
std::string FileBytes(const std::string& path);
// The files beside `path` whose names begin with its name (the temporaries of a writer), the
// file itself aside.
std::vector<std::string> FilesNamedAfter(const std::string& path);

} // namespace fixtures
