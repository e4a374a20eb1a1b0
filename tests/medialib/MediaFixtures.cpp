/*
 * Makes short media files for tests and reads streams back out of them. WriteClip drives the
 * encoding: it allocates the muxer, opens an encoder and a stream for each medium asked for
 * through OpenEncoder, opens the file, writes the header, then writes all the video followed by
 * all the sound, and ends with the trailer. Both media pass through Encode, which sends one frame
 * or a flush and writes every packet the encoder gives back. The TaloHelp owners free contexts,
 * frames and packets on every early return, and every writer reports "" or a message naming the
 * step that failed.
 */
#include "MediaFixtures.h"

#include "FFmpegOwn.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fixtures {
namespace {

// RIFF numbers are little-endian, so the low byte goes first: 0x1234 is written as 0x34 then 0x12.
void PutU16(std::ofstream& out, uint16_t v) {
    const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    out.write(bytes, 2);
}
// Same byte order over four bytes: 0x11223344 becomes 44 33 22 11.
void PutU32(std::ofstream& out, uint32_t v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char(v >> 24)};
    out.write(bytes, 4);
}

// A code of 0 means no library error, so only `what` is returned; otherwise the library's text for
// the code is appended after a colon.
std::string Error(const std::string& what, int code = 0) {
    if (code == 0) return what;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return what + ": " + text;
}

// A muxer stream paired with the encoder that feeds it; Codec owns the encoder context.
struct TStream {
    AVStream* Stream = nullptr;
    TaloHelp::TCodecContext Codec;
};

// Pictures are always 352 x 288 at 25 a second in 4:2:0 YUV with a group of 12, and only their
// pixel shape comes from `spec`; sound takes its rate and channel count from `spec`.
std::string OpenEncoder(AVFormatContext* output, const char* name, bool video, TStream& out,
                        const TClipSpec& spec) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return Error(std::string("no encoder ") + name);
    out.Codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = out.Codec.get();
    if (video) {
        c->width = 352;
        c->height = 288;
        c->time_base = {1, 25};
        c->framerate = {25, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->bit_rate = 1150000;
        c->gop_size = 12;
        c->sample_aspect_ratio = spec.SampleAspect;
    } else {
        c->sample_rate = spec.AudioRate;
        // The first sample format the encoder lists, or 16-bit when it lists none; WriteSound
        // converts into whichever is chosen.
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, spec.AudioChannels);
        c->bit_rate = spec.AudioChannels == 1 ? 64000 : 224000;
        c->time_base = {1, spec.AudioRate};
    }
    // This has to be set before avcodec_open2, because the encoder decides at opening whether it
    // puts its headers in extradata.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int e = avcodec_open2(c, codec, nullptr); e < 0) return Error("open encoder", e);
    // The stream is made after the encoder opens, so the parameters copied from the context
    // include what opening filled in.
    out.Stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(out.Stream->codecpar, c);
    out.Stream->sample_aspect_ratio = c->sample_aspect_ratio;
    // The muxer may change this time base when the header is written, which is why Encode rescales
    // every packet.
    out.Stream->time_base = c->time_base;
    return "";
}

// Sends `frame` (null: flush) and writes every packet that comes out.
std::string Encode(AVFormatContext* output, TStream& stream, AVFrame* frame) {
    // Receiving stops on the first non-zero result, whether the encoder needs more input or has
    // finished flushing, so each call writes only what is ready at that moment.
    if (int e = avcodec_send_frame(stream.Codec.get(), frame); e < 0) return Error("send", e);
    TaloHelp::TPacket packet(av_packet_alloc());
    while (avcodec_receive_packet(stream.Codec.get(), packet.get()) == 0) {
        // Packets come out in the encoder's time base and go into the file in the stream's time
        // base, which can differ after the header is written.
        av_packet_rescale_ts(packet.get(), stream.Codec->time_base, stream.Stream->time_base);
        packet->stream_index = stream.Stream->index;
        if (int e = av_interleaved_write_frame(output, packet.get()); e < 0)
            return Error("write", e);
    }
    return "";
}

