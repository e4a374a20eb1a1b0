/*
 * Carries each music track's decoded sound from its decoder thread to the music source's thread
 * and mixes it into the movie's samples. A track's Decode loop parks one block at a time in its
 * mailbox, and Park holds until Copy has used the block up, the end is marked, or the pass limit
 * abandons it. The mixer owns every installed track in tracks_ and lists the live ones per channel
 * by raw pointer. MixInto mixes channel A, then channel B only when A did not abort. Within a
 * channel the latest track is mixed first and marks the frames it filled as covered, so earlier
 * tracks fade out or move on unheard there.
 */
#include "MusicTrack.h"

#include "HelpUi.h"
#include "WaitPolicy.h"

#include <algorithm>

namespace TaloHelp {

// ---- Mailbox ----

void TTrackMailbox::Park(std::vector<int16_t>&& block) {
    std::unique_lock lock(mutex_);
    // After the end mark the block is dropped here, so the decoder never waits on a reader that
    // has gone.
    if (endMark_) return;
    parked_ = std::move(block);
    hasBlock_ = true;
    readPos_ = 0;
    ++blocksWritten_;
    changed_.notify_all();
    const auto limit = kPollSleep * ScaledPasses(kTrackSinkPasses);
    // The end mark also ends this wait, so a teardown never has to sit out the whole limit.
    if (!changed_.wait_for(lock, limit, [this] { return !hasBlock_ || endMark_; })) {
        // Abandoned: the reader never touches it again, whatever comes next.
        hasBlock_ = false;
        parked_.clear();
        readPos_ = 0;
        blocksRead_ = blocksWritten_;
    }
}

void TTrackMailbox::MarkEnd() {
    std::lock_guard lock(mutex_);
    endMark_ = true;
    changed_.notify_all();
}

bool TTrackMailbox::Ended() const {
    std::lock_guard lock(mutex_);
    return endMark_;
}

int TTrackMailbox::Copy(int16_t* out, int outFrames, int writePos, uint8_t left, uint8_t right) {
    std::unique_lock lock(mutex_);
    const auto limit = kPollSleep * ScaledCopyPasses(kTrackCopyPasses);
    // A parked block is not read once the end is marked, so a torn-down track yields -1 even with
    // frames left.
    if (!changed_.wait_for(lock, limit, [this] { return hasBlock_ || endMark_; })) return -1;
    if (endMark_) return -1;
    const int inFrames = int(parked_.size() / 2);
    // A zero return counts as a failure for the callers, which drop the track on n <= 0.
    if (writePos > outFrames || readPos_ > inFrames) return 0;
    // With 4096 frames parked, readPos_ 1000, outFrames 4096 and writePos 3000, n is min(3096,
    // 1096) = 1096.
    const int n = std::min(inFrames - readPos_, outFrames - writePos);
    if (out) {
        const int16_t* in = parked_.data() + size_t(readPos_) * 2;
        int16_t* to = out + size_t(writePos) * 2;
        for (int i = 0; i < n; ++i) {
            to[2 * i] = MixLevel(to[2 * i], in[2 * i], left);
            to[2 * i + 1] = MixLevel(to[2 * i + 1], in[2 * i + 1], right);
        }
    }
    readPos_ += n;
    // Only a block used up wakes the parked writer; a partial copy keeps readPos_ for the next
    // call.
    if (readPos_ >= inFrames) {
        // Used up: the decoder may park the next block.
        hasBlock_ = false;
        readPos_ = 0;
        blocksRead_ = blocksWritten_;
        changed_.notify_all();
    }
    return n;
}

void TTrackMailbox::WaitForBlock(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return hasBlock_ || endMark_; });
}

// ---- Track ----

TMusicTrack::TMusicTrack(std::unique_ptr<TTrackBlocks> blocks, const TTrackPlace& place)
    : blocks_(std::move(blocks)), place_(place) {}

TMusicTrack::~TMusicTrack() {
    Teardown();
    if (thread_.joinable()) thread_.join();
}

void TMusicTrack::Start() {
    running_.store(true);
    thread_ = std::thread([this] { Decode(); });
}

void TMusicTrack::Decode() {
    std::vector<int16_t> block;
    while (running_.load() && blocks_->NextBlock(block)) {
        mailbox_.Park(std::move(block));
        // Resets the moved-from vector so NextBlock always starts from an empty one.
        block = {};
    }
    // Marked whether the file ran out or running_ was cleared, so the reader's waits end either
    // way.
    mailbox_.MarkEnd();
}

