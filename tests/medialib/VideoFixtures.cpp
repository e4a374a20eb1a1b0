/*
 * Writes FFmpeg test clips whose pictures show their own index as a grid of white and blue cells,
 * reads that index back from a decoded B G R picture, and writes plain WAV tones. WriteClip sets
 * up a muxer and a video encoder. It paints each YUV 4:2:0 frame through a painter (PaintPicture
 * for index grids, PaintPlain for solid colours) and pushes it through Encode, then flushes. When
 * a sound encoder is given, it appends the clicks stream before the trailer. The painter and
 * ReadPictureIndex share kColumns, kRows and kMarker, so the bit order in CellIsWhite and in the
 * reading loop must change together.
 */
#include "VideoFixtures.h"

#include "FFmpegOwn.h"
#include "MediaFixtures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace fixtures {
namespace {

constexpr int kColumns = 4;
constexpr int kRows = 5; // four rows of bits and the marker row
constexpr bool kMarker[kColumns] = {true, false, false, true};

struct TYuv {
    uint8_t Y, U, V;
};
constexpr TYuv kWhite{235, 128, 128};
constexpr TYuv kBlue{41, 240, 110};
constexpr TYuv kRed{81, 90, 240};

// The marker sits in the bottom row (kRows - 1); the other rows map (row, column) to bits 15 down
// to 0, top left highest. For index 1, only row 3, column 3 (bit 0) is white.
bool CellIsWhite(int index, int column, int row) {
    if (row == kRows - 1) return kMarker[column];
    const int bit = 15 - (row * kColumns + column);
    return (index >> bit) & 1;
}

// The chroma planes are half the width and height (shift 1) under 4:2:0; each row is filled to its
// visible width only, not to its linesize.
void PaintPlain(AVFrame* frame, TYuv c) {
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        for (int y = 0; y < frame->height >> shift; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane],
                        plane == 0   ? c.Y
                        : plane == 1 ? c.U
                                     : c.V,
                        frame->width >> shift);
    }
}

// Each sample's coordinate is shifted back to luma scale before it is mapped to a cell, so chroma
// samples pick the cell of the luma beneath them. At height 48, luma row 10 gives 10 * 5 / 48 =
// row 1, and chroma row 5 becomes 10, also row 1.
void PaintPicture(AVFrame* frame, int index) {
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int width = frame->width >> shift, height = frame->height >> shift;
        for (int y = 0; y < height; ++y) {
            uint8_t* line = frame->data[plane] + y * frame->linesize[plane];
            const int row = (y << shift) * kRows / frame->height;
            for (int x = 0; x < width; ++x) {
                const int column = (x << shift) * kColumns / frame->width;
                const TYuv c = CellIsWhite(index, column, row) ? kWhite : kBlue;
                line[x] = plane == 0 ? c.Y : plane == 1 ? c.U : c.V;
            }
        }
    }
}

// Sends one frame, or nullptr to flush, then drains every packet that is ready, rescaling each
// from the codec's time base to the stream's. A receive result other than 0 (more input needed, or
// end) ends the loop normally; only a failed send or write returns false.
bool Encode(AVFormatContext* output, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    TaloHelp::TPacket packet(av_packet_alloc());
    while (avcodec_receive_packet(codec, packet.get()) == 0) {
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(output, packet.get()) < 0) return false;
    }
    return true;
}

// Writes the low `bytes` bytes of value, least significant first, as the WAV header needs.
void PutLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xFF));
}

struct TSound {
    TaloHelp::TCodecContext Codec;
    AVStream* Stream = nullptr;
};

// The global header flag must be set before avcodec_open2, and the stream is added only once the
// encoder has opened. Result: "" or what went wrong.
std::string OpenSound(AVFormatContext* output, const char* name, TSound& sound) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (!encoder) return "no sound encoder";
    sound.Codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* c = sound.Codec.get();
    c->sample_rate = 44100;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = 224000;
    c->time_base = {1, 44100};
    if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, encoder, nullptr) < 0) return "sound encoder refused the settings";
    sound.Stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(sound.Stream->codecpar, c);
    sound.Stream->time_base = c->time_base;
    return "";
}

