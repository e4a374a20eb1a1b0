/*
 * Draws the test pictures, plays the editor's producer side of the shared making memory, and reads
 * finished movies back with FFmpeg for the tests to check. PaintFrame and FrameImage draw one
 * pattern: a red top band, a blue bottom band, a middle strip of eight black or white bits that
 * spell the frame index, and grey elsewhere. ReadFrameIndex reads those bits back from a decoded
 * picture. The producer helpers wait until Consumed has caught up before they write the next
 * frame, then raise Produced, and -1 in either counter marks an ended or aborted run. The readers
 * decode a file's streams into pictures, timings, flashes, clicks and stored YUV values.
 */
#include "MakingFixtures.h"

#include "FFmpegOwn.h"
#include "HelpConventions.h"
#include "MusicSource.h"
#include "TestWait.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace fixtures {
namespace {

// Fields are in blue, green, red order, the byte order in which PaintFrame and PaintQuarters write
// each pixel.
struct TBgr {
    uint8_t B, G, R;
};
// Black and white sit at 16 and 240, more than 100 away from the grey level of 128 that
// ReadFrameIndex splits bits at.
constexpr TBgr kGrey{128, 128, 128}, kRed{40, 40, 200}, kBlue{200, 60, 30};
constexpr TBgr kBlack{16, 16, 16}, kWhite{240, 240, 240};
// Only the low eight bits of an index are drawn, so indices 0 to 255 each give a distinct picture.
constexpr int kBits = 8;

// The colour of (x, y), counted from the top left.
TBgr PatternAt(int x, int y, int width, int height, int index) {
    // With height 30, rows 0-4 are red, rows 25-29 are blue, rows 10-19 hold the bits, and the
    // rest are grey.
    if (y < height / 6) return kRed;
    if (y >= height - height / 6) return kBlue;
    if (y >= height / 3 && y < height - height / 3) {
        // Each bit gets width/8 columns, most significant first. With width 40 and index 5
        // (00000101), columns 25-29 and 35-39 are white.
        const int bit = x * kBits / width;
        return (index >> (kBits - 1 - bit)) & 1 ? kWhite : kBlack;
    }
    return kGrey;
}

} // namespace

// Rows are stored bottom-up and unpadded: picture row y starts at (height-1-y)*width*3. So rows
// must hold width*height*3 bytes.
void PaintFrame(uint8_t* rows, int width, int height, int index) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const TBgr c = PatternAt(x, y, width, height, index);
            row[3 * x] = c.B;
            row[3 * x + 1] = c.G;
            row[3 * x + 2] = c.R;
        }
    }
}

// The same pattern, top-down and in RGB order. Each row is written through scanLine, so any row
// padding in the QImage is skipped.
QImage FrameImage(int width, int height, int index) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const TBgr c = PatternAt(x, y, width, height, index);
            line[3 * x] = c.R;
            line[3 * x + 1] = c.G;
            line[3 * x + 2] = c.B;
        }
    }
    return image;
}

// Samples the middle row at the centre of each bit's column, x = (2*bit+1)*width/16, which gives
// 2, 7, 12 and so on for width 40. It builds the index most significant bit first, with grey above
// 128 reading as 1.
int ReadFrameIndex(const QImage& picture) {
    int index = 0;
    const int y = picture.height() / 2;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = (2 * bit + 1) * picture.width() / (2 * kBits);
        index = index * 2 + (qGray(picture.pixel(x, y)) > 128 ? 1 : 0);
    }
    return index;
}

// Gives the mean absolute difference per colour byte, from 0 to 255. Pictures of different sizes
// count as 255, the largest value possible.
double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    int64_t sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return double(sum) / (double(x.width()) * x.height() * 3);
}

// The buffer starts all zero. FramePointer points into it, so it stays valid only as long as
// Buffer is not reallocated.
TMakingMemory::TMakingMemory(int width, int height, int64_t stopLimit)
    : StopLimit(stopLimit), Buffer(size_t(width) * height * 3, 0) {
    FramePointer = reinterpret_cast<char*>(Buffer.data());
}

// Waits until the consumer has taken every produced frame, or either side has written -1. Returns
// false on a timeout or an abort. With Produced 3 it keeps polling while Consumed is 2, and
// succeeds once Consumed reaches 3.
bool WaitUntilTaken(TMakingMemory& memory) {
    using TaloHelp::LoadCaller;
    int32_t consumed = 0;
    const bool settled = testwait::WaitUntil([&] {
        consumed = LoadCaller(&memory.Consumed);
        return consumed == -1 || consumed >= LoadCaller(&memory.Produced);
    });
    // consumed holds the value seen on the last poll, so an abort found there is told apart from a
    // catch-up.
    return settled && consumed != -1;
}

