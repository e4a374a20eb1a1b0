/*
 * Decodes one file's sound stream into 16-bit stereo pairs at 44100 Hz and hands them out in
 * blocks. Open runs Init, which opens the stream's decoder, checks its rate and channels, and
 * decodes a first block. Read serves pairs from pending_ and refills it through DecodeMore, which
 * receives frames, refits the resampler to each one, converts it and passes the result to Queue.
 * Seek moves the file to or before the target and sets dropUntil_ and nextIndex_, so Queue
 * discards what was decoded before the target.
 */
#include "AudioDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

namespace TaloHelp {

namespace {

// No sound is recorded faster than this; a damaged header that claims more would have the
// resampler build a filter of gigabytes before the first sample.
constexpr int kMaxSampleRate = 768000;

bool PlayableRate(int rate) {
    return rate > 0 && rate <= kMaxSampleRate;
}

} // namespace

std::unique_ptr<TAudioDecoder> TAudioDecoder::Open(const std::string& path) {
    std::unique_ptr<TAudioDecoder> decoder(new TAudioDecoder);
    // An empty path is refused without opening anything; a failure in Init frees the half-made
    // decoder.
    if (path.empty() || !decoder->Init(path)) return nullptr;
    return decoder;
}

TAudioDecoder::~TAudioDecoder() {
    av_channel_layout_uninit(&inLayout_);
}

bool TAudioDecoder::Init(const std::string& path) {
    source_ = FindDecoderStream(path.c_str(), AVMEDIA_TYPE_AUDIO);
    if (!source_.Input) return false;
    AVStream* stream = source_.Stream();
    if (avcodec_open2(source_.Context.get(), source_.Codec, nullptr) < 0) return false;
    if (!PlayableRate(source_.Context->sample_rate) || source_.Context->ch_layout.nb_channels <= 0)
        return false;

    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    timeBase_ = stream->time_base;
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    duration_ = StreamLength(source_.Input.get(), stream);
    // A file whose sound does not decode is not one that plays.
    return DecodeMore();
}

int64_t TAudioDecoder::FrameIndexOf(const AVFrame* frame) const {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return -1;
    // Rescales from the stream's time base to output samples: with a time base of 1/48000, a
    // timestamp 48000 past startPts_ gives index 44100.
    return av_rescale_q(frame->best_effort_timestamp - startPts_, timeBase_, {1, kAudioRate});
}

bool TAudioDecoder::FitResampler(const AVFrame* frame) {
    // A frame that names no channels is read with the decoder's own layout.
    const AVChannelLayout& layout =
        frame->ch_layout.nb_channels > 0 ? frame->ch_layout : source_.Context->ch_layout;
    if (resampler_ && frame->format == inFormat_ && frame->sample_rate == inRate_ &&
        av_channel_layout_compare(&layout, &inLayout_) == 0)
        return true;
    if (resampler_) Convert(nullptr, 0); // the old conversion's last samples come first
    resampler_.reset();
    av_channel_layout_uninit(&inLayout_);
    // From here on, a failure leaves no resampler, so the next frame builds one afresh instead of
    // matching a stale one.
    inFormat_ = -1;
    if (!PlayableRate(frame->sample_rate) || layout.nb_channels <= 0) return false;

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, kAudioChannels);
    SwrContext* resampler = nullptr;
    // FFmpeg 5 takes the input layout without const; it only reads it.
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate,
                            const_cast<AVChannelLayout*>(&layout), AVSampleFormat(frame->format),
                            frame->sample_rate, 0, nullptr) < 0)
        return false;
    // Owned at once, so each early return below frees the context.
    TResampler owned(resampler);
    // A mono file sounds in both channels as loud as it is, not 3 dB softer.
    const double monoToStereo[kAudioChannels] = {1.0, 1.0};
    if (layout.nb_channels == 1) swr_set_matrix(resampler, monoToStereo, 1);
    if (swr_init(resampler) < 0) return false;
    if (av_channel_layout_copy(&inLayout_, &layout) < 0) return false;
    resampler_ = std::move(owned);
    inFormat_ = frame->format;
    inRate_ = frame->sample_rate;
    return true;
}

