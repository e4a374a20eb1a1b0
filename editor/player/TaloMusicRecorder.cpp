#include "TaloMusicRecorder.h"

#include "HelpConventions.h"

#include <algorithm>
#include <vector>

namespace {

// The level bytes of the clips handed over in the making run, kept for the library until the
// run has ended. The editor's thread only.
std::vector<std::shared_ptr<TTrackLevels>> handedLevels;

uint8_t Clamped(uint32_t level) {
    return uint8_t(std::min<uint32_t>(level, 255));
}

} // namespace

void ReleaseHandedLevels() {
    handedLevels.clear();
}

TTaloMusicRecorder::TTaloMusicRecorder(const std::string& file, uint32_t rightLevel,
                                       uint32_t leftLevel, bool trackB, int32_t clipOut,
                                       int32_t clipIn, int32_t playTime, int32_t fileStart,
                                       TMusicTrackCalls calls)
    : FileName(file), TrackLength(clipOut - clipIn), StopPosition(clipOut), PlayTime(playTime),
      LeftLevel(Clamped(leftLevel)), RightLevel(Clamped(rightLevel)), TrackB(trackB),
      fileStart_(fileStart), levels_(std::make_shared<TTrackLevels>()) {
    handedLevels.push_back(levels_);
    TaloHelp::StoreCaller(&(*levels_)[0], LeftLevel);
    TaloHelp::StoreCaller(&(*levels_)[1], RightLevel);
    // The library takes the clip's end as a position in the file, so the clip plays from its
    // in point (or wherever the run reached it) exactly to its out point.
    const auto hand = TrackB ? calls.SetB : calls.SetA;
    Accepted = hand && hand(FileName.c_str(), &StopPosition, &fileStart_, &PlayTime, &(*levels_)[0],
                            &(*levels_)[1]) != 0;
}

void TTaloMusicRecorder::SetLeftVolume(uint32_t level) {
    LeftLevel = Clamped(level);
    TaloHelp::StoreCaller(&(*levels_)[0], LeftLevel);
}

void TTaloMusicRecorder::SetRightVolume(uint32_t level) {
    RightLevel = Clamped(level);
    TaloHelp::StoreCaller(&(*levels_)[1], RightLevel);
}
