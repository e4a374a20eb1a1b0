#include "SetAudio.h"

#include "AudioDecoder.h"
#include "BufMake.h"
#include "Log.h"

#include <algorithm>
#include <limits>

namespace TaloHelp {
namespace {

// Sample frames at 44100 a second in `ms` milliseconds.
int64_t FramesOf(int64_t ms) {
    return ms * kAudioRate / 1000;
}

// The decoder's sound in blocks, cut off at the track's stop.
class TDecodedBlocks : public TTrackBlocks {
public:
    TDecodedBlocks(std::unique_ptr<TAudioDecoder> decoder, int64_t frames)
        : decoder_(std::move(decoder)), left_(frames) {}
    bool NextBlock(std::vector<int16_t>& block) override {
        if (left_ <= 0) return false;
        block.resize(size_t(kTrackBlockFrames) * kAudioChannels);
        const int want = int(std::min<int64_t>(left_, kTrackBlockFrames));
        const int got = decoder_->Read(block.data(), want);
        block.resize(size_t(std::max(got, 0)) * kAudioChannels);
        left_ = got < want ? 0 : left_ - got;
        return got > 0;
    }

private:
    std::unique_ptr<TAudioDecoder> decoder_;
    int64_t left_; // frames still to come before the stop
};

// Moves a fresh decoder to `startMs`; where the file cannot seek, reads up to it.
void MoveTo(TAudioDecoder& decoder, int64_t startMs) {
    if (startMs <= 0 || decoder.Seek(startMs)) return;
    std::vector<int16_t> skipped(size_t(kTrackBlockFrames) * kAudioChannels);
    for (int64_t left = FramesOf(startMs); left > 0;) {
        const int got =
            decoder.Read(skipped.data(), int(std::min<int64_t>(left, kTrackBlockFrames)));
        if (got <= 0) return;
        left -= got;
    }
}

} // namespace

bool SetAudio(TTrackChannel channel, const std::string& file, int32_t* stop, int32_t* fileStart,
              int32_t* timelineStart, uint8_t* leftLevel, uint8_t* rightLevel) {
    TTrackMixer* mixer = MakingTracks();
    if (!mixer) return false;

    // A file with no sound to hand over takes nothing from the channel: what it holds plays on.
    std::unique_ptr<TAudioDecoder> decoder = TAudioDecoder::Open(file);
    if (!decoder) {
        talo::LogLine("making: no sound to decode in " + file);
        return false;
    }
    const int64_t startMs = fileStart ? std::max(0, *fileStart) : 0;
    // An unknown length leaves the end to the file.
    const int64_t lengthMs = decoder->Duration() / kUnitsPerMs;
    int64_t stopMs = lengthMs > 0 ? lengthMs : -1;
    if (stop && (stopMs < 0 || *stop < stopMs)) stopMs = std::max(0, *stop);
    if (stop && stopMs >= 0) *stop = int32_t(stopMs);
    if (stopMs >= 0 && stopMs <= startMs) return true; // nothing of the file to play
    MoveTo(*decoder, startMs);
    const int64_t frames =
        stopMs < 0 ? std::numeric_limits<int64_t>::max() / 4 : FramesOf(stopMs) - FramesOf(startMs);

    TTrackPlace place;
    const int64_t atMs = (timelineStart ? *timelineStart : 0) - int64_t{mixer->OffsetMs()};
    place.StartFrame = atMs >= 0 ? FramesOf(atMs) : -FramesOf(-atMs);
    place.EndFrame = place.StartFrame + frames;
    place.LeftLevel = leftLevel;
    place.RightLevel = rightLevel;
    auto track = std::make_unique<TMusicTrack>(
        std::make_unique<TDecodedBlocks>(std::move(decoder), frames), place);
    track->Start();
    mixer->Install(channel, std::move(track));
    return true;
}

} // namespace TaloHelp
