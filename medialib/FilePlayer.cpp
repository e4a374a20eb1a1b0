/*
 * Copies one MPEG audio stream of a program stream packet by packet, without decoding, on a worker
 * thread. Set opens the source, takes its first MP1, MP2 or MP3 stream, and records that stream's
 * start time and length. Play, Stop and Seek each join any running copy through JoinCopy first, so
 * at most one copier thread exists. The copier writes into a temporary beside the target and
 * renames it only when every read, write and the close succeeded. While it runs it raises
 * position_, which other threads read.
 */
#include "FilePlayer.h"

#include "Log.h"
#include "Paths.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace TaloHelp {
namespace {

// 10,000,000 units a second.
constexpr AVRational kUnits{1, 10000000}; // 100 ns

// Shared by every player and read after each packet; 0 means no pause.
std::atomic<int64_t> packetDelayUs{0};

bool IsMpegAudio(AVCodecID id) {
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

// The copier must be joined here: destroying a joinable std::thread calls std::terminate.
TFilePlayer::~TFilePlayer() {
    JoinCopy();
}

void TFilePlayer::SetPacketDelayForTest(std::chrono::microseconds delay) {
    packetDelayUs.store(delay.count());
}

bool TFilePlayer::Set(const std::string& source, const std::string& target) {
    PrepareStart();
    if (source.empty() || target.empty()) return false;
    TMediaInput input = OpenMediaInput(source);
    // Only program streams, as the MPEG-1 splitter takes them.
    if (!input.Format || std::string_view(input.Format->iformat->name) != "mpeg") return false;
    // Stream info fills in the codec ids, start times and durations read below.
    if (avformat_find_stream_info(input.Format.get(), nullptr) < 0) return false;
    int stream = -1;
    // The loop stops at the first match, so one audio stream is copied.
    for (unsigned i = 0; i < input.Format->nb_streams && stream < 0; ++i) {
        const AVCodecParameters* parameters = input.Format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && IsMpegAudio(parameters->codec_id))
            stream = int(i);
    }
    if (stream < 0) return false;

    const AVStream* audio = input.Format->streams[stream];
    // Packet times are taken relative to this, so positions count from the start of the sound.
    startPts_ = audio->start_time != AV_NOPTS_VALUE ? audio->start_time : 0;
    // A duration of 90000 at time base 1/90000 gives 10,000,000 units (1 s). The format's duration
    // is in microseconds, so 2,500,000 becomes 25,000,000.
    if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0)
        length_ = av_rescale_q(audio->duration, audio->time_base, kUnits);
    else if (input.Format->duration != AV_NOPTS_VALUE && input.Format->duration > 0)
        length_ = input.Format->duration * 10; // microseconds
    else
        length_ = 0;
    input_ = std::move(input);
    stream_ = stream;
    target_ = target;
    seekUnits_ = 0;
    position_.store(0);
    running_ = true;
    return true;
}

void TFilePlayer::TearDown() {
    JoinCopy();
    input_ = {};
    stream_ = -1;
    length_ = 0;
    seekUnits_ = 0;
    position_.store(0);
    running_ = false;
}

bool TFilePlayer::Play() {
    if (!running_) return false;
    // Already copying: nothing restarts and the position stays.
    if (playing_.load()) return true;
    JoinCopy();
    quit_.store(false);
    playing_.store(true);
    position_.store(seekUnits_);
    // The start point is captured by value; the thread reaches the other fields through this.
    copier_ = std::thread([this, from = seekUnits_] { Copy(from); });
    return true;
}

bool TFilePlayer::Stop() {
    if (!running_) return false;
    JoinCopy();
    return true;
}

bool TFilePlayer::Seek(int32_t ms) {
    if (!running_) return false;
    const bool wasPlaying = playing_.load();
    JoinCopy();
    // A negative or too-late time lands on the start or the end.
    seekUnits_ = std::clamp<int64_t>(MsToUnits(ms), 0, length_);
    position_.store(seekUnits_);
    // Only a copy that was running is restarted; while paused, Seek only moves the position.
    return !wasPlaying || Play();
}

