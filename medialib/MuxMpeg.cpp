/*
 * Joins the first video stream of one file and the first audio stream of another into a new MPEG
 * program stream, copying packets without re-encoding. Begin opens both inputs, picks the muxer
 * from the picture size and codec, copies each stream's parameters into the output, writes the
 * header and then starts a thread that runs Copy. Copy holds one pending packet per input, always
 * writes the earlier of the two through Write, and then writes the trailer. State reads the
 * atomics that the thread updates. TearDown sets quit_ and joins the thread before it frees the
 * contexts, so the thread never touches a freed input.
 */
#include "MuxMpeg.h"

#include "FFmpegError.h"
#include "Log.h"
#include "MpegFormats.h"
#include "MpegKit.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstdio>
#include <string_view>

namespace TaloHelp {
namespace {

// The clock for position_ and duration_, at 10,000,000 ticks a second. State hands both values out
// through UnitsToMs.
constexpr AVRational kUnits{1, 10000000}; // 100 ns

// What the log lines of this stage begin with.
constexpr const char* kLogStage = "remultiplexing";

// Opens `path` and finds its first stream of `type`; null when there is none.
TFormatInput OpenStream(const std::string& path, AVMediaType type, int& index) {
    // An empty name fails before anything is opened, so Begin fails whenever either input name is
    // missing.
    if (path.empty()) return nullptr;
    TFormatInput input = OpenInput(path.c_str());
    if (!input) return nullptr;
    // Elementary streams carry no time stamps of their own: the parser makes them.
    input->flags |= AVFMT_FLAG_GENPTS;
    // This fills in the codec parameters that Begin copies and the duration that DurationUnits
    // reads. An input whose stream info cannot be found is dropped.
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
    // On failure the index holds a negative code. Callers go by the null return, not by the index.
    index = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
    return index < 0 ? nullptr : std::move(input);
}

// The disc format whose picture size and MPEG version the video has, else a plain stream.
const char* MuxerFor(const AVCodecParameters* video) {
    // The disc muxer is used only when the codec matches the MPEG version that the format asks
    // for. For example, an MPEG-1 picture of a size whose format wants MPEG-2 gets the plain
    // "mpeg" muxer.
    const TMpegFormat& format = MpegFormatFor(video->width, video->height);
    const AVCodecID wanted = format.Mpeg == 2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO;
    return video->codec_id == wanted ? format.Muxer : "mpeg";
}

// The container duration is in microseconds, and times 10 gives 100-ns units. For example, 90 s is
// 90,000,000 µs, which becomes 900,000,000 units. An unknown or zero duration gives 0.
int64_t DurationUnits(const AVFormatContext* input) {
    return input->duration > 0 ? input->duration * 10 : 0; // microseconds
}

} // namespace

// The copy thread must be joined before the members it uses are destroyed.
TMuxMpegGraph::~TMuxMpegGraph() {
    TearDown();
}

bool TMuxMpegGraph::Begin(const std::string& video, const std::string& audio,
                          const std::string& output) {
    if (output.empty()) return false;
    // As in End, any copy that is still running is stopped before the members are reused.
    PrepareStart();
    video_ = OpenStream(video, AVMEDIA_TYPE_VIDEO, videoIndex_);
    audio_ = OpenStream(audio, AVMEDIA_TYPE_AUDIO, audioIndex_);
    // Both inputs must open. TearDown releases whichever one did open.
    if (!video_ || !audio_) {
        TearDown();
        return false;
    }
    const AVCodecParameters* picture = video_->streams[videoIndex_]->codecpar;
    const char* muxer = MuxerFor(picture);
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, muxer, output.c_str()) < 0 || !context) {
        TearDown();
        return false;
    }
    // From here on output_ owns the context, so every later failure frees it through TearDown.
    output_.reset(context);
    const TMuxPacking packing = MuxPackingFor(muxer);
    // Packet size and mux rate are set only when positive, so zero keeps the muxer's defaults.
    // Preload is set whenever it is not negative, so a preload of 0 is set explicitly.
    if (packing.PacketSize > 0) context->packet_size = unsigned(packing.PacketSize);
    if (packing.MuxRate > 0) av_opt_set_int(context->priv_data, "muxrate", packing.MuxRate, 0);
    if (packing.PreloadUs >= 0) av_opt_set_int(context->priv_data, "preload", packing.PreloadUs, 0);

    // Output stream 0 is the video and stream 1 is the audio. Copy and ReadNext use these
    // positions as outIndex.
    for (AVStream* source : {video_->streams[videoIndex_], audio_->streams[audioIndex_]}) {
        AVStream* stream = avformat_new_stream(context, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0) {
            TearDown();
            return false;
        }
        // Clearing the tag lets the MPEG muxer choose its own tag instead of the input
        // container's.
        stream->codecpar->codec_tag = 0;
        // This is only a starting value, because writing the header may choose another time base.
        // For that reason ReadNext rescales to the output stream's time base read afterwards.
        stream->time_base = source->time_base;
    }
    int code = avio_open(&context->pb, output.c_str(), AVIO_FLAG_WRITE);
    if (code >= 0) code = avformat_write_header(context, nullptr);
    if (code < 0) {
        LogFFmpegError(kLogStage, "cannot start " + output, code);
        // A non-null pb means avio_open created the file, so the half-written file is removed.
        // When avio_open itself failed, nothing is deleted.
        const bool created = context->pb != nullptr;
        TearDown();
        if (created) std::remove(output.c_str());
        return false;
    }
    // The longer of the two inputs is used, or 0 when neither tells its duration.
    duration_ = std::max(DurationUnits(video_.get()), DurationUnits(audio_.get()));
    position_.store(0);
    quit_.store(false);
    copying_.store(true);
    // Everything is reset before the thread starts, so State never reports a previous run.
    running_ = true;
    // Copy runs until both inputs end, a write fails, or TearDown sets quit_.
    copier_ = std::thread([this] { Copy(); });
    return true;
}

