/*
 * Opens media files through FFmpeg, prepares a decoder for a file's best stream of a kind, pulls
 * decoded frames from it, and measures playing lengths in 100-ns units capped at kMaxMediaLength.
 * MediaLength measures a whole file: -1 for still pictures, text screens, unplayable or absent
 * streams and unknown durations. A file whose only media stream is video without a start time is
 * measured by counting its packets at its picture rate; any other file takes the container's
 * duration.
 */
#include "MediaProbe.h"

#include "FFmpegOwn.h"

#include <algorithm>
#include <string_view>

namespace TaloHelp {

TFormatInput OpenInput(const char* path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path, nullptr, nullptr) < 0) return nullptr;
    return TFormatInput(context);
}

TDecoderStream FindDecoderStream(const char* path, AVMediaType type) {
    TDecoderStream found;
    TFormatInput input = OpenInput(path);
    // Any failure returns an empty result; the input is moved in only at the end, so a half-built
    // result never comes back.
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) return {};
    found.Index = av_find_best_stream(input.get(), type, -1, -1, &found.Codec, 0);
    if (found.Index < 0 || !found.Codec) return {};
    AVStream* stream = input->streams[found.Index];
    found.Context.reset(avcodec_alloc_context3(found.Codec));
    if (!found.Context || avcodec_parameters_to_context(found.Context.get(), stream->codecpar) < 0)
        return {};
    // The decoder gets the stream's time base, so frame timestamps come back in it.
    found.Context->pkt_timebase = stream->time_base;
    found.Input = std::move(input);
    return found;
}

// Loops until a frame arrives: EAGAIN means the decoder needs input, so packets are read and those
// of other streams dropped. When reading fails or the file ends, a null packet starts draining;
// after that, EAGAIN or end of stream returns false. The caller keeps `draining` across calls,
// false at first.
bool ReceiveNextFrame(const TDecoderStream& source, AVPacket* packet, AVFrame* frame,
                      bool& draining) {
    AVCodecContext* codec = source.Context.get();
    while (true) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN) || draining) return false;
        if (av_read_frame(source.Input.get(), packet) < 0) {
            draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index == source.Index) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
}

int64_t FileLength(const AVFormatContext* input) {
    // Unknown or non-positive durations give 0. The duration is capped at a tenth of the limit
    // before the ×10, so the product cannot overflow: 5,000,000 µs gives 50,000,000 units, 5 s.
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0) return 0;
    // AV_TIME_BASE is microseconds.
    return std::min(input->duration, kMaxMediaLength / 10) * 10;
}

int64_t StreamLength(const AVFormatContext* input, const AVStream* stream) {
    // Falls back to the container's length when the stream's duration or time base is missing.
    // Example: 900,000 ticks of 1/90000 s rescale to 100,000,000 units, 10 s.
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 || stream->time_base.num <= 0 ||
        stream->time_base.den <= 0)
        return FileLength(input);
    // Rescaled in 128 bits; a result past 64 bits comes back as INT64_MIN.
    const int64_t units = av_rescale_q(stream->duration, stream->time_base, {1, 10000000});
    return units < 0 ? kMaxMediaLength : std::min(units, kMaxMediaLength);
}

bool IsBareVideoStream(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           stream->start_time == AV_NOPTS_VALUE;
}

// Reads the input to its end and leaves it there: every stream's packets are consumed, only those
// of `index` are counted, and 0 comes back when no packet can be allocated.
int64_t CountPackets(AVFormatContext* input, int index) {
    TPacket packet(av_packet_alloc());
    if (!packet) return 0;
    int64_t count = 0;
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == index) ++count;
        av_packet_unref(packet.get());
    }
    return count;
}

AVRational PictureRate(const AVStream* stream) {
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    // {0, 0} tells callers that no rate is known.
    if (rate.num <= 0 || rate.den <= 0) return {0, 0};
    return rate;
}

int64_t PicturesLength(const AVStream* stream, int64_t pictures) {
    const AVRational rate = PictureRate(stream);
    // Without a known rate each picture counts 1/25 s; at 25/1, 250 pictures give 100,000,000
    // units, 10 s.
    const AVRational picture = rate.num > 0 ? av_inv_q(rate) : AVRational{40, 1000};
    const int64_t units = av_rescale_q(pictures, picture, {1, 10000000});
    return units < 0 ? kMaxMediaLength : std::min(units, kMaxMediaLength);
}

namespace {

// FFmpeg also reads text screens and still pictures as "video"; they have no playing length.
bool IsPictureOrTextFormat(const AVInputFormat* format) {
    std::string_view name = format->name;
    return name == "tty" || name.starts_with("image2") || name.ends_with("_pipe");
}

// A stream plays when a decoder exists for it and its parameters are known.
bool Playable(const AVCodecParameters* parameters) {
    if (!avcodec_find_decoder(parameters->codec_id)) return false;
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
        return parameters->sample_rate > 0 && parameters->ch_layout.nb_channels > 0;
    return parameters->width > 0 && parameters->height > 0;
}

} // namespace

int64_t MediaLength(const std::string& path) {
    if (path.empty()) return -1;
    TFormatInput input = OpenInput(path.c_str());
    if (!input || IsPictureOrTextFormat(input->iformat)) return -1;
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return -1;

    int mediaStreams = 0, bareVideo = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO &&
            parameters->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        // A cover picture of a music file is not played.
        if (input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        // One unplayable audio or video stream makes the whole file unmeasurable.
        if (!Playable(parameters)) return -1;
        if (IsBareVideoStream(input->streams[i])) bareVideo = int(i);
        ++mediaStreams;
    }
    // Only when the lone media stream is bare video; a container duration of 0 passes the check
    // below and FileLength turns it into 0.
    if (mediaStreams == 1 && bareVideo >= 0)
        return PicturesLength(input->streams[bareVideo], CountPackets(input.get(), bareVideo));
    if (mediaStreams == 0 || input->duration == AV_NOPTS_VALUE || input->duration < 0) return -1;
    return FileLength(input.get());
}

} // namespace TaloHelp