void TAudioDecoder::Convert(const uint8_t** input, int frames) {
    // With null input and 0 frames, this gives the count the resampler still holds, which is how
    // the flushes drain it.
    const int capacity = swr_get_out_samples(resampler_.get(), frames);
    if (capacity <= 0) return;
    std::vector<int16_t> block(size_t(capacity) * kAudioChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(block.data())};
    const int made = swr_convert(resampler_.get(), out, capacity, input, frames);
    if (made > 0) Queue(block.data(), made);
}

void TAudioDecoder::Queue(const int16_t* block, int made) {
    int skip = 0;
    if (dropUntil_ >= 0) {
        // Example: dropUntil_ 66150, nextIndex_ 65000 and made 2048 give skip 1150, so 898 pairs
        // are queued and dropping ends. A block lying wholly before the target is dropped whole,
        // and dropping goes on.
        skip = int(std::clamp<int64_t>(dropUntil_ - nextIndex_, 0, made));
        if (skip < made) dropUntil_ = -1;
    }
    nextIndex_ += made;
    pending_.insert(pending_.end(), block + size_t(skip) * kAudioChannels,
                    block + size_t(made) * kAudioChannels);
}

bool TAudioDecoder::DecodeMore() {
    const size_t before = pending_.size();
    // Loops until this call queues at least one pair or the stream ends, passing over frames
    // dropped after a seek or frames no resampler fits.
    while (!ended_ && pending_.size() == before) {
        if (!ReceiveNextFrame(source_, packet_.get(), frame_.get(), draining_)) {
            ended_ = true;
            // The last few frames a rate conversion holds back end the sound.
            if (resampler_) Convert(nullptr, 0);
            break;
        }
        const int64_t index = FrameIndexOf(frame_.get());
        if (FitResampler(frame_.get())) {
            if (index >= 0 && dropUntil_ >= 0) nextIndex_ = index; // exact after a seek
            Convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        }
        av_frame_unref(frame_.get());
    }
    // Init relies on this: a file whose frames yield nothing fails to open.
    return pending_.size() > before;
}

bool TAudioDecoder::Seek(int64_t ms) {
    ms = std::max<int64_t>(ms, 0);
    const int64_t target = startPts_ + av_rescale_q(ms, {1, 1000}, timeBase_);
    // When the target cannot be reached, the stream's start is used, and Queue then discards
    // everything up to ms.
    if (!source_.SeekBackward(target) && !source_.SeekBackward(startPts_)) return false;
    avcodec_flush_buffers(source_.Context.get());
    if (resampler_) swr_init(resampler_.get()); // drops what the resampler held back
    pending_.clear();
    pendingRead_ = 0;
    draining_ = ended_ = false;
    // Example: ms 1500 gives dropUntil_ 66150 pairs.
    dropUntil_ = av_rescale(ms, kAudioRate, 1000);
    nextIndex_ = dropUntil_; // when the decoder tells no time, the landing is taken as exact
    return true;
}

int TAudioDecoder::Read(int16_t* samples, int frames) {
    int done = 0;
    while (done < frames) {
        // Once every queued sample is read, the buffer is emptied and refilled; a DecodeMore that
        // yields nothing ends the read short.
        if (pendingRead_ >= pending_.size()) {
            pending_.clear();
            pendingRead_ = 0;
            if (!DecodeMore()) break;
        }
        const size_t available = (pending_.size() - pendingRead_) / kAudioChannels;
        const int take = int(std::min<size_t>(available, size_t(frames - done)));
        std::memcpy(samples + size_t(done) * kAudioChannels, pending_.data() + pendingRead_,
                    size_t(take) * kAudioChannels * sizeof(int16_t));
        pendingRead_ += size_t(take) * kAudioChannels;
        done += take;
    }
    return done;
}

} // namespace TaloHelp
