// Hands a music file (or the sound of a video) to channel A or B of the open making run: the
// file is decoded on a thread of its own from `fileStart` to the stop position, and its sound
// is mixed in from the place `timelineStart` names on, weighted by the caller's level bytes. It
// replaces the channel's earlier tracks while it plays: one heard then fades out over 100 ms,
// and one still due plays on from its place when the new one has ended.
//
// Positions are milliseconds. The stop position is counted from the start of the file: in,
// the wanted one (null: the whole file); out, the one used (the file's length when that is
// shorter). The sound ends exactly there, so a clip plays from its in point to its out point.
#pragma once

#include "MusicTrack.h"

#include <cstdint>
#include <string>

namespace TaloHelp {

// False outside a making run, and when the file has no sound that decodes. A file with no sound to
// hand over, or with nothing of it to play, takes nothing from the channel: what it holds plays
// on, at its place and its level.
bool SetAudio(TTrackChannel channel, const std::string& file, int32_t* stop, int32_t* fileStart,
              int32_t* timelineStart, uint8_t* leftLevel, uint8_t* rightLevel);

} // namespace TaloHelp