// `ms` of silence with a click at each of `clicks` (ms).
std::string WriteClicks(AVFormatContext* output, TSound& sound, int64_t ms,
                        const std::vector<int>& clicks) {
    AVCodecContext* c = sound.Codec.get();
    // When frame_size is 0 the encoder takes any size, so 1152 is used. The last frame is always
    // full and may run past `ms`.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1152;
    const int64_t total = ms * 44100 / 1000;
    constexpr int64_t kClickSamples = 88; // 2 ms
    auto level = [&](int64_t sample) -> int16_t {
        for (int click : clicks) {
            // A click at 692 ms starts at sample 692 * 44100 / 1000 = 30517.
            const int64_t from = int64_t{click} * 44100 / 1000;
            if (sample >= from && sample < from + kClickSamples)
                return int16_t(
                    std::lround(32000 * std::sin(2 * M_PI * 3000 * (sample - from) / 44100.0)));
        }
        return 0;
    };
    for (int64_t done = 0; done < total; done += frameSize) {
        TaloHelp::TFrame frame(av_frame_alloc());
        frame->format = c->sample_fmt;
        frame->nb_samples = frameSize;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) return "sound frame";
        auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int i = 0; i < frameSize; ++i)
            samples[2 * i] = samples[2 * i + 1] = level(done + i);
        // The time base is 1/44100, so pts counts samples.
        frame->pts = done;
        if (!Encode(output, c, sound.Stream, frame.get())) return "sound encoding failed";
    }
    return Encode(output, c, sound.Stream, nullptr) ? "" : "sound flush failed";
}

// Encodes spec.Frames pictures, each painted by `paint` (frame, index).
template <typename TPaint>
std::string WriteClip(const std::string& path, const TIndexedClip& spec, TPaint paint) {
    av_log_set_level(AV_LOG_ERROR); // the muxers' advice on buffer sizes is not for tests
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, spec.Muxer, path.c_str()) < 0)
        return "no muxer";
    TaloHelp::TFormatOutput output(raw);
    const AVCodec* encoder = avcodec_find_encoder_by_name(spec.Encoder);
    if (!encoder) return "no encoder";
    TaloHelp::TCodecContext codec(avcodec_alloc_context3(encoder));
    codec->width = spec.Width;
    codec->height = spec.Height;
    // The time base is the inverse of the rate, so pts i is picture i; 30000/1001 gives a time
    // base of 1001/30000.
    codec->time_base = {spec.RateDen, spec.Rate};
    codec->framerate = {spec.Rate, spec.RateDen};
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->gop_size = spec.Gop;
    codec->max_b_frames = 2;
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    // With QSCALE, this lambda fixes the quantiser at 3; each frame repeats it at 208.
    codec->global_quality = FF_QP2LAMBDA * 3;
    if (raw->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec.get(), encoder, nullptr) < 0) return "encoder refused the settings";
    AVStream* stream = avformat_new_stream(raw, nullptr);
    avcodec_parameters_from_context(stream->codecpar, codec.get());
    stream->time_base = codec->time_base;
    TSound sound;
    if (spec.SoundEncoder)
        if (std::string error = OpenSound(raw, spec.SoundEncoder, sound); !error.empty())
            return error;
    // The file is opened only after every stream exists, because the header describes them all.
    if (avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot write the file";
    if (avformat_write_header(raw, nullptr) < 0) return "header";

    TaloHelp::TFrame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = spec.Width;
    frame->height = spec.Height;
    // One buffer is reused for every picture; av_frame_make_writable gives a fresh one when the
    // encoder still holds the previous one.
    av_frame_get_buffer(frame.get(), 0);
    for (int i = 0; i < spec.Frames; ++i) {
        av_frame_make_writable(frame.get());
        paint(frame.get(), i);
        frame->pts = i;
        frame->quality = codec->global_quality;
        if (!Encode(raw, codec.get(), stream, frame.get())) return "encoding failed";
    }
    if (!Encode(raw, codec.get(), stream, nullptr)) return "flush failed";
    if (spec.SoundEncoder) {
        // The sound is as long as the pictures: 60 pictures at 30/1 give 1000 * 60 * 1 / 30 = 2000
        // ms.
        const int64_t ms = int64_t{1000} * spec.Frames * spec.RateDen / spec.Rate;
        if (std::string error = WriteClicks(raw, sound, ms, spec.Clicks); !error.empty())
            return error;
    }
    if (av_write_trailer(raw) < 0) return "trailer";
    return "";
}

} // namespace