// One frame buffer serves every picture; making it writable first matters because the encoder may
// still hold a reference to the previous picture.
std::string WriteVideo(AVFormatContext* output, TStream& stream, int frames) {
    TaloHelp::TFrame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 352;
    frame->height = 288;
    av_frame_get_buffer(frame.get(), 0);
    for (int i = 0; i < frames; ++i) {
        av_frame_make_writable(frame.get());
        for (int plane = 0; plane < 3; ++plane) {
            // In 4:2:0 the two chroma planes have half the rows, 144 against 288.
            const int rows = plane == 0 ? 288 : 144;
            // Each luma row takes 16 + (y + 8i) % 220, which keeps it within 16..235, and the
            // bands move down 8 rows per frame: row 0 is 16 in frame 0 and 24 in frame 1. Chroma
            // is 128, so the pictures have no colour.
            for (int y = 0; y < rows; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane],
                            plane == 0 ? 16 + (y + i * 8) % 220 : 128, frame->linesize[plane]);
        }
        // The time base is 1/25, so each picture's time stamp is its number.
        frame->pts = i;
        if (std::string e = Encode(output, stream, frame.get()); !e.empty()) return e;
    }
    return Encode(output, stream, nullptr);
}

// One frame of sound starting at sample `first`, in the encoder's own sample format: a tone of
// `hertz` at half of full scale, or silence. Made as 16-bit samples and converted by `swr`.
TaloHelp::TFrame ToneFrame(const AVCodecContext* c, SwrContext* swr, int64_t first, double hertz) {
    // An encoder that reports a frame size of 0 takes frames of any length, and 1024 samples are
    // used for it.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    const int channels = c->ch_layout.nb_channels;
    TaloHelp::TFrame frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_S16;
    frame->nb_samples = frameSize;
    frame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    av_frame_get_buffer(frame.get(), 0);
    int16_t* samples = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < frameSize; ++i) {
        const double t = double(first + i) / c->sample_rate;
        // 16383 is half of the 16-bit peak of 32767, and a `hertz` of 0 or less gives silence.
        const int16_t value = hertz > 0 ? int16_t(16383 * std::sin(2 * M_PI * hertz * t)) : 0;
        for (int k = 0; k < channels; ++k)
            samples[i * channels + k] = value;
    }
    TaloHelp::TFrame converted(av_frame_alloc());
    converted->format = c->sample_fmt;
    converted->nb_samples = frameSize;
    converted->sample_rate = c->sample_rate;
    av_channel_layout_copy(&converted->ch_layout, &c->ch_layout);
    av_frame_get_buffer(converted.get(), 0);
    // Input and output have the same rate and layout, so only the sample format is converted.
    swr_convert(swr, converted->extended_data, frameSize,
                const_cast<const uint8_t**>(frame->extended_data), frameSize);
    // The sound time base is 1/rate, so the time stamp is the index of the frame's first sample.
    converted->pts = first;
    return converted;
}

// A converter from 16-bit samples into the encoder's sample format (null when none could be made).
TaloHelp::TResampler EncoderResampler(AVCodecContext* c) {
    // Both sides share the encoder's layout and rate, and only the sample format changes from
    // 16-bit to the encoder's.
    SwrContext* swr = nullptr;
    swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &c->ch_layout,
                        AV_SAMPLE_FMT_S16, c->sample_rate, 0, nullptr);
    // The context is owned before it is initialised, so it is freed when swr_init fails as well.
    TaloHelp::TResampler resampler(swr);
    if (!swr || swr_init(swr) < 0) return TaloHelp::TResampler();
    return resampler;
}

