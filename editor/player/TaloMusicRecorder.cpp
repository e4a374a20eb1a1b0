#include "TaloMusicRecorder.h"

#include "HelpConventions.h"

#include <algorithm>
#include <atomic>

uint8_t LevelBytesA[2] = {0, 0};
uint8_t LevelBytesB[2] = {0, 0};

namespace {

// The latest hand-over on track A and on track B.
std::atomic<uint64_t> handOvers[2];

uint8_t Clamped(uint32_t level) {
    return uint8_t(std::min<uint32_t>(level, 255));
}

} // namespace

TTaloMusicRecorder::TTaloMusicRecorder(const std::string& file, uint32_t rightLevel,
                                       uint32_t leftLevel, bool trackB, int32_t clipOut,
                                       int32_t clipIn, int32_t playTime, int32_t fileStart,
                                       TMusicTrackCalls calls)
    : FileName(file), TrackLength(clipOut - clipIn), StopPosition(clipOut), PlayTime(playTime),
      LeftLevel(Clamped(leftLevel)), RightLevel(Clamped(rightLevel)), TrackB(trackB),
      fileStart_(fileStart) {
    handOver_ = ++handOvers[TrackB ? 1 : 0];
    TaloHelp::StoreCaller(&LevelBytes()[0], LeftLevel);
    TaloHelp::StoreCaller(&LevelBytes()[1], RightLevel);
    // The library takes the clip's end as a position in the file, so the clip plays from its
    // in point (or wherever the run reached it) exactly to its out point.
    const auto hand = TrackB ? calls.SetB : calls.SetA;
    Accepted = hand && hand(FileName.c_str(), &StopPosition, &fileStart_, &PlayTime,
                            &LevelBytes()[0], &LevelBytes()[1]) != 0;
}

bool TTaloMusicRecorder::OwnsTrack() const {
    return handOvers[TrackB ? 1 : 0].load() == handOver_;
}

void TTaloMusicRecorder::SetLeftVolume(uint32_t level) {
    LeftLevel = Clamped(level);
    if (OwnsTrack()) TaloHelp::StoreCaller(&LevelBytes()[0], LeftLevel);
}

void TTaloMusicRecorder::SetRightVolume(uint32_t level) {
    RightLevel = Clamped(level);
    if (OwnsTrack()) TaloHelp::StoreCaller(&LevelBytes()[1], RightLevel);
}
