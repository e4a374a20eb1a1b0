// The sample clips and tunes of a fresh program folder: tunes synthesised note by note, clips of
// moving shapes over a tune, encoded with FFmpeg through the media library's movie writer.
#pragma once

#include <string>

// "彩球.mpg" (MPEG-1, 352 × 288) and "方块.avi" (MPEG-4 with MP3 sound), 8 s each, in `folder`.
bool MakeSampleClips(const std::string& folder);
// "小调.Wav" (10 s, PCM) and the 30 s tunes "春晓.Mp3" and "晚风.Mp3" in `folder`.
bool MakeSampleTunes(const std::string& folder);