std::string WriteSound(AVFormatContext* output, TStream& stream, const TClipSpec& spec) {
    AVCodecContext* c = stream.Codec.get();
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    // The length is truncated to whole samples and then rounded up to whole frames: 0.4 s at 44100
    // Hz gives 17640 samples, which is 16 frames of 1152 (18432 samples), so the sound can end up
    // to one frame past the length asked for.
    const int64_t total = static_cast<int64_t>(spec.AudioSeconds * c->sample_rate);
    TaloHelp::TResampler resampler = EncoderResampler(c);
    if (!resampler) return "no sample conversion";
    for (int64_t done = 0; done < total; done += frameSize) {
        TaloHelp::TFrame frame = ToneFrame(c, resampler.get(), done, spec.ToneHertz);
        if (std::string e = Encode(output, stream, frame.get()); !e.empty()) return e;
    }
    return Encode(output, stream, nullptr);
}

} // namespace

// The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk (8 + 16) and
// the data header (8) make 36, plus the samples. The byte rate is rate × channels × 2, and a block
// is channels × 2 bytes.
void WritePcmWav(const std::string& path, const std::vector<int16_t>& samples, int rate,
                 int channels, uint16_t formatTag) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    PutU32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    PutU32(out, 16);
    PutU16(out, formatTag);
    PutU16(out, static_cast<uint16_t>(channels));
    PutU32(out, static_cast<uint32_t>(rate));
    PutU32(out, static_cast<uint32_t>(rate * channels * 2));
    PutU16(out, static_cast<uint16_t>(channels * 2));
    PutU16(out, 16);
    out.write("data", 4);
    PutU32(out, dataBytes);
    // Each signed sample is written as its two's-complement bit pattern, low byte first.
    for (int16_t sample : samples)
        PutU16(out, static_cast<uint16_t>(sample));
}

void WriteWav(const std::string& path, int frames, int rate, int channels, uint16_t formatTag) {
    // A frame holds one sample per channel, so `frames` × `channels` zeros are written.
    WritePcmWav(path, std::vector<int16_t>(size_t(frames) * channels, 0), rate, channels,
                formatTag);
}

std::string WriteClip(const std::string& path, const TClipSpec& spec) {
    AVFormatContext* raw = nullptr;
    if (int e = avformat_alloc_output_context2(&raw, nullptr, spec.Muxer, path.c_str()); e < 0)
        return Error("muxer", e);
    TaloHelp::TFormatOutput output(raw);
    // This must be set before the header is written; 0 keeps the muxer's own size.
    if (spec.PacketSize > 0) raw->packet_size = unsigned(spec.PacketSize);
    TStream video, audio;
    if (spec.VideoEncoder)
        if (std::string e = OpenEncoder(raw, spec.VideoEncoder, true, video, spec); !e.empty())
            return e;
    if (spec.AudioEncoder)
        if (std::string e = OpenEncoder(raw, spec.AudioEncoder, false, audio, spec); !e.empty())
            return e;
    if (int e = avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE); e < 0)
        return Error("open file", e);
    if (int e = avformat_write_header(raw, nullptr); e < 0) return Error("header", e);
    // The video is written in full before any sound; av_interleaved_write_frame holds packets back
    // so the file still comes out interleaved.
    if (spec.VideoEncoder)
        if (std::string e = WriteVideo(raw, video, spec.VideoFrames); !e.empty()) return e;
    if (spec.AudioEncoder)
        if (std::string e = WriteSound(raw, audio, spec); !e.empty()) return e;
    if (int e = av_write_trailer(raw); e < 0) return Error("trailer", e);
    return "";
}

std::string WriteJoinedToneClip(const std::string& path, const char* muxer, const char* encoder,
                                int secondRate, int secondChannels) {
    // Sound only, half a second per part; the first part keeps the default of 44100 Hz stereo.
    TClipSpec part{muxer, nullptr, 0, encoder, 0.5};
    part.ToneHertz = 440;
    const std::string first = path + ".first", second = path + ".second";
    if (std::string e = WriteClip(first, part); !e.empty()) return e;
    part.AudioRate = secondRate;
    part.AudioChannels = secondChannels;
    if (std::string e = WriteClip(second, part); !e.empty()) return e;
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& piece : {first, second})
            out << std::ifstream(piece, std::ios::binary).rdbuf();
    }
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    return "";
}

