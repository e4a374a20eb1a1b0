#include "VideoDecoder.h"

#include <algorithm>

namespace TaloHelp {
namespace {

// Ahead of the current picture by more than this, a seek is cheaper than decoding forward.
constexpr int64_t kForwardDecodeLimitMs = 5000;
// How far before the wanted time a seek lands, tried in turn until a key picture comes before
// it. Never right at the time: in a program stream the pictures just after the landing point
// can carry the time stamps of their neighbours until the next stamped packet, so the picture
// at the wanted time is reached by decoding forward through at least a second.
constexpr int64_t kSeekBackSteps[] = {1000, 5000, 30000};

bool IsKeyPicture(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
    return (frame->flags & AV_FRAME_FLAG_KEY) != 0;
#else
    return frame->key_frame != 0;
#endif
}

int64_t FramePacketDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 2, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

} // namespace

TPictureSize FittedPictureSize(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    if (width <= kVideoMaxWidth && height <= kVideoMaxHeight) return {width, height};
    // Scaled by the tighter of the two sides, in integers.
    const int64_t w = width, h = height;
    TPictureSize fitted;
    if (w * kVideoMaxHeight >= h * kVideoMaxWidth) {
        fitted.Width = kVideoMaxWidth;
        fitted.Height = int(h * kVideoMaxWidth / w);
    } else {
        fitted.Height = kVideoMaxHeight;
        fitted.Width = int(w * kVideoMaxHeight / h);
    }
    fitted.Width = std::max(fitted.Width, 1);
    fitted.Height = std::max(fitted.Height, 1);
    return fitted;
}

int32_t FrameTimeOfRate(int num, int den) {
    if (num <= 0 || den <= 0) return 40;
    return int32_t(std::clamp<int64_t>(int64_t{1000} * den / num, 10, 1000000));
}

std::unique_ptr<TVideoDecoder> TVideoDecoder::Open(const std::string& path) {
    std::unique_ptr<TVideoDecoder> decoder(new TVideoDecoder);
    if (path.empty() || !decoder->Init(path)) return nullptr;
    return decoder;
}

TVideoDecoder::~TVideoDecoder() = default;

bool TVideoDecoder::Init(const std::string& path) {
    source_ = FindDecoderStream(path.c_str(), AVMEDIA_TYPE_VIDEO);
    if (!source_.Input) return false;
    AVStream* stream = source_.Stream();
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return false; // a cover picture
    size_ = FittedPictureSize(stream->codecpar->width, stream->codecpar->height);
    if (size_.Width == 0) return false;

    source_.Context->thread_count = 2;
    source_.Context->thread_type = FF_THREAD_SLICE; // frame threads would hold pictures back
    if (avcodec_open2(source_.Context.get(), source_.Codec, nullptr) < 0) return false;
    packet_.reset(av_packet_alloc());

    timeBase_ = stream->time_base;
    numbered_ = IsBareVideoStream(stream);
    startPts_ = numbered_ ? 0 : stream->start_time;
    const AVRational rate = PictureRate(stream);
    frameTimeMs_ = FrameTimeOfRate(rate.num, rate.den);
    framePts_ = std::max<int64_t>(1, rate.num > 0 && rate.den > 0
                                         ? av_rescale_q(1, av_inv_q(rate), timeBase_)
                                         : av_rescale_q(40, {1, 1000}, timeBase_));
    duration_ = StreamLength(source_.Input.get(), stream);
    if (numbered_ && !CountLength()) return false;
    lastPts_ = startPts_ - framePts_;

    // A stream that gives no picture at all is not a video that plays. The clip's time counts
    // from its first picture, whatever the container stamps it with, or from its sound's start
    // where that comes first: the sound's reader counts from there, and the pictures of an MPEG
    // file start later than its sound by the wait their reordering needs.
    ahead_ = DecodeNext();
    if (!ahead_) return false;
    startPts_ = std::min(ahead_->pts, SoundStartPts().value_or(ahead_->pts));
    return true;
}

std::optional<int64_t> TVideoDecoder::SoundStartPts() const {
    if (numbered_) return std::nullopt;
    // The stream the sound's reader takes, found as it finds it.
    const AVCodec* codec = nullptr;
    const int index =
        av_find_best_stream(source_.Input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return std::nullopt;
    const AVStream* sound = source_.Input->streams[index];
    if (sound->start_time == AV_NOPTS_VALUE) return std::nullopt;
    return av_rescale_q(sound->start_time, sound->time_base, timeBase_);
}

int64_t TVideoDecoder::MsToPts(int64_t ms) const {
    // A time in whole milliseconds stands for all of that millisecond, and the picture of it is
    // the last one that begins within it: a movie frame at 33.3 ms (30 a second), told as 33,
    // shows the picture that begins with it, not the one before. The last stamp before the
    // millisecond's end, then.
    return startPts_ + av_rescale_q_rnd(ms + 1, {1, 1000}, timeBase_, AV_ROUND_UP) - 1;
}

int64_t TVideoDecoder::PtsOf(const AVFrame* frame) const {
    return frame->best_effort_timestamp != AV_NOPTS_VALUE && !numbered_
               ? frame->best_effort_timestamp
               : lastPts_ + framePts_;
}

int64_t TVideoDecoder::DurationPts(const AVFrame* frame) const {
    const int64_t duration = numbered_ ? 0 : FramePacketDuration(frame);
    return duration > 0 ? duration : framePts_;
}

TFrame TVideoDecoder::DecodeNext() {
    TFrame frame(av_frame_alloc());
    if (!ended_ && ReceiveNextFrame(source_, packet_.get(), frame.get(), draining_)) {
        frame->pts = PtsOf(frame.get()); // the time the picture is kept under
        lastPts_ = frame->pts;
        return frame;
    }
    ended_ = true;
    return nullptr;
}

bool TVideoDecoder::CountLength() {
    const int64_t pictures = CountPackets(source_.Input.get(), source_.Index);
    duration_ = av_rescale_q(pictures * framePts_, timeBase_, {1, 10000000});
    return av_seek_frame(source_.Input.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0;
}

bool TVideoDecoder::Rewind() {
    if (av_seek_frame(source_.Input.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0) return false;
    avcodec_flush_buffers(source_.Context.get());
    current_.reset();
    draining_ = ended_ = false;
    lastPts_ = startPts_ - framePts_;
    ahead_ = DecodeNext();
    return bool(ahead_);
}

bool TVideoDecoder::SeekBackTo(int64_t target) {
    if (numbered_) return Rewind();
    const AVRational ms{1, 1000};
    for (int64_t back : kSeekBackSteps) {
        // Containers seek by decoding stamps, which run ahead of the pictures' own: going
        // below the first picture's time lands at the very start.
        const int64_t at = target - av_rescale_q(back, ms, timeBase_);
        // Some containers refuse a time before their first picture: then its own time is tried.
        if (!source_.SeekBackward(at) && (at >= startPts_ || !source_.SeekBackward(startPts_)))
            continue;
        avcodec_flush_buffers(source_.Context.get());
        current_.reset();
        ahead_.reset();
        draining_ = ended_ = false;
        lastPts_ = at - framePts_;
        // Pictures before the first key picture refer to ones that were never decoded.
        TFrame first = DecodeNext();
        while (first && !IsKeyPicture(first.get()))
            first = DecodeNext();
        if (first && (first->pts <= target || at < startPts_)) {
            ahead_ = std::move(first);
            return true;
        }
    }
    return false;
}

bool TVideoDecoder::SeekPicture(int64_t ms) {
    const int64_t target = MsToPts(std::max<int64_t>(ms, 0));
    const bool backwards = current_ && target < current_->pts;
    const bool farAhead = current_ && target > current_->pts + av_rescale_q(kForwardDecodeLimitMs,
                                                                            {1, 1000}, timeBase_);
    // Counted pictures are only ever found by decoding forward.
    if ((backwards || (farAhead && !numbered_)) && !SeekBackTo(target)) return false;
    while (true) {
        if (!ahead_ && !ended_) ahead_ = DecodeNext();
        if (!ahead_) break;
        if (current_ && ahead_->pts > target) break;
        current_ = std::move(ahead_);
    }
    if (!current_) return false;
    // Past the last picture's end: the clip is over.
    return ahead_ || target < current_->pts + DurationPts(current_.get());
}

int32_t TVideoDecoder::PictureDurationMs() const {
    if (!current_) return frameTimeMs_;
    return int32_t(av_rescale_q(DurationPts(current_.get()), timeBase_, {1, 1000}));
}

bool TVideoDecoder::CopyPicture(uint8_t* target) {
    if (!current_ || !target) return false;
    const AVFrame* picture = current_.get();
    SwsContext* scaler = sws_getCachedContext(
        scaler_.release(), picture->width, picture->height, AVPixelFormat(picture->format),
        size_.Width, size_.Height, AV_PIX_FMT_BGR24, PictureConversionFlags(AV_PIX_FMT_BGR24),
        nullptr, nullptr, nullptr);
    scaler_.reset(scaler);
    if (!scaler) return false;
    // Written from the last row up, so the bottom row comes first.
    const int stride = size_.Width * 3;
    uint8_t* rows[4] = {target + size_t(size_.Height - 1) * stride, nullptr, nullptr, nullptr};
    const int strides[4] = {-stride, 0, 0, 0};
    return sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, rows, strides) ==
           size_.Height;
}

} // namespace TaloHelp
