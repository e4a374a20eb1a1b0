/*
 * Builds a codec context from a TVideoPlan, opens it, then adds a matching stream to the output
 * and copies onto it the encoder's parameters, an optional four-character tag and the encoder's
 * coded side data. Every failure returns an empty TOpenedVideo, and only a refused open is logged.
 * The stream is added only after the encoder has opened, so a plan the encoder refuses leaves the
 * output without a new stream.
 */
#include "VideoEncoding.h"

#include "FFmpegError.h"
#include "Log.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstring>

namespace TaloHelp {
namespace {

// The encoder's first listed pixel format is used; with no list, raw video is packed BGR and
// anything else planar YUV 4:2:0.
AVPixelFormat PictureFormat(const AVCodec* codec) {
    if (codec->pix_fmts && codec->pix_fmts[0] != AV_PIX_FMT_NONE) return codec->pix_fmts[0];
    return codec->id == AV_CODEC_ID_RAWVIDEO ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUV420P;
}

// Any tag that is not exactly four characters gives 0, and a 0 leaves the codec tag as
// avcodec_parameters_from_context set it.
uint32_t FourCC(const std::string& tag) {
    if (tag.size() != 4) return 0;
    return MKTAG(tag[0], tag[1], tag[2], tag[3]);
}

} // namespace

TOpenedVideo OpenVideoEncoder(const TVideoPlan& plan, AVFormatContext* output) {
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.Encoder.c_str());
    if (!codec || plan.Width <= 0 || plan.Height <= 0 || plan.Rate.Num <= 0) return {};
    TCodecContext context(avcodec_alloc_context3(codec));
    if (!context) return {};
    AVCodecContext* c = context.get();
    c->width = plan.Width;
    c->height = plan.Height;
    // The time base is the rate turned over, so one tick is one frame: a Rate of 25/1 gives a time
    // base of 1/25.
    c->time_base = AVRational{plan.Rate.Den, plan.Rate.Num};
    c->framerate = AVRational{plan.Rate.Num, plan.Rate.Den};
    c->pix_fmt = PictureFormat(codec);
    c->gop_size = plan.GopSize;
    c->max_b_frames = plan.BFrames;
    // As many threads as cores, where the encoder has threads: the MPEG encoders code bands
    // of slices side by side, which every disc format allows.
    c->thread_count = 0;
    c->thread_type = FF_THREAD_SLICE | FF_THREAD_FRAME;
    if (plan.BitRate > 0) {
        c->bit_rate = plan.BitRate;
        c->rc_min_rate = plan.MinRate;
        c->rc_max_rate = plan.MaxRate;
        c->rc_buffer_size = plan.BufferSize;
        // The decoder's buffer starts three quarters full: a BufferSize of 1,000,000 gives an
        // initial occupancy of 750,000.
        if (plan.BufferSize > 0) c->rc_initial_buffer_occupancy = plan.BufferSize * 3 / 4;
    } else if (plan.Quality > 0) {
        // A fixed quantiser applies only when no bit rate is given; Quality is a quantiser, turned
        // into lambda units by FF_QP2LAMBDA.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = plan.Quality * FF_QP2LAMBDA;
    }
    if (plan.QMin > 0) c->qmin = plan.QMin;
    if (plan.SampleAspect.num > 0 && plan.SampleAspect.den > 0)
        av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den, plan.SampleAspect.num,
                  plan.SampleAspect.den, 255);
    if (plan.ScanOffset) av_opt_set_int(c->priv_data, "scan_offset", 1, 0);
    if (plan.FixedGop) {
        // A scene-change threshold this high keeps the encoder from starting extra groups at cuts,
        // and closed groups refer to no picture before their own start.
        av_opt_set_int(c->priv_data, "sc_threshold", 1000000000, 0);
        c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    }
    // Containers that keep codec headers in their own header need the encoder to write them once,
    // as extradata, rather than in the stream.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(c, codec, nullptr); code < 0) {
        talo::LogLine("video encoder " + plan.Encoder +
                      " refuses the settings: " + FFmpegErrorText(code));
        return {};
    }

    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream) return {};
    stream->time_base = c->time_base;
    stream->avg_frame_rate = c->framerate;
    stream->sample_aspect_ratio = c->sample_aspect_ratio;
    if (avcodec_parameters_from_context(stream->codecpar, c) < 0) return {};
    if (uint32_t tag = FourCC(plan.Tag)) stream->codecpar->codec_tag = tag;
    // The buffer sizes and rates the multiplexer announces to players.
    for (int i = 0; i < c->nb_coded_side_data; ++i) {
        const AVPacketSideData& side = c->coded_side_data[i];
        uint8_t* copy = av_stream_new_side_data(stream, side.type, side.size);
        if (!copy) return {};
        std::memcpy(copy, side.data, side.size);
    }
    return {std::move(context), stream};
}

} // namespace TaloHelp