void TMusicTrack::Teardown() {
    // The exchange lets only the first caller go on.
    if (!running_.exchange(false)) return;
    mailbox_.MarkEnd();
    // Joining from the decoder thread itself would throw, so that case skips the join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// ---- Mixer ----

TTrackMixer::TTrackMixer(TMakingClocks& clocks, int32_t offsetMs)
    : clocks_(clocks), offsetMs_(offsetMs) {}

TTrackMixer::~TTrackMixer() {
    ClearAll();
}

TTrackMixer::TChannel& TTrackMixer::Of(TTrackChannel channel) const {
    return channel == TTrackChannel::A ? channelA_ : channelB_;
}

void TTrackMixer::Clear(TTrackChannel channel) {
    std::vector<TMusicTrack*> cleared;
    {
        TChannel& tracks = Of(channel);
        std::lock_guard lock(tracks.Mutex);
        // The list is swapped out under the lock and torn down after it is released, so a
        // Teardown's join never runs with the channel mutex held.
        cleared.swap(tracks.Tracks);
    }
    for (TMusicTrack* track : cleared)
        track->Teardown();
}

void TTrackMixer::Install(TTrackChannel channel, std::unique_ptr<TMusicTrack> track) {
    TMusicTrack* installed = track.get();
    {
        std::lock_guard lock(tracksMutex_);
        // Ownership stays in tracks_ until the mixer goes; the channel gets only the pointer,
        // appended as its newest.
        tracks_.push_back(std::move(track));
    }
    TChannel& tracks = Of(channel);
    std::lock_guard lock(tracks.Mutex);
    tracks.Tracks.push_back(installed);
}

void TTrackMixer::ClearAll() {
    Clear(TTrackChannel::B);
    Clear(TTrackChannel::A);
}

TMusicTrack* TTrackMixer::TrackIn(TTrackChannel channel) const {
    TChannel& tracks = Of(channel);
    std::lock_guard lock(tracks.Mutex);
    return tracks.Tracks.empty() ? nullptr : tracks.Tracks.back();
}

size_t TTrackMixer::TracksIn(TTrackChannel channel) const {
    TChannel& tracks = Of(channel);
    std::lock_guard lock(tracks.Mutex);
    return tracks.Tracks.size();
}

void TTrackMixer::Drop(TTrackChannel channel, TMusicTrack* track) {
    {
        // A clear meanwhile has taken it already.
        TChannel& tracks = Of(channel);
        std::lock_guard lock(tracks.Mutex);
        std::erase(tracks.Tracks, track);
    }
    track->Teardown();
    track->SetEnded();
}

void TTrackMixer::TimeOut(TTrackChannel channel) {
    // The run is aborted through the video clock before the message is shown.
    clocks_.Video.store(kClockAborted);
    HelpUi().ShowMessage({channel == TTrackChannel::A ? kTrackATimeOutText : kTrackBTimeOutText,
                          kTrackTimeOutCaption});
}

TTrackMixer::TMixed TTrackMixer::MixTrack(TTrackChannel channel, TMusicTrack& track,
                                          int16_t* samples, int frames, int64_t firstFrame,
                                          const std::vector<uint8_t>& covered) {
    TMixed mixed;
    const TTrackPlace& place = track.Place();
    TTrackMailbox& mailbox = track.Mailbox();

    int writePos = 0;
    if (!track.Placed) {
        // The track's first frame goes where it lies on the sound line; a track handed over
        // after that point starts at the frame that belongs there.
        const int64_t lead = place.StartFrame - firstFrame;
        if (lead >= frames) return mixed; // not due yet
        if (lead > 0) writePos = int(lead);
        // With firstFrame 8192 and StartFrame 10000, lead is 1808 and writing starts at that frame
        // of the sample; with StartFrame 5000, lead is -3192 and that many frames are skipped
        // through null-output copies first.
        for (int64_t skipped = 0; skipped < -lead;) {
            const int n =
                mailbox.Copy(nullptr, int(std::min<int64_t>(-lead - skipped, 1 << 30)), 0, 0, 0);
            if (n <= 0) {
                Drop(channel, &track);
                return mixed;
            }
            skipped += n;
        }
        track.Placed = true;
    }
    mixed.From = mixed.To = writePos;

    // Nothing of the track is mixed at or beyond its end.
    const int end = int(std::clamp<int64_t>(place.EndFrame - firstFrame, 0, frames));
    const int limit = ScaledPasses(kTrackAPasses);
    // For channel A fastAfter exceeds limit, so its passes never count double.
    const int fastAfter = channel == TTrackChannel::B ? ScaledPasses(kTrackBFastAfter) : limit + 1;
    for (int passes = 0; writePos < frames;) {
        if (clocks_.VideoAborted()) {
            mixed.GoOn = false;
            return mixed;
        }
        if (writePos >= end) {
            Drop(channel, &track);
            return mixed;
        }
        // A stretch at one level: up to where a later track comes or goes, or the end.
        const bool isCovered = covered[size_t(writePos)] != 0;
        int stretchEnd = writePos + 1;
        // The stretch grows while the covered state stays the same, never past end.
        while (stretchEnd < end && (covered[size_t(stretchEnd)] != 0) == isCovered)
            ++stretchEnd;
        uint8_t left = place.LeftLevel ? LoadCaller(place.LeftLevel) : 0;
        uint8_t right = place.RightLevel ? LoadCaller(place.RightLevel) : 0;
        int16_t* out = samples;
        if (!isCovered) {
            track.Heard = true;
            track.CoveredFrom = -1;
        } else {
            const int64_t at = firstFrame + writePos;
            if (track.Heard && track.CoveredFrom < 0) track.CoveredFrom = at;
            // A track never heard keeps CoveredFrom at -1, so fadeEnd equals at and it moves on
            // unheard at once.
            const int64_t fadeEnd =
                track.CoveredFrom < 0 ? at : track.CoveredFrom + kReplacedFadeFrames;
            if (at < fadeEnd) {
                // Fading out over its successor, a step at a time.
                stretchEnd = int(std::min<int64_t>(
                    {stretchEnd, writePos + kFadeStepFrames, fadeEnd - firstFrame}));
                // With CoveredFrom 10000 and at 11000, fadeEnd is 14410 and a level of 255 becomes
                // 255 × 3410 / 4410 = 197.
                left = uint8_t(int64_t{left} * (fadeEnd - at) / kReplacedFadeFrames);
                right = uint8_t(int64_t{right} * (fadeEnd - at) / kReplacedFadeFrames);
            } else {
                out = nullptr; // unheard, kept in step with the sound line
            }
        }
        // Passing stretchEnd as outFrames stops the copy at the stretch's end.
        const int n = mailbox.Copy(out, stretchEnd, writePos, left, right);
        if (n <= 0) {
            Drop(channel, &track);
            return mixed;
        }
        writePos += n;
        mixed.To = writePos;
        if (writePos >= frames) break;
        // A copy short of stretchEnd means the parked block ran out.
        if (writePos >= stretchEnd) continue;
        // The block is used up. A pass: until the decoder parks its next block, kPollSleep at
        // most.
        mailbox.WaitForBlock(kPollSleep);
        passes += passes > fastAfter ? 2 : 1;
        if (passes > limit) {
            TimeOut(channel);
            // Only channel A reports the run as going on after a time-out; channel B's makes
            // MixChannel return false.
            mixed.GoOn = channel == TTrackChannel::A;
            return mixed;
        }
    }
    return mixed;
}

bool TTrackMixer::MixChannel(TTrackChannel channel, int16_t* samples, int frames,
                             int64_t firstFrame) {
    std::vector<TMusicTrack*> tracks;
    {
        TChannel& held = Of(channel);
        std::lock_guard lock(held.Mutex);
        // The list is copied under the lock so the mixing, with its waits, runs without holding
        // it.
        tracks = held.Tracks;
    }
    if (tracks.empty()) return true;
    // The latest track first: the frames where it is present cover the ones before it.
    std::vector<uint8_t> covered(size_t(frames), 0);
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        TMusicTrack* track = *it;
        // A track torn down from the caller's thread is removed from the channel here.
        if (!track->Running()) {
            Drop(channel, track);
            continue;
        }
        const TMixed mixed = MixTrack(channel, *track, samples, frames, firstFrame, covered);
        if (!mixed.GoOn) return false;
        // Only the frames this track actually filled, From to To, cover the earlier tracks.
        std::fill(covered.begin() + mixed.From, covered.begin() + mixed.To, uint8_t{1});
    }
    return true;
}

void TTrackMixer::MixInto(int16_t* samples, int frames, int64_t firstFrame, int64_t) {
    if (!MixChannel(TTrackChannel::A, samples, frames, firstFrame)) return;
    MixChannel(TTrackChannel::B, samples, frames, firstFrame);
}

} // namespace TaloHelp