void TFilePlayer::JoinCopy() {
    // quit_ is set before the join so that CopyPackets ends at its next check.
    quit_.store(true);
    if (copier_.joinable()) copier_.join();
    playing_.store(false);
}

void TFilePlayer::Copy(int64_t fromUnits) {
    // The copy grows beside the target, so the rename stays on one disk.
    const std::string partial = talo::CreateTemporaryBeside(target_);
    AVIOContext* target = nullptr;
    if (partial.empty() || avio_open(&target, partial.c_str(), AVIO_FLAG_WRITE) < 0) {
        talo::LogLine("file player: cannot create a file beside " + target_);
        if (!partial.empty()) RemoveQuietly(partial);
        playing_.store(false);
        return;
    }
    bool whole = CopyPackets(target);
    // Flushing first brings buffered write errors into target->error. avio_closep runs even after
    // a failure, so the handle is always released.
    avio_flush(target);
    whole = whole && target->error >= 0;
    whole = avio_closep(&target) >= 0 && whole;
    std::error_code renamed;
    // Only a whole copy is renamed; otherwise the partial file is removed and the target left
    // alone.
    if (whole) std::filesystem::rename(partial, target_, renamed);
    if (!whole || renamed) {
        if (renamed) talo::LogLine("file player: cannot write " + target_);
        RemoveQuietly(partial);
    } else {
        talo::RemoveStaleTemporaries(target_);
        // A finished copy reports the full length even when the last packet's time was earlier.
        position_.store(length_);
    }
    playing_.store(false);
}

bool TFilePlayer::CopyPackets(AVIOContext* target) {
    AVFormatContext* input = input_.Format.get();
    const AVStream* audio = input->streams[stream_];
    // From the start by bytes, else back to the last packet before the position.
    int64_t from = 0;
    // A position so late that adding the start overflows saturates instead of wrapping.
    if (__builtin_add_overflow(av_rescale_q(seekUnits_, kUnits, audio->time_base), startPts_,
                               &from))
        from = INT64_MAX;
    // At position 0 a byte seek to offset 0 rewinds the file, so packets before the first time
    // stamp are copied too. Otherwise the seek goes to the last point at or before `from`, in the
    // audio stream's time base.
    const int sought = seekUnits_ == 0
                           ? avformat_seek_file(input, -1, 0, 0, 0, AVSEEK_FLAG_BYTE)
                           : avformat_seek_file(input, stream_, INT64_MIN, from, from, 0);
    if (sought < 0) talo::LogLine("file player: cannot seek; copying from where the file stands");

    TPacket packet(av_packet_alloc());
    if (!packet) return false;
    while (!quit_.load()) {
        const int read = av_read_frame(input, packet.get());
        // End of file is the only complete finish; a quit request ends at the false below.
        if (read == AVERROR_EOF) return true;
        if (read < 0) {
            talo::LogLine("file player: the source cannot be read to its end");
            return false;
        }
        if (packet->stream_index == stream_) {
            avio_write(target, packet->data, packet->size);
            int64_t since = 0; // a damaged file's times may be anything
            if (packet->pts != AV_NOPTS_VALUE &&
                !__builtin_sub_overflow(packet->pts, startPts_, &since)) {
                const int64_t at =
                    std::clamp<int64_t>(av_rescale_q(since, audio->time_base, kUnits), 0, length_);
                // The position only grows, so repeated or earlier time stamps never move it back.
                if (at > position_.load()) position_.store(at);
            }
        }
        av_packet_unref(packet.get());
        if (const int64_t delay = packetDelayUs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
    }
    return false;
}

TFilePlayer& FilePlayer() {
    static TFilePlayer player;
    return player;
}

} // namespace TaloHelp
