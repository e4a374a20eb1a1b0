// The sample karaoke song of a fresh program folder: a short lyric of our own (a title, two
// upper and two lower lines, the first two with their singers) timed to a melody made here, as a
// ".Vok" lyric file with its ".WAV" song beside it.
#pragma once

#include <cstdint>
#include <string>

namespace samplesong {

// The file names in the folder given to MakeSampleSong.
inline constexpr const char* LyricFile = "月亮船.Vok";
inline constexpr const char* SoundFile = "月亮船.WAV";

// The song's beat, ms: every lyric character is one note of a beat.
inline constexpr int32_t BeatMs = 500;
// How long a note's key is held while it is timed, ms: the character is wiped over this time.
inline constexpr int32_t HoldMs = 450;
// The first note of lyric line `line` (0 upper, 1 lower, 2 upper, 3 lower), ms.
int32_t LineStart(int line);
// Characters of every lyric line, singer tags left out.
inline constexpr int LineCharacters = 7;
// Length of the song, ms.
inline constexpr int32_t LengthMs = 21000;

} // namespace samplesong

// Writes the lyric file (timed with the timing tool's keys, written by the lyric model) and the
// song into `folder`; existing files are left as they are. False when one could not be written.
bool MakeSampleSong(const std::string& folder);
