#include "AudioDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

namespace TaloHelp {

std::unique_ptr<TAudioDecoder> TAudioDecoder::Open(const std::string& path) {
    std::unique_ptr<TAudioDecoder> decoder(new TAudioDecoder);
    if (path.empty() || !decoder->Init(path)) return nullptr;
    return decoder;
}

TAudioDecoder::~TAudioDecoder() = default;

bool TAudioDecoder::Init(const std::string& path) {
    TDecoderStream found = FindDecoderStream(path.c_str(), AVMEDIA_TYPE_AUDIO);
    if (!found.Input) return false;
    AVStream* stream = found.Stream();
    const AVCodec* codec = found.Codec;
    input_ = std::move(found.Input);
    stream_ = found.Index;
    codec_ = std::move(found.Context);
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) return false;
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) return false;

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, kAudioChannels);
    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &codec_->ch_layout,
                            codec_->sample_fmt, codec_->sample_rate, 0, nullptr) < 0)
        return false;
    resampler_.reset(resampler);
    // A mono file sounds in both channels as loud as it is, not 3 dB softer.
    const double monoToStereo[kAudioChannels] = {1.0, 1.0};
    if (codec_->ch_layout.nb_channels == 1) swr_set_matrix(resampler, monoToStereo, 1);
    if (swr_init(resampler) < 0) return false;

    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    timeBase_ = stream->time_base;
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        duration_ = av_rescale_q(stream->duration, timeBase_, {1, 10000000});
    else if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
        duration_ = input_->duration * 10; // microseconds
    // A file whose sound does not decode is not one that plays.
    return DecodeMore();
}

int64_t TAudioDecoder::FrameIndexOf(const AVFrame* frame) const {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return -1;
    return av_rescale_q(frame->best_effort_timestamp - startPts_, timeBase_, {1, kAudioRate});
}

bool TAudioDecoder::DecodeMore() {
    while (!ended_) {
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) {
            const int64_t index = FrameIndexOf(frame_.get());
            if (index >= 0 && dropUntil_ >= 0) nextIndex_ = index; // exact after a seek
            const int capacity = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
            std::vector<int16_t> block(size_t(std::max(capacity, 0)) * kAudioChannels);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(block.data())};
            const int made =
                swr_convert(resampler_.get(), out, capacity,
                            const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
            av_frame_unref(frame_.get());
            if (made <= 0) continue;
            int skip = 0;
            if (dropUntil_ >= 0) {
                skip = int(std::clamp<int64_t>(dropUntil_ - nextIndex_, 0, made));
                if (skip < made) dropUntil_ = -1;
            }
            nextIndex_ += made;
            if (skip == made) continue;
            pending_.insert(pending_.end(), block.begin() + skip * kAudioChannels,
                            block.begin() + made * kAudioChannels);
            return true;
        }
        if (received != AVERROR(EAGAIN) || draining_) {
            ended_ = true;
            // The last few frames a rate conversion holds back end the sound.
            const int capacity = swr_get_out_samples(resampler_.get(), 0);
            if (capacity <= 0) break;
            std::vector<int16_t> tail(size_t(capacity) * kAudioChannels);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(tail.data())};
            const int made = swr_convert(resampler_.get(), out, capacity, nullptr, 0);
            if (made <= 0) break;
            pending_.insert(pending_.end(), tail.begin(), tail.begin() + made * kAudioChannels);
            return true;
        }
        if (av_read_frame(input_.get(), packet_.get()) < 0) {
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
    }
    return false;
}

bool TAudioDecoder::Seek(int64_t ms) {
    ms = std::max<int64_t>(ms, 0);
    const int64_t target = startPts_ + av_rescale_q(ms, {1, 1000}, timeBase_);
    if (av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(input_.get(), stream_, startPts_, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(codec_.get());
    swr_init(resampler_.get()); // drops what the resampler held back
    pending_.clear();
    pendingRead_ = 0;
    draining_ = ended_ = false;
    dropUntil_ = av_rescale(ms, kAudioRate, 1000);
    nextIndex_ = dropUntil_; // when the decoder tells no time, the landing is taken as exact
    return true;
}

int TAudioDecoder::Read(int16_t* samples, int frames) {
    int done = 0;
    while (done < frames) {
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
