// Clips whose every picture shows its own index, so a test can tell which picture it was handed:
// a 4 × 4 grid of cells, one bit each (white 1, blue 0, top left the highest bit), above a
// marker row (white, blue, blue, white) that tells a picture upside down or with red and blue
// swapped. Encoded with FFmpeg at a constant fine quantiser; a fraction of a second to make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct TIndexedClip {
    int Width = 64, Height = 48;
    int Rate = 25; // frames a second: Rate / RateDen
    int Frames = 25;
    int Gop = 12; // pictures from one key picture to the next
    const char* Muxer = "mpeg";
    const char* Encoder = "mpeg1video";
    int RateDen = 1;
    // With an encoder: a stereo sound at 44100 Hz as long as the pictures, silent but for a click
    // (2 ms of a 3 kHz tone at full level) at each of Clicks, ms after the first picture's start.
    const char* SoundEncoder = nullptr;
    std::vector<int> Clicks = {};
};
// Result: "" or what went wrong.
std::string WriteIndexedClip(const std::string& path, const TIndexedClip& spec);

// A clip whose pictures before `firstBlue` are plain red and the others plain blue.
std::string WriteTwoColourClip(const std::string& path, const TIndexedClip& spec, int firstBlue);

// The forms a clip is kept in: a program stream, a bare MPEG-1 video stream, a VCD ".DAT".
struct TClipForm {
    const char* Name;
    const char* Muxer;
    bool Dat; // the program stream wrapped in CD sectors
};
inline constexpr TClipForm ClipForms[] = {
    {"clip.mpg", "mpeg", false},
    {"clip.m1v", "mpeg1video", false},
    {"clip.MPV", "mpeg1video", false},
    {"AVSEQ01.DAT", "vcd", true},
};
// 50 pictures of 352 × 288 at 25 a second, 2000 ms, in `form` in `folder` (ending with a
// separator). Result: "" or what went wrong.
std::string WriteFiftyPictures(const std::string& folder, const TClipForm& form);

// The index shown by a picture of packed 24-bit rows (B G R, bottom row first, `stride` bytes a
// row; 0 means width × 3); -1 when the marker row is not where it belongs.
int ReadPictureIndex(const uint8_t* picture, int width, int height, int stride = 0);

// A 16-bit stereo PCM WAV of `ms` milliseconds at 44100 Hz holding a sine of `hz` (0: silence).
void WriteToneWav(const std::string& path, int ms, double hz = 440);

} // namespace fixtures
