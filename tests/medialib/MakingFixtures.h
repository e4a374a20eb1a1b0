// What the making tests share: synthetic frames whose content encodes their number, a producer
// that follows the editor's side of the frame hand-off, and a probe that reads a made movie
// back with libavformat and decodes every picture.
#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// Frame `index` as the editor hands it over: bottom-up B G R rows of width × 3 bytes. A red
// band at the top, a blue band at the bottom, and eight black or white blocks across the middle
// spelling the index in binary (highest bit on the left).
void PaintFrame(uint8_t* rows, int width, int height, int index);
// The same frame upright, for comparison with a decoded picture.
QImage FrameImage(int width, int height, int index);
// The index spelled by a decoded picture's blocks.
int ReadFrameIndex(const QImage& picture);
// Mean difference of all colour channels, 0 to 255.
double MeanDifference(const QImage& a, const QImage& b);

// The caller's memory of one making run, as the editor's frame recorder holds it.
struct TMakingMemory {
    int32_t Produced = 0;
    int32_t Consumed = 0;
    char* FramePointer = nullptr;
    int64_t AudioPosition = 0;
    int64_t StopLimit = 0;
    std::vector<uint8_t> Buffer;

    TMakingMemory(int width, int height, int64_t stopLimit);
};

// Paints frame `index` into bottom-up B G R rows.
using TFramePainter = std::function<void(uint8_t* rows, int index)>;
// Produces frames `first` .. `first + count - 1` as the editor does: waits until the library
// has taken the previous frame, paints the frame, then counts it. False when the library ended
// the run (-1) or took nothing for a few seconds.
bool ProducePainted(TMakingMemory& memory, int first, int count, const TFramePainter& paint);
// The same with the numbered frames of PaintFrame.
bool ProduceFrames(TMakingMemory& memory, int width, int height, int first, int count);
// Waits until the library has taken every frame produced; false as above.
bool WaitUntilTaken(TMakingMemory& memory);
// Waits until the library has made the sound up to the stop limit: its next sample would end
// past it, so the sound holds there until the limit moves. What the caller changes now (a
// track handed over, a level) reaches the sound at the limit, however far the sound lagged
// behind the pictures. False when the sound did not get there in a generous time.
bool WaitForSoundAtStopLimit(int64_t* audioPosition, int64_t* stopLimit);
// Ends the run on the editor's side: both counters -1.
void MarkEnd(TMakingMemory& memory);

struct TMovieProbe {
    std::string Error; // "" when the file could be read
    std::string VideoCodec, AudioCodec;
    int Width = 0, Height = 0;
    int RateNum = 0, RateDen = 0;
    uint32_t VideoTag = 0;
    // The pixels' shape: as the file's header declares it (AVI: its aspect header) and as a
    // player takes it (the header, else the video stream's own); 0/1 when not told.
    int HeaderSarNum = 0, HeaderSarDen = 1;
    int SarNum = 0, SarDen = 1;
    int SampleRate = 0, Channels = 0;
    int64_t AudioBitRate = 0;
    double DurationSeconds = 0;
    double VideoSeconds = 0, AudioSeconds = 0; // end of the last packet of each stream
    std::vector<QImage> Pictures;              // decoded, in display order
    std::vector<int> KeyFrames; // stored order: the first picture of each group of pictures
    bool HasBFrames = false;
    int64_t FileSize = 0;
};
TMovieProbe ProbeMovie(const std::string& path);

// What a decoded picture stores at one point: its Y, U and V samples, and the colour they stand
// for (BT.601, video range or full range as the picture declares), computed exactly.
struct TStoredColour {
    int Y = 0, U = 0, V = 0;
    double R = 0, G = 0, B = 0;
};
struct TStoredColours {
    std::string Error; // "" when the file's pictures are 8-bit planar YUV and could be read
    bool FullRange = false;
    std::vector<std::vector<TStoredColour>> Pictures; // per picture, one per point
};
// The stored colours at `points` (x, y from the top left) of every picture of the movie.
TStoredColours ReadStoredColours(const std::string& path, const std::vector<QPoint>& points);

// A picture of four quarters: white, black, mid grey and a colour (top left, top right, bottom
// left, bottom right).
struct TRgb {
    int R, G, B;
};
inline constexpr TRgb kQuarterColours[4] = {
    {255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {200, 100, 50}};
// Paints the quarters into bottom-up B G R rows of width × 3 bytes.
void PaintQuarters(uint8_t* rows, int width, int height);
// The middle of each quarter, far from the edges between them, in the order above.
std::vector<QPoint> QuarterMiddles(int width, int height);
// Reads the quarters of every picture of a movie back and checks that full white and black kept
// their range's values to the step (video range: Y 235 and 16; full range, as JPEG stores it:
// 255 and 0), the greys U and V 128, and every colour is within one step of what was painted.
// Returns what was read.
TStoredColours ExpectQuartersKeepTheirValues(const std::string& path, int width, int height,
                                             size_t pictures);

// Where a made movie flashes and clicks, in seconds on the clock a player goes by (the time
// stamps of the decoded pictures and sound, both streams on one clock): a flash begins with a
// picture that is mostly white after one that is not, a click with the first loud sample
// after at least a tenth of a second of quiet.
struct TFlashesAndClicks {
    std::string Error;       // "" when the file could be read
    double FirstPicture = 0; // when the first picture is shown
    std::vector<double> Flashes, Clicks;
};
TFlashesAndClicks ReadFlashesAndClicks(const std::string& path);

// The stored brightness of every picture of a movie: its Y samples as they are (8-bit planar
// YUV only), with no conversion to colour in between. Empty when the pictures cannot be read.
std::vector<QImage> ReadLumaPlanes(const std::string& path);

// Saves `picture` as PNG in the temporary folder when the running test has failed.
void SavePictureOnFailure(const QImage& picture, const std::string& name);

} // namespace fixtures