// The sector count rounds up: a 5000-byte stream in Form 2 needs (5000 + 2323) / 2324 = 3 sectors,
// which is 7056 bytes of data.
void WrapAsVcdDat(const std::string& programStream, const std::string& datPath, int form) {
    const size_t kSectorData = form == 1 ? 2048 : 2324;
    const char submode = form == 1 ? 0x08 : 0x62;
    std::ifstream in(programStream, std::ios::binary);
    std::vector<char> stream((std::istreambuf_iterator<char>(in)), {});
    const size_t sectors = (stream.size() + kSectorData - 1) / kSectorData;
    const uint32_t dataBytes = static_cast<uint32_t>(sectors * 2352);

    std::ofstream out(datPath, std::ios::binary);
    out.write("RIFF", 4);
    // "CDXA" (4), the fmt chunk with its header (8 + 16) and the data header (8) come before the
    // sectors.
    PutU32(out, 4 + 24 + 8 + dataBytes);
    out.write("CDXAfmt ", 8);
    PutU32(out, 16);
    const char xaFormat[16] = {0, 0, 0, 0, 0x15, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0, 0, 0};
    out.write(xaFormat, sizeof xaFormat);
    out.write("data", 4);
    PutU32(out, dataBytes);

    // Each decimal digit goes into its own nibble: 42 becomes 0x42.
    auto bcd = [](int value) { return char(((value / 10) << 4) | (value % 10)); };
    for (size_t s = 0; s < sectors; ++s) {
        // Minutes are address / 4500 (75 sectors × 60 seconds), then seconds, then the sector
        // within the second; sector 0 is address 300, so 00:04:00.
        const int address = static_cast<int>(s) + 150 * 2; // sectors start after the lead-in
        // Twelve bytes of sync, the three BCD address bytes, the mode byte, and then a four-byte
        // subheader written twice carrying the form's submode.
        const char head[24] = {0,
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               char(0xFF),
                               0,
                               bcd(address / 4500),
                               bcd(address / 75 % 60),
                               bcd(address % 75),
                               2,
                               1,
                               1,
                               submode,
                               0x0F,
                               1,
                               1,
                               submode,
                               0x0F};
        out.write(head, sizeof head);
        // The payload, then the error detection (and correction in Form 1), as filler here.
        std::vector<char> data(2352 - 24, 0);
        // s < sectors, so `from` always lies inside the stream; in the last sector only the
        // remainder is copied (352 bytes for s = 2 in the 5000-byte example) and the rest of the
        // payload stays zero.
        const size_t from = s * kSectorData;
        std::memcpy(data.data(), stream.data() + from, std::min(kSectorData, stream.size() - from));
        // Bytes from the payload's end up to 2328 are filled: 4 in Form 2 and 280 in Form 1.
        std::fill(data.begin() + std::ptrdiff_t(kSectorData), data.end(), char(0xA5));
        out.write(data.data(), std::streamsize(data.size()));
    }
}

} // namespace fixtures

namespace fixtures {

// One frame of tone is encoded once and its packet repeated with new time stamps, so the length
// costs no encoding; TClipSpec{} gives 44100 Hz stereo, which the sample count below also assumes.
std::string WriteLongAudioStream(const std::string& path, double seconds, double toneHz) {
    AVFormatContext* raw = nullptr;
    if (int e = avformat_alloc_output_context2(&raw, nullptr, "mpeg", path.c_str()); e < 0)
        return Error("muxer", e);
    TaloHelp::TFormatOutput output(raw);
    TStream audio;
    if (std::string e = OpenEncoder(raw, "mp2", false, audio, TClipSpec{}); !e.empty()) return e;
    if (int e = avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE); e < 0)
        return Error("open file", e);
    if (int e = avformat_write_header(raw, nullptr); e < 0) return Error("header", e);