// Paints indices first to first+count-1, one at a time. Each is painted only after the previous
// one has been taken, because all frames share the one buffer. It does not wait for the last frame
// to be taken.
bool ProducePainted(TMakingMemory& memory, int first, int count, const TFramePainter& paint) {
    for (int index = first; index < first + count; ++index) {
        if (!WaitUntilTaken(memory)) return false;
        paint(memory.Buffer.data(), index);
        // Produced is raised only after painting, so the consumer never sees a half-painted frame
        // as ready.
        TaloHelp::StoreCaller(&memory.Produced, TaloHelp::LoadCaller(&memory.Produced) + 1);
    }
    return true;
}

bool ProduceFrames(TMakingMemory& memory, int width, int height, int first, int count) {
    return ProducePainted(memory, first, count, [&](uint8_t* rows, int index) {
        PaintFrame(rows, width, height, index);
    });
}

// True once the next sound block, ending 1 + kMusicSampleUnits after the current position, would
// pass the stop limit.
bool WaitForSoundAtStopLimit(int64_t* audioPosition, int64_t* stopLimit) {
    using TaloHelp::LoadCaller;
    // The music source may hold for the pictures, and breaks out of the limit only after 20 s.
    return testwait::WaitUntil([&] {
        const int64_t nextEnd = LoadCaller(audioPosition) + 1 + TaloHelp::kMusicSampleUnits;
        return nextEnd > LoadCaller(stopLimit);
    });
}

// Both counters at -1 mark the end of the stream for the source.
void MarkEnd(TMakingMemory& memory) {
    TaloHelp::StoreCaller<int32_t>(&memory.Consumed, -1);
    TaloHelp::StoreCaller<int32_t>(&memory.Produced, -1);
}

namespace {

// Converts any decoded pixel format to RGB24. It uses the QImage's bytesPerLine as the stride, so
// padded rows are honoured.
QImage ToImage(const AVFrame* frame) {
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    TaloHelp::TScaler scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

// Drains every picture the decoder has ready. A single B picture is enough to set HasBFrames.
void Collect(TMovieProbe& probe, AVCodecContext* decoder, AVFrame* frame) {
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        if (frame->pict_type == AV_PICTURE_TYPE_B) probe.HasBFrames = true;
        probe.Pictures.push_back(ToImage(frame));
        av_frame_unref(frame);
    }
}

} // namespace

// file_size reports uintmax_t(-1) through the error code on failure, so an unreadable path leaves
// FileSize at -1.
TMovieProbe ProbeMovie(const std::string& path) {
    TMovieProbe probe;
    std::error_code ec;
    probe.FileSize = int64_t(std::filesystem::file_size(path, ec));
    TaloHelp::TFormatInput input = TaloHelp::OpenInput(path.c_str());
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) {
        probe.Error = "cannot read " + path;
        return probe;
    }
    // The container duration is in AV_TIME_BASE units, and an unknown or zero duration is reported
    // as 0.
    probe.DurationSeconds = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video < 0 || audio < 0) {
        probe.Error = "a stream is missing";
        return probe;
    }
    const AVStream* v = input->streams[video];
    const AVStream* a = input->streams[audio];
    probe.VideoCodec = avcodec_get_name(v->codecpar->codec_id);
    probe.AudioCodec = avcodec_get_name(a->codecpar->codec_id);
    probe.Width = v->codecpar->width;
    probe.Height = v->codecpar->height;
    // Falls back to r_frame_rate when the average rate has a zero numerator.
    const AVRational rate = v->avg_frame_rate.num ? v->avg_frame_rate : v->r_frame_rate;
    probe.RateNum = rate.num;
    probe.RateDen = rate.den;
    probe.VideoTag = v->codecpar->codec_tag;
    // The raw stream header ratio is kept apart from the one FFmpeg guesses from the stream and
    // codec parameters.
    probe.HeaderSarNum = v->sample_aspect_ratio.num;
    probe.HeaderSarDen = v->sample_aspect_ratio.den;
    const AVRational sar =
        av_guess_sample_aspect_ratio(input.get(), input->streams[video], nullptr);
    probe.SarNum = sar.num;
    probe.SarDen = sar.den;
    probe.SampleRate = a->codecpar->sample_rate;
    probe.Channels = a->codecpar->ch_layout.nb_channels;
    probe.AudioBitRate = a->codecpar->bit_rate;

    const AVCodec* codec = avcodec_find_decoder(v->codecpar->codec_id);
    TaloHelp::TCodecContext decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), v->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        probe.Error = "no decoder";
        return probe;
    }
    TaloHelp::TPacket packet(av_packet_alloc());
    TaloHelp::TFrame frame(av_frame_alloc());
    int videoPackets = 0;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        // A packet's end in seconds is measured from the stream's start. With time base 1/25, pts
        // 24, duration 1 and start 0, the end is 1.0 s. The largest end seen is kept for each of
        // the two streams.
        if (packet->pts != AV_NOPTS_VALUE) {
            const double end = double(packet->pts + packet->duration) * av_q2d(stream->time_base) -
                               (stream->start_time != AV_NOPTS_VALUE
                                    ? stream->start_time * av_q2d(stream->time_base)
                                    : 0);
            double& last = packet->stream_index == video ? probe.VideoSeconds : probe.AudioSeconds;
            if (packet->stream_index == video || packet->stream_index == audio)
                last = std::max(last, end);
        }
        if (packet->stream_index == video) {
            // Key frames are recorded by their position among the video packets in read order,
            // counted from 0.
            if (packet->flags & AV_PKT_FLAG_KEY) probe.KeyFrames.push_back(videoPackets);
            ++videoPackets;
            avcodec_send_packet(decoder.get(), packet.get());
            Collect(probe, decoder.get(), frame.get());
        }
        av_packet_unref(packet.get());
    }
    // An empty packet flushes the decoder, so pictures it still holds, such as those behind B
    // frames, are collected too.
    avcodec_send_packet(decoder.get(), nullptr);
    Collect(probe, decoder.get(), frame.get());
    return probe;
}

