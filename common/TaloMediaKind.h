// The one table that sorts every file the editor handles into a media kind by its extension,
// which track of the timeline takes which kind, the line helpers of drag payloads ("\r\n"
// between full paths), and the playing length of music and MPEG files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talo {

// Codes as stored and compared across the editor; no extension maps to 4.
enum TMediaKind : int {
    mkNone = 0,
    mkPicture = 1,  // .BMP .JPG .JPEG .GIF
    mkFrame = 2,    // frame picture with its own mask: .HFM .SFM
    mkMask = 3,     // cut-out mask only: .HO .SO
    mkVideo = 5,    // .MPG .DAT .MPEG .MPV .M1V .AVI
    mkAudio = 6,    // .MP3 .WAV .WAVE .MPA
    mkKaraoke = 7,  // .VOK
    mkExchange = 8, // transition preset .EXC
    mkAnimate = 9,  // decoration preset .ANI .FNI
};

// The kind of a path by the text from its last '.' on, ignoring letter case. The file need not
// exist; a name without extension, or ending in a bare dot, is mkNone.
TMediaKind MediaKindOf(std::string_view path);

// Whether timeline track 1 to 4 (pictures, background music, foreground music, decorations)
// takes a drop whose first file is of `kind`; no other track takes anything.
bool TrackAccepts(int track, TMediaKind kind);

// The text up to its first "\r\n"; the whole text when it holds none.
std::string FirstLine(std::string_view text);
// Removes the first line and its "\r\n" from `text` and returns it; without a "\r\n" the whole
// text is returned and `text` becomes empty.
std::string PopLine(std::string& text);

// Playing length in milliseconds of a music or MPEG file (.DAT .MPG .MPEG .MP3 .MPA .WAVE .WAV)
// or of the sound file of a lyric file (.VOK); 0 for other files, for files shorter than 513
// bytes and for files the media library cannot measure. Files of any larger size are measured.
int32_t MediaLengthOf(const std::string& path);

// The measurement behind MediaLengthOf: 100-ns units or -1. The media library by default; tests
// install their own (an empty function restores the library).
using TMediaLengthReader = std::function<int64_t(const std::string& path)>;
void SetMediaLengthReader(TMediaLengthReader reader);

} // namespace talo