    // A whole number of tone periods fits no frame, but a click every 26 ms is still a tone.
    AVCodecContext* c = audio.Codec.get();
    TaloHelp::TResampler resampler = EncoderResampler(c);
    if (!resampler) return "no sample conversion";
    TaloHelp::TFrame frame = ToneFrame(c, resampler.get(), 0, toneHz);
    TaloHelp::TPacket encoded(av_packet_alloc());
    // After the flush only the first packet is taken, and anything else the encoder holds is
    // dropped.
    avcodec_send_frame(c, frame.get());
    avcodec_send_frame(c, nullptr);
    if (avcodec_receive_packet(c, encoded.get()) < 0) return Error("no frame encoded");
    // The length truncates to whole frames: 10 s gives 441000 / 1152 = 382 frames, about 9.98 s.
    const int64_t frames = int64_t(seconds * 44100) / c->frame_size;
    for (int64_t i = 0; i < frames; ++i) {
        TaloHelp::TPacket packet(av_packet_clone(encoded.get()));
        // The copies follow one another without gaps, one frame_size apart in samples.
        packet->pts = packet->dts = i * c->frame_size;
        packet->duration = c->frame_size;
        av_packet_rescale_ts(packet.get(), c->time_base, audio.Stream->time_base);
        packet->stream_index = audio.Stream->index;
        if (int e = av_write_frame(raw, packet.get()); e < 0) return Error("write", e);
    }
    if (int e = av_write_trailer(raw); e < 0) return Error("trailer", e);
    return "";
}

// An empty string stands for both an unreadable file and a missing stream, as well as for a stream
// with no bytes.
std::string StreamBytes(const std::string& path, AVMediaType type) {
    TaloHelp::TFormatInput input = TaloHelp::OpenInput(path.c_str());
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) return "";
    const int stream = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
    if (stream < 0) return "";
    std::string bytes;
    TaloHelp::TPacket packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream)
            bytes.append(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
        // Each packet is unreferenced whether or not it was kept, so the reused packet does not
        // leak between reads.
        av_packet_unref(packet.get());
    }
    return bytes;
}

std::string CopyStream(const std::string& path, AVMediaType type, const char* muxer,
                       const std::string& target) {
    TaloHelp::TFormatInput input = TaloHelp::OpenInput(path.c_str());
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) return "cannot read";
    const int index = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
    if (index < 0) return "no such stream";
    AVFormatContext* raw = nullptr;
    if (int e = avformat_alloc_output_context2(&raw, nullptr, muxer, target.c_str()); e < 0)
        return Error("muxer", e);
    TaloHelp::TFormatOutput output(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    avcodec_parameters_copy(stream->codecpar, input->streams[index]->codecpar);
    // A tag taken from the source container may not be valid in the target, and 0 lets the muxer
    // choose its own.
    stream->codecpar->codec_tag = 0;
    stream->time_base = input->streams[index]->time_base;
    if (int e = avio_open(&raw->pb, target.c_str(), AVIO_FLAG_WRITE); e < 0)
        return Error("open file", e);
    if (int e = avformat_write_header(raw, nullptr); e < 0) return Error("header", e);
    TaloHelp::TPacket packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // The muxer may have changed the time base at the header, so packets are rescaled from
            // the source's time base; the copy is the only output stream, so its index is 0.
            av_packet_rescale_ts(packet.get(), input->streams[index]->time_base, stream->time_base);
            packet->stream_index = 0;
            if (int e = av_write_frame(raw, packet.get()); e < 0) return Error("write", e);
        }
        av_packet_unref(packet.get());
    }
    if (int e = av_write_trailer(raw); e < 0) return Error("trailer", e);
    return "";
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> FilesNamedAfter(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string other = entry.path().filename().string();
        // Bare names are returned, not paths: for "a.mp3" this finds "a.mp3.part" but leaves out
        // "a.mp3" itself.
        if (other != name && other.starts_with(name)) found.push_back(other);
    }
    return found;
}

} // namespace fixtures