namespace {

// Mean brightness of a decoded picture, 0 to 255.
double Brightness(const AVFrame* frame) {
    // Point-samples the picture to one grey byte per pixel. Returns 0 when no converter can be
    // made or the picture is empty.
    std::vector<uint8_t> grey(size_t(frame->width) * frame->height);
    TaloHelp::TScaler scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler) return 0;
    uint8_t* planes[4] = {grey.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    int64_t sum = 0;
    for (uint8_t value : grey)
        sum += value;
    return grey.empty() ? 0 : double(sum) / double(grey.size());
}

// Seconds at which a decoded frame begins; `otherwise` when it carries no time stamp.
double StartSeconds(const AVFrame* frame, AVRational base, double otherwise) {
    // best_effort_timestamp is converted with the stream's time base.
    return frame->best_effort_timestamp != AV_NOPTS_VALUE
               ? double(frame->best_effort_timestamp) * av_q2d(base)
               : otherwise;
}

// Feeds every packet of the stream to its decoder, then drains it; `take` sees each frame.
bool DecodeAll(TaloHelp::TDecoderStream& stream, const std::function<void(const AVFrame*)>& take) {
    // Returns false without decoding when the file or the decoder cannot be opened. Packets of
    // other streams are read and dropped.
    if (!stream.Input || avcodec_open2(stream.Context.get(), stream.Codec, nullptr) < 0)
        return false;
    TaloHelp::TPacket packet(av_packet_alloc());
    TaloHelp::TFrame frame(av_frame_alloc());
    auto receive = [&] {
        while (avcodec_receive_frame(stream.Context.get(), frame.get()) >= 0) {
            take(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(stream.Input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream.Index) {
            avcodec_send_packet(stream.Context.get(), packet.get());
            receive();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(stream.Context.get(), nullptr);
    receive();
    return true;
}

// A picture counts as white when its mean brightness is above mid-grey. At 48000 Hz the quiet gap
// is 4800 samples.
constexpr double kFlashBrightness = 128;
constexpr float kLoud = 0.25f;    // of full scale: a click
constexpr double kQuietGap = 0.1; // seconds of quiet before a click

} // namespace

// Copies the luma plane row by row, because linesize may exceed the width. Once any picture is not
// 8-bit planar YUV, planar stays false and the later pictures are skipped.
std::vector<QImage> ReadLumaPlanes(const std::string& path) {
    std::vector<QImage> planes;
    bool planar = true;
    TaloHelp::TDecoderStream video = TaloHelp::FindDecoderStream(path.c_str(), AVMEDIA_TYPE_VIDEO);
    const bool decoded = DecodeAll(video, [&](const AVFrame* frame) {
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
        planar = planar && format && !(format->flags & AV_PIX_FMT_FLAG_RGB) &&
                 (format->flags & AV_PIX_FMT_FLAG_PLANAR) && format->comp[0].depth == 8;
        if (!planar) return;
        QImage& plane = planes.emplace_back(frame->width, frame->height, QImage::Format_Grayscale8);
        for (int y = 0; y < frame->height; ++y)
            std::memcpy(plane.scanLine(y), frame->data[0] + y * frame->linesize[0],
                        size_t(frame->width));
    });
    // Gives an empty list rather than a partial one when decoding fails or any picture was of
    // another format.
    if (!decoded || !planar) planes.clear();
    return planes;
}

// A flash is a white picture after a non-white one, or the first picture if it is white. A click
// is a loud sample after the quiet gap.
TFlashesAndClicks ReadFlashesAndClicks(const std::string& path) {
    TFlashesAndClicks found;
    TaloHelp::TDecoderStream video = TaloHelp::FindDecoderStream(path.c_str(), AVMEDIA_TYPE_VIDEO);
    bool wasWhite = false;
    double nextPicture = 0;
    int pictureCount = 0;
    const bool pictures = DecodeAll(video, [&](const AVFrame* frame) {
        const AVRational base = video.Stream()->time_base;
        const double at = StartSeconds(frame, base, nextPicture);
        // The first picture sets FirstPicture unconditionally. Later ones lower it only if they
        // start earlier, as reordered time stamps can.
        if (pictureCount++ == 0 || at < found.FirstPicture) found.FirstPicture = at;
        // A picture without a time stamp takes the previous picture's time, not a time advanced by
        // one frame.
        nextPicture = at;
        const bool white = Brightness(frame) > kFlashBrightness;
        if (white && !wasWhite) found.Flashes.push_back(at);
        wasWhite = white;
    });

    // The mono converter is built from the first audio frame's layout, format and rate, and reused
    // for the rest.
    TaloHelp::TDecoderStream audio = TaloHelp::FindDecoderStream(path.c_str(), AVMEDIA_TYPE_AUDIO);
    TaloHelp::TResampler toMono;
    double nextSample = 0;
    int64_t quiet = 0;
    const bool sound = DecodeAll(audio, [&](const AVFrame* frame) {
        // Mono floats at the stream's own rate: no resampling, so no delay.
        if (!toMono) {
            SwrContext* made = nullptr;
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            AVChannelLayout in = frame->ch_layout; // FFmpeg 5.1 takes the layouts unconst
            // If the converter cannot be made, toMono stays empty and the next frame tries again.
            if (swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate, &in,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0,
                                    nullptr) < 0)
                return;
            toMono.reset(made);
            if (swr_init(made) < 0) return;
        }
        // Input and output rates are equal, so nb_samples is enough room.
        std::vector<float> samples(size_t(frame->nb_samples));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
        const int made =
            swr_convert(toMono.get(), out, frame->nb_samples,
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        // A frame without a time stamp is taken to start where the previous one ended.
        const double at = StartSeconds(frame, audio.Stream()->time_base, nextSample);
        for (int i = 0; i < made; ++i) {
            // quiet carries over from frame to frame. Any loud sample resets it, so a long loud
            // stretch gives one click, at its first sample.
            if (std::abs(samples[size_t(i)]) < kLoud) {
                ++quiet;
                continue;
            }
            if (quiet >= int64_t(kQuietGap * frame->sample_rate))
                found.Clicks.push_back(at + double(i) / frame->sample_rate);
            quiet = 0;
        }
        // The end of this frame is the fallback start of the next.
        nextSample = at + double(frame->nb_samples) / frame->sample_rate;
    });
    if (!pictures || !sound) found.Error = "cannot decode both streams of " + path;
    return found;
}

namespace {

// BT.601: the colour of Y, U, V in video range (Y 16-235, U and V 16-240) or full range.
TStoredColour ColourOf(int y, int u, int v, bool fullRange) {
    // In video range Y 16 maps to 0 and Y 235 to 255. So Y 235 with U = V = 128 gives R = G = B =
    // 255.
    const double luma = fullRange ? y : (y - 16) * 255.0 / 219.0;
    const double blue = fullRange ? u - 128.0 : (u - 128) * 255.0 / 224.0;
    const double red = fullRange ? v - 128.0 : (v - 128) * 255.0 / 224.0;
    // The raw Y, U and V values are kept next to the derived R, G and B.
    TStoredColour colour{y, u, v};
    colour.R = luma + 1.402 * red;
    colour.G = luma - 0.344136 * blue - 0.714136 * red;
    colour.B = luma + 1.772 * blue;
    return colour;
}

} // namespace

// Gives one list per picture, holding the colour at each point. Chroma is sampled at the point
// shifted by the subsampling, so in 4:2:0 the point (10,7) reads chroma at (5,3).
TStoredColours ReadStoredColours(const std::string& path, const std::vector<QPoint>& points) {
    TStoredColours found;
    TaloHelp::TDecoderStream video = TaloHelp::FindDecoderStream(path.c_str(), AVMEDIA_TYPE_VIDEO);
    const bool decoded = DecodeAll(video, [&](const AVFrame* frame) {
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
        if (!format || (format->flags & AV_PIX_FMT_FLAG_RGB) || format->nb_components != 3 ||
            !(format->flags & AV_PIX_FMT_FLAG_PLANAR) || format->comp[0].depth != 8) {
            found.Error = "the pictures are not 8-bit planar YUV";
            // A picture of the wrong format sets Error and adds no entry, but the later pictures
            // are still read.
            return;
        }
        // Full range comes either from the frame's range flag or from the YUVJ formats, which
        // imply it.
        found.FullRange =
            frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
            frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P;
        std::vector<TStoredColour>& picture = found.Pictures.emplace_back();
        for (const QPoint& point : points) {
            const int cx = point.x() >> format->log2_chroma_w;
            const int cy = point.y() >> format->log2_chroma_h;
            picture.push_back(ColourOf(frame->data[0][point.y() * frame->linesize[0] + point.x()],
                                       frame->data[1][cy * frame->linesize[1] + cx],
                                       frame->data[2][cy * frame->linesize[2] + cx],
                                       found.FullRange));
        }
    });
    // A decode failure replaces any format error.
    if (!decoded) found.Error = "cannot decode the pictures of " + path;
    return found;
}

// Quarter index is (bottom half ? 2 : 0) + (right half ? 1 : 0), counted in picture rows from the
// top, while rows are stored bottom-up as in PaintFrame.
void PaintQuarters(uint8_t* rows, int width, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const TRgb& colour =
                kQuarterColours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            row[3 * x] = uint8_t(colour.B);
            row[3 * x + 1] = uint8_t(colour.G);
            row[3 * x + 2] = uint8_t(colour.R);
        }
    }
}

// The middles are in kQuarterColours order. For 40x30 they are (10,7), (30,7), (10,22) and
// (30,22).
std::vector<QPoint> QuarterMiddles(int width, int height) {
    return {{width / 4, height / 4},
            {3 * width / 4, height / 4},
            {width / 4, 3 * height / 4},
            {3 * width / 4, 3 * height / 4}};
}

// Expects quarter 0 at full white luma and quarter 1 at full black luma, with neutral chroma in
// quarters 0-2. All four must be within 1 of their RGB value. The luma limits are 255 and 0 in
// full range, 235 and 16 in video range.
TStoredColours ExpectQuartersKeepTheirValues(const std::string& path, int width, int height,
                                             size_t pictures) {
    const std::vector<QPoint> points = QuarterMiddles(width, height);
    const TStoredColours stored = ReadStoredColours(path, points);
    EXPECT_EQ(stored.Error, "");
    EXPECT_EQ(stored.Pictures.size(), pictures);
    const int white = stored.FullRange ? 255 : 235, black = stored.FullRange ? 0 : 16;
    for (size_t k = 0; k < stored.Pictures.size(); ++k) {
        SCOPED_TRACE("picture " + std::to_string(k));
        const std::vector<TStoredColour>& picture = stored.Pictures[k];
        EXPECT_EQ(picture[0].Y, white);
        EXPECT_EQ(picture[1].Y, black);
        for (int q : {0, 1, 2}) {
            EXPECT_EQ(picture[q].U, 128) << "quarter " << q;
            EXPECT_EQ(picture[q].V, 128) << "quarter " << q;
        }
        for (size_t q = 0; q < points.size(); ++q) {
            EXPECT_NEAR(picture[q].R, kQuarterColours[q].R, 1.0) << "quarter " << q;
            EXPECT_NEAR(picture[q].G, kQuarterColours[q].G, 1.0) << "quarter " << q;
            EXPECT_NEAR(picture[q].B, kQuarterColours[q].B, 1.0) << "quarter " << q;
        }
    }
    return stored;
}

// Saves nothing unless the running test has already failed and the picture is not null. The file
// goes to the temporary folder as name.png, and a failure message names its path.
void SavePictureOnFailure(const QImage& picture, const std::string& name) {
    if (!::testing::Test::HasFailure() || picture.isNull()) return;
    const auto path = std::filesystem::temp_directory_path() / (name + ".png");
    picture.save(QString::fromStdString(path.string()));
    ADD_FAILURE() << "picture saved to " << path;
}

} // namespace fixtures
