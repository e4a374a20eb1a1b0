// Owned FFmpeg objects: every context the library opens is held by one of these, so each
// early return of a build releases what was made so far.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>

namespace TaloHelp {

struct TInputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// An output context also owns the file it writes, when its format writes one.
struct TOutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct TCodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct TFrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TResamplerCloser {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct TScalerCloser {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using TFormatInput = std::unique_ptr<AVFormatContext, TInputCloser>;
using TFormatOutput = std::unique_ptr<AVFormatContext, TOutputCloser>;
using TCodecContext = std::unique_ptr<AVCodecContext, TCodecCloser>;
using TFrame = std::unique_ptr<AVFrame, TFrameCloser>;
using TPacket = std::unique_ptr<AVPacket, TPacketCloser>;
using TResampler = std::unique_ptr<SwrContext, TResamplerCloser>;
using TScaler = std::unique_ptr<SwsContext, TScalerCloser>;

// How a picture is converted into `target` (and scaled): with exact rounding, so video range
// holds to the step (white is Y 235 and U, V 128, black Y 16) and a picture decodes back within
// one step; the faster paths round RGB to YUV a step low and YUV to RGB up to three steps off.
// Targets of 8 bits a channel take the chroma at full width, without which the rounding to RGB
// is not exact; 5-bit RGB has no such conversion and is coarser than a step anyway.
inline int PictureConversionFlags(AVPixelFormat target) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(target);
    const bool fullChroma = format && format->comp[0].depth >= 8;
    return SWS_BILINEAR | SWS_ACCURATE_RND | (fullChroma ? SWS_FULL_CHR_H_INT : 0);
}

// Opens `path` for reading; null when FFmpeg cannot open it.
TFormatInput OpenInput(const char* path);

// The best stream of `type` in a file, with a decoder context made from its parameters (not yet
// opened, so the caller can set its options first).
struct TDecoderStream {
    TFormatInput Input;
    int Index = -1;
    const AVCodec* Codec = nullptr;
    TCodecContext Context;
    AVStream* Stream() const { return Input->streams[Index]; }
    // Moves the file to the last key point of the stream at or before `pts`; false when the
    // container refuses.
    bool SeekBackward(int64_t pts) const {
        return av_seek_frame(Input.get(), Index, pts, AVSEEK_FLAG_BACKWARD) >= 0;
    }
};
// Empty (no Input) when the file cannot be opened or has no such stream with a decoder.
TDecoderStream FindDecoderStream(const char* path, AVMediaType type);

// The next frame the decoder of `source` decodes from the packets of its stream, read from its
// file as the decoder asks for them; at the end of the file the decoder is drained (`draining` is
// set). A damaged packet is skipped: the decoder goes on with the next one. False once no frame
// comes.
bool ReceiveNextFrame(const TDecoderStream& source, AVPacket* packet, AVFrame* frame,
                      bool& draining);

// The longest length a file may declare, in 100-ns units: what a millisecond count of the
// exported interface holds (24.8 days). Longer declarations are held to it.
inline constexpr int64_t kMaxMediaLength = int64_t{INT32_MAX} * 10000;
// The length `input` declares for itself, in 100-ns units, held to kMaxMediaLength; 0 when it
// does not tell.
int64_t FileLength(const AVFormatContext* input);
// The length of `stream` in 100-ns units, else the file's; 0 when neither tells.
int64_t StreamLength(const AVFormatContext* input, const AVStream* stream);
// A bare video stream (".m1v", ".mpv") stamps no times of its own: the length the file suggests
// comes from its bit rate, and only counting its pictures measures it.
bool IsBareVideoStream(const AVStream* stream);
// Reads `input` to its end and counts the packets of stream `index`: a bare stream's pictures.
int64_t CountPackets(AVFormatContext* input, int index);
// The pictures a second of `stream`; 0/0 when the stream does not tell.
AVRational PictureRate(const AVStream* stream);
// The length of `pictures` pictures of `stream` in 100-ns units, 40 ms a picture when the
// stream tells no rate.
int64_t PicturesLength(const AVStream* stream, int64_t pictures);

} // namespace TaloHelp