bool TMuxMpegGraph::State(int32_t* position, int32_t* duration, int32_t* state) const {
    if (!running_) return false;
    if (position) StoreCaller(position, UnitsToMs(position_.load()));
    if (duration) StoreCaller(duration, UnitsToMs(duration_));
    if (state) StoreCaller<int32_t>(state, copying_.load() ? 2 : 0);
    return true;
}

// Packets of other streams in the same input are dropped. quit_ ends the search between reads.
bool TMuxMpegGraph::ReadNext(AVFormatContext* input, int index, int outIndex, AVPacket* packet) {
    while (!quit_.load()) {
        if (av_read_frame(input, packet) < 0) return false;
        if (packet->stream_index == index) {
            // The muxer expects time stamps in the output stream's time base, which may differ
            // from the input's.
            av_packet_rescale_ts(packet, input->streams[index]->time_base,
                                 output_->streams[outIndex]->time_base);
            packet->stream_index = outIndex;
            // A byte offset in the input file means nothing in the output.
            packet->pos = -1;
            return true;
        }
        // Unreferencing the dropped packet lets the next read fill a clean one.
        av_packet_unref(packet);
    }
    return false;
}

bool TMuxMpegGraph::Write(AVPacket* packet) {
    const AVStream* stream = output_->streams[packet->stream_index];
    // The decode stamp is preferred because it follows write order. pts is used only when dts is
    // missing.
    const int64_t at = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (at != AV_NOPTS_VALUE) {
        // The position is counted from the stream's start, and a missing (negative) start counts
        // as 0. For example, start 90000 and dts 180000 in 1/90000 give 1 s, which is 10,000,000
        // units.
        const int64_t units =
            av_rescale_q(at - std::max<int64_t>(stream->start_time, 0), stream->time_base, kUnits);
        // The position only grows, so it never steps back while the two streams alternate.
        if (units > position_.load()) position_.store(units);
    }
    const int code = av_interleaved_write_frame(output_.get(), packet);
    if (code < 0) LogFFmpegError(kLogStage, "writing failed", code);
    return code >= 0;
}

void TMuxMpegGraph::Copy() {
    TPacket pending[2] = {TPacket(av_packet_alloc()), TPacket(av_packet_alloc())};
    AVFormatContext* inputs[2] = {video_.get(), audio_.get()};
    const int indexes[2] = {videoIndex_, audioIndex_};
    bool held[2] = {false, false};
    // If a packet cannot be allocated, ok is false and Copy goes straight to the trailer.
    bool ok = pending[0] && pending[1];
    // held[i] stays false for a stream that has no packet at all.
    for (int i = 0; ok && i < 2; ++i)
        held[i] = ReadNext(inputs[i], indexes[i], i, pending[i].get());
    // Always the earlier of the two packets held, so both streams advance together.
    while (ok && (held[0] || held[1]) && !quit_.load()) {
        int next = held[0] ? 0 : 1;
        if (held[0] && held[1]) {
            const AVPacket* v = pending[0].get();
            const AVPacket* a = pending[1].get();
            // Audio is written first only when both dts are known and the audio one is strictly
            // earlier; a tie or a missing stamp goes to video. For example, video at 3600/90000
            // (40 ms) and audio at 1152/44100 (about 26 ms) write the audio first.
            if (v->dts != AV_NOPTS_VALUE && a->dts != AV_NOPTS_VALUE &&
                av_compare_ts(a->dts, output_->streams[1]->time_base, v->dts,
                              output_->streams[0]->time_base) < 0)
                next = 1;
        }
        ok = Write(pending[next].get());
        // A failed write leaves both ok and held false, which ends the loop.
        held[next] = ok && ReadNext(inputs[next], indexes[next], next, pending[next].get());
    }
    // The trailer is written even after a stop or a failure, so the file ends where the copy
    // stands.
    int code = av_write_trailer(output_.get());
    if (code < 0) LogFFmpegError(kLogStage, "cannot finish the file", code);
    // avio_closep comes first in the test, so the file is closed in every case.
    if (avio_closep(&output_->pb) < 0 || code < 0 || !ok)
        talo::LogLine("remultiplexing: the file is incomplete");
    else
        position_.store(std::max(position_.load(), duration_));
    // This is set last, so a caller that sees state 0 reads the final position.
    copying_.store(false);
}

void TMuxMpegGraph::TearDown() {
    quit_.store(true);
    // The thread is joined before the contexts it reads are reset.
    if (copier_.joinable()) copier_.join();
    output_.reset();
    video_.reset();
    audio_.reset();
    videoIndex_ = audioIndex_ = -1;
    copying_.store(false);
    duration_ = 0;
    position_.store(0);
    running_ = false;
}

TMuxMpegGraph& MuxMpegGraph() {
    // One graph is created on the first call and shared by every export.
    static TMuxMpegGraph graph;
    return graph;
}

} // namespace TaloHelp
