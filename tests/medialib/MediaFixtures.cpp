#include "MediaFixtures.h"

#include "FFmpegOwn.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace fixtures {
namespace {

void PutU16(std::ofstream& out, uint16_t v) {
    const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    out.write(bytes, 2);
}
void PutU32(std::ofstream& out, uint32_t v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char(v >> 24)};
    out.write(bytes, 4);
}

std::string Error(const std::string& what, int code = 0) {
    if (code == 0) return what;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return what + ": " + text;
}

struct TStream {
    AVStream* Stream = nullptr;
    TaloHelp::TCodecContext Codec;
};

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
    } else {
        c->sample_rate = spec.AudioRate;
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, spec.AudioChannels);
        c->bit_rate = spec.AudioChannels == 1 ? 64000 : 224000;
        c->time_base = {1, spec.AudioRate};
    }
    if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int e = avcodec_open2(c, codec, nullptr); e < 0) return Error("open encoder", e);
    out.Stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(out.Stream->codecpar, c);
    out.Stream->time_base = c->time_base;
    return "";
}

// Sends `frame` (null: flush) and writes every packet that comes out.
std::string Encode(AVFormatContext* output, TStream& stream, AVFrame* frame) {
    if (int e = avcodec_send_frame(stream.Codec.get(), frame); e < 0) return Error("send", e);
    TaloHelp::TPacket packet(av_packet_alloc());
    while (avcodec_receive_packet(stream.Codec.get(), packet.get()) == 0) {
        av_packet_rescale_ts(packet.get(), stream.Codec->time_base, stream.Stream->time_base);
        packet->stream_index = stream.Stream->index;
        if (int e = av_interleaved_write_frame(output, packet.get()); e < 0)
            return Error("write", e);
    }
    return "";
}

std::string WriteVideo(AVFormatContext* output, TStream& stream, int frames) {
    TaloHelp::TFrame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 352;
    frame->height = 288;
    av_frame_get_buffer(frame.get(), 0);
    for (int i = 0; i < frames; ++i) {
        av_frame_make_writable(frame.get());
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? 288 : 144;
            for (int y = 0; y < rows; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane],
                            plane == 0 ? 16 + (y + i * 8) % 220 : 128, frame->linesize[plane]);
        }
        frame->pts = i;
        if (std::string e = Encode(output, stream, frame.get()); !e.empty()) return e;
    }
    return Encode(output, stream, nullptr);
}

std::string WriteSound(AVFormatContext* output, TStream& stream, const TClipSpec& spec) {
    AVCodecContext* c = stream.Codec.get();
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    const int64_t total = static_cast<int64_t>(spec.AudioSeconds * c->sample_rate);
    const int channels = c->ch_layout.nb_channels;
    // Made as 16-bit samples, handed over in the encoder's own sample format.
    SwrContext* swr = nullptr;
    swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &c->ch_layout,
                        AV_SAMPLE_FMT_S16, c->sample_rate, 0, nullptr);
    TaloHelp::TResampler resampler(swr);
    if (!swr || swr_init(swr) < 0) return "no sample conversion";
    TaloHelp::TFrame frame;
    for (int64_t done = 0; done < total; done += frameSize) {
        frame.reset(av_frame_alloc());
        frame->format = AV_SAMPLE_FMT_S16;
        frame->nb_samples = frameSize;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        av_frame_get_buffer(frame.get(), 0);
        int16_t* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int i = 0; i < frameSize; ++i) {
            const double t = double(done + i) / c->sample_rate;
            const auto value = int16_t(16383 * std::sin(2 * M_PI * spec.ToneHertz * t));
            for (int k = 0; k < channels; ++k)
                samples[i * channels + k] = value;
        }
        TaloHelp::TFrame converted(av_frame_alloc());
        converted->format = c->sample_fmt;
        converted->nb_samples = frameSize;
        converted->sample_rate = c->sample_rate;
        av_channel_layout_copy(&converted->ch_layout, &c->ch_layout);
        av_frame_get_buffer(converted.get(), 0);
        swr_convert(swr, converted->extended_data, frameSize,
                    const_cast<const uint8_t**>(frame->extended_data), frameSize);
        converted->pts = done;
        if (std::string e = Encode(output, stream, converted.get()); !e.empty()) return e;
    }
    return Encode(output, stream, nullptr);
}

} // namespace

std::string MakeTempFolder(const std::string& tag) {
    static std::atomic<int> counter{0};
    auto folder =
        std::filesystem::temp_directory_path() /
        ("talo-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

void WriteWav(const std::string& path, int frames, int rate, int channels, uint16_t formatTag) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * channels * 2;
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
    std::vector<char> silence(dataBytes, 0);
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

std::string WriteClip(const std::string& path, const TClipSpec& spec) {
    AVFormatContext* raw = nullptr;
    if (int e = avformat_alloc_output_context2(&raw, nullptr, spec.Muxer, path.c_str()); e < 0)
        return Error("muxer", e);
    TaloHelp::TFormatOutput output(raw);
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
    if (spec.VideoEncoder)
        if (std::string e = WriteVideo(raw, video, spec.VideoFrames); !e.empty()) return e;
    if (spec.AudioEncoder)
        if (std::string e = WriteSound(raw, audio, spec); !e.empty()) return e;
    if (int e = av_write_trailer(raw); e < 0) return Error("trailer", e);
    return "";
}

std::string WriteJoinedToneClip(const std::string& path, const char* muxer, const char* encoder,
                                int secondRate, int secondChannels) {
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

void WrapAsVcdDat(const std::string& programStream, const std::string& datPath) {
    constexpr size_t kSectorData = 2324;
    std::ifstream in(programStream, std::ios::binary);
    std::vector<char> stream((std::istreambuf_iterator<char>(in)), {});
    const size_t sectors = (stream.size() + kSectorData - 1) / kSectorData;
    const uint32_t dataBytes = static_cast<uint32_t>(sectors * 2352);

    std::ofstream out(datPath, std::ios::binary);
    out.write("RIFF", 4);
    PutU32(out, 4 + 24 + 8 + dataBytes);
    out.write("CDXAfmt ", 8);
    PutU32(out, 16);
    const char xaFormat[16] = {0, 0, 0, 0, 0x15, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0, 0, 0};
    out.write(xaFormat, sizeof xaFormat);
    out.write("data", 4);
    PutU32(out, dataBytes);

    auto bcd = [](int value) { return char(((value / 10) << 4) | (value % 10)); };
    for (size_t s = 0; s < sectors; ++s) {
        const int address = static_cast<int>(s) + 150 * 2; // sectors start after the lead-in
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
                               0x62,
                               0x0F,
                               1,
                               1,
                               0x62,
                               0x0F};
        out.write(head, sizeof head);
        char data[kSectorData] = {};
        const size_t from = s * kSectorData;
        std::memcpy(data, stream.data() + from, std::min(kSectorData, stream.size() - from));
        out.write(data, sizeof data);
        const char edc[4] = {};
        out.write(edc, sizeof edc);
    }
}

} // namespace fixtures