std::string WriteIndexedClip(const std::string& path, const TIndexedClip& spec) {
    return WriteClip(path, spec, PaintPicture);
}

std::string WriteTwoColourClip(const std::string& path, const TIndexedClip& spec, int firstBlue) {
    return WriteClip(path, spec, [firstBlue](AVFrame* frame, int index) {
        PaintPlain(frame, index < firstBlue ? kRed : kBlue);
    });
}

// Samples the centre of each cell. y counts from the top, but rows are stored bottom first, so row
// height - 1 - y is read. Bytes are B G R, so a high p[0] with low p[1] and p[2] is blue.
int ReadPictureIndex(const uint8_t* picture, int width, int height, int stride) {
    if (stride == 0) stride = width * 3;
    auto white = [&](int column, int row) -> int {
        // At width 64, column 0 is sampled at x = 64 / 8 = 8 and column 3 at 7 * 64 / 8 = 56.
        const int x = (2 * column + 1) * width / (2 * kColumns);
        const int y = (2 * row + 1) * height / (2 * kRows); // from the top
        const uint8_t* p = picture + size_t(height - 1 - y) * stride + size_t(x) * 3;
        if (p[0] > 160 && p[1] > 160 && p[2] > 160) return 1;
        if (p[0] > 160 && p[1] < 100 && p[2] < 100) return 0;
        return -1; // neither white nor blue: red and blue swapped, or no picture at all
    };
    // The marker is checked first, so a flipped or colour-swapped picture gives -1 before any bit
    // is read.
    for (int column = 0; column < kColumns; ++column)
        if (white(column, kRows - 1) != int(kMarker[column])) return -1;
    int index = 0;
    for (int row = 0; row < kRows - 1; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int bit = white(column, row);
            if (bit < 0) return -1;
            // Cells are read row by row, left to right, most significant bit first, which matches
            // 15 - (row * 4 + column) in CellIsWhite.
            index = index * 2 + bit;
        }
    return index;
}

// The header holds a 16-byte fmt chunk for PCM (1): two channels, 44100 Hz, 44100 * 4 bytes a
// second, 4-byte frames, 16 bits. The RIFF size is 36 plus the data bytes.
void WriteToneWav(const std::string& path, int ms, double hz) {
    // 100 ms gives 4410 frames, which is 17640 data bytes.
    const uint32_t frames = uint32_t(int64_t{ms} * 44100 / 1000);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    PutLe(out, 36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, 2, 2);
    PutLe(out, 44100, 4);
    PutLe(out, 44100 * 4, 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    out.write("data", 4);
    PutLe(out, frames * 4, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // With hz 0 every sine is 0, so the file is silence.
        const int16_t v = int16_t(std::lround(12000 * std::sin(2 * M_PI * hz * i / 44100.0)));
        PutLe(out, uint16_t(v), 2);
        PutLe(out, uint16_t(v), 2);
    }
}

std::string WriteFiftyPictures(const std::string& folder, const TClipForm& form) {
    const std::string path = folder + form.Name;
    // For the DAT form the program stream is written to a file of its own first, then wrapped into
    // `path`.
    const std::string written = form.Dat ? folder + "for-dat.mpg" : path;
    const std::string error =
        WriteIndexedClip(written, {.Width = 352, .Height = 288, .Frames = 50, .Muxer = form.Muxer});
    // An error is returned as it stands; without the DAT form the error or "" is the result.
    if (!error.empty() || !form.Dat) return error;
    WrapAsVcdDat(written, path);
    return "";
}

} // namespace fixtures
