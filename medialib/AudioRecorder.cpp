/*
 * Records the first audio input into a file through a lock-free byte ring and a writer thread.
 * Begin holds the sound system, opens the capture device paused with Captured as its callback,
 * creates the file and picks a sink (the MPEG audio Layer II encoder for kRecordMpegAudio, raw PCM
 * for any other mode), starts the writer and only then unpauses the device. Captured pushes the
 * device's bytes into the TByteRing on SDL's audio thread; WriteCaptured pops them every 10 ms and
 * hands whole stereo frames to the sink. TearDown closes the device first so no callback can
 * follow, then stops and joins the writer, which drains the ring once more and closes the sink,
 * and at last gives back the sound system.
 */
#include "AudioRecorder.h"

#include "AudioOutput.h"
#include "FFmpegError.h"
#include "FFmpegOwn.h"
#include "Log.h"
#include "MpegKit.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace TaloHelp {
namespace {

// The capture, the raw file and the encoder all use this one rate, so no resampling happens in
// this file.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
// 2 channels of 2 bytes: 4 bytes per stereo frame, so the ring below holds 4 × 44100 × 4 = 705600
// bytes.
constexpr int kFrameBytes = kChannels * int(sizeof(int16_t));
// Four seconds of sound: the writer falls that far behind only when the disk stalls.
constexpr size_t kRingBytes = size_t(4) * kRate * kFrameBytes;
// One pass of the writer drains everything the ring holds; 10 ms of capture is about 44100 × 4 /
// 100 = 1764 bytes, far below the ring's size.
constexpr auto kWriterPass = std::chrono::milliseconds(10);
// Used when no bit rate is stored or the stored one lies outside 32000..384000.
constexpr int kDefaultMpegAudioBitRate = 224000;

// What the log lines of this stage begin with.
constexpr const char* kLogStage = "recording";

// Lets unique_ptr close an AVIOContext; avio_closep also nulls the local copy it is given.
struct TIoCloser {
    void operator()(AVIOContext* io) const { avio_closep(&io); }
};
using TOutputFile = std::unique_ptr<AVIOContext, TIoCloser>;

// Returns an empty pointer after logging FFmpeg's error code when the path cannot be opened for
// writing, so callers only test the pointer.
TOutputFile CreateFile(const std::string& path) {
    AVIOContext* io = nullptr;
    if (int code = avio_open(&io, path.c_str(), AVIO_FLAG_WRITE); code < 0) {
        LogFFmpegError(kLogStage, "cannot create " + path, code);
        return nullptr;
    }
    return TOutputFile(io);
}

// Flushes first so that a failing buffered write shows up in `error`; the pointer is released
// before closing so the unique_ptr does not close it a second time. False for no file, any earlier
// write error or a failing close.
bool CloseFile(TOutputFile& file) {
    if (!file) return false;
    avio_flush(file.get());
    bool ok = file->error >= 0;
    AVIOContext* io = file.release();
    return avio_closep(&io) >= 0 && ok;
}

// The capture's bytes as they come.
class TRawSink : public TRecordSink {
public:
    explicit TRawSink(TOutputFile file) : file_(std::move(file)) {}
    bool Write(const int16_t* samples, int frames) override {
        // avio_write returns nothing; a failed write leaves `error` negative, which is what this
        // returns on.
        avio_write(file_.get(), reinterpret_cast<const uint8_t*>(samples), frames * kFrameBytes);
        return file_->error >= 0;
    }
    bool Close() override { return CloseFile(file_); }

private:
    TOutputFile file_;
};

// MPEG audio Layer II frames, one after the other, as the MPEG audio encoder writes them.
class TMpegAudioSink : public TRecordSink {
public:
    // Null on any failure; the file is moved in first, so a sink dropped on a failure path still
    // closes it through TIoCloser.
    static std::unique_ptr<TMpegAudioSink> Open(TOutputFile file, int64_t bitRate);
    bool Write(const int16_t* samples, int frames) override;
    bool Close() override;

private:
    bool EncodeWhole(bool last);
    bool Send(AVFrame* frame);

    TOutputFile file_;
    TCodecContext codec_;
    // Holds samples until there are enough for one encoder frame of frame_size samples;
    // av_audio_fifo_write grows it beyond its first capacity when needed.
    std::unique_ptr<AVAudioFifo, void (*)(AVAudioFifo*)> fifo_{nullptr, av_audio_fifo_free};
    TPacket packet_;
    // The next frame's pts in samples at 44100 Hz, counting the silence that pads the last frame.
    int64_t samples_ = 0;
    // Set when the fifo would not take a block; Write and Close then do no more encoding.
    bool failed_ = false;
};

std::unique_ptr<TMpegAudioSink> TMpegAudioSink::Open(TOutputFile file, int64_t bitRate) {
    std::unique_ptr<TMpegAudioSink> sink(new TMpegAudioSink);
    sink->file_ = std::move(file);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec) return nullptr;
    sink->codec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = sink->codec_.get();
    if (!c) return nullptr;
    c->sample_rate = kRate;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, kChannels);
    c->bit_rate = bitRate;
    c->time_base = {1, kRate};
    if (int code = avcodec_open2(c, codec, nullptr); code < 0) {
        LogFFmpegError(kLogStage, "the MPEG audio encoder refuses the settings", code);
        return nullptr;
    }
    sink->fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, kChannels, c->frame_size * 8));
    sink->packet_.reset(av_packet_alloc());
    if (!sink->fifo_ || !sink->packet_) return nullptr;
    return sink;
}

bool TMpegAudioSink::Write(const int16_t* samples, int frames) {
    if (failed_) return false;
    // Interleaved 16-bit stereo is one plane, so a single pointer describes the whole block.
    void* planes[1] = {const_cast<int16_t*>(samples)};
    if (av_audio_fifo_write(fifo_.get(), planes, frames) != frames) {
        failed_ = true;
        return false;
    }
    return EncodeWhole(false);
}

// Sends whole frames of frame_size samples while the fifo holds that many; with `last` a remainder
// also goes out, padded with silence. Example with frame_size 1152 and 3000 samples held: two
// frames go out and 696 wait; on the last call a third frame carries the 696 and 456 samples of
// silence.
bool TMpegAudioSink::EncodeWhole(bool last) {
    AVCodecContext* c = codec_.get();
    TFrame frame(av_frame_alloc());
    if (!frame) return false;
    while (av_audio_fifo_size(fifo_.get()) >= c->frame_size ||
           (last && av_audio_fifo_size(fifo_.get()) > 0)) {
        frame->nb_samples = c->frame_size;
        frame->format = c->sample_fmt;
        // The layout and buffer are set up anew on every pass because av_frame_unref below clears
        // them.
        if (av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        // The last frame is filled up with silence.
        av_samples_set_silence(frame->data, 0, frame->nb_samples, kChannels, c->sample_fmt);
        // Reads fewer than frame_size samples only for the last frame; the rest of it stays the
        // silence set just above.
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), c->frame_size);
        frame->pts = samples_;
        samples_ += c->frame_size;
        const bool sent = Send(frame.get());
        av_frame_unref(frame.get());
        if (!sent) return false;
    }
    return true;
}

// A null frame flushes the encoder; every packet it then has ready is written, and the result
// comes from the file's error state.
bool TMpegAudioSink::Send(AVFrame* frame) {
    if (int code = avcodec_send_frame(codec_.get(), frame); code < 0) {
        LogFFmpegError(kLogStage, "encoding failed", code);
        return false;
    }
    while (avcodec_receive_packet(codec_.get(), packet_.get()) == 0) {
        avio_write(file_.get(), packet_->data, packet_->size);
        av_packet_unref(packet_.get());
    }
    return file_->error >= 0;
}

bool TMpegAudioSink::Close() {
    // Order matters: the held remainder is encoded, then the encoder is flushed, and only then is
    // the file closed.
    const bool encoded = !failed_ && EncodeWhole(true) && Send(nullptr);
    // The file is closed even when encoding failed.
    return CloseFile(file_) && encoded;
}

// Example: a stored 500000 lies above 384000, so 224000 is used; 128000 is used as it is.
int64_t MpegAudioBitRate() {
    const TKitValues values = ReadKitValues();
    const uint32_t rate = values.AudioBitRate.value_or(kDefaultMpegAudioBitRate);
    return rate >= 32000 && rate <= 384000 ? rate : kDefaultMpegAudioBitRate;
}

// The sound system is held (SDL counts its users) while a recording may run, so the library's
// sound output and the recorder never shut each other's devices, and a later start reads the
// driver afresh.
bool HoldAudio() {
    // A zero from HoldSoundSystem means the hold was taken; anything else is logged with SDL's
    // error text.
    if (HoldSoundSystem() == 0) return true;
    talo::LogLine(std::string("recording: no sound system: ") + SDL_GetError());
    return false;
}

} // namespace

// Capacity in bytes.
TByteRing::TByteRing(size_t capacity) : bytes_(capacity) {}

// `written_` and `read_` are running totals that only grow; a slot is the total modulo the
// capacity, and free space is capacity minus what is held. Example with 705600 bytes: written
// 800000 and read 100000 leave 5600 free, so an 8192-byte push stores 5600 and counts 2592 as
// dropped.
void TByteRing::Push(const uint8_t* bytes, size_t count) {
    const uint64_t written = written_.load(std::memory_order_relaxed);
    const uint64_t free = bytes_.size() - (written - read_.load(std::memory_order_acquire));
    const size_t take = size_t(std::min<uint64_t>(count, free));
    for (size_t i = 0; i < take; ++i)
        bytes_[(written + i) % bytes_.size()] = bytes[i];
    // The release store publishes the copied bytes before the consumer's acquire load can see the
    // new total.
    written_.store(written + take, std::memory_order_release);
    if (take < count) dropped_.fetch_add(count - take);
}

size_t TByteRing::Pop(uint8_t* bytes, size_t count) {
    const uint64_t read = read_.load(std::memory_order_relaxed);
    const uint64_t held = written_.load(std::memory_order_acquire) - read;
    const size_t take = size_t(std::min<uint64_t>(count, held));
    for (size_t i = 0; i < take; ++i)
        bytes[i] = bytes_[(read + i) % bytes_.size()];
    // Releasing `read_` tells the producer these slots may be written again.
    read_.store(read + take, std::memory_order_release);
    return take;
}

TAudioRecorder::~TAudioRecorder() {
    TearDown();
}

bool TAudioRecorder::Begin(const std::string& path, int32_t mode) {
    PrepareStart();
    if (path.empty() || !HoldAudio()) return false;
    // Set at once, so TearDown on any later failure gives back the hold just taken.
    audioHeld_ = true;
    // SDL's silent driver stands in where a system has no sound; its capture hears nothing.
    if (SDL_GetNumAudioDevices(1) <= 0 ||
        std::string_view(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "") ==
            "dummy") {
        talo::LogLine("recording: no audio input device");
        TearDown();
        return false;
    }
    // The first capture device's name; an empty name opens SDL's default capture device instead.
    const char* first = SDL_GetAudioDeviceName(0, 1);
    const std::string device = first ? first : "";

    // Made before the device opens, since the callback pushes into `ring_` as soon as the device
    // runs.
    ring_ = std::make_unique<TByteRing>(kRingBytes);
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = 1024;
    wanted.callback = Captured;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // Opened paused; SDL converts from whatever the device gives.
    device_ =
        SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &wanted, &obtained, 0);
    if (device_ == 0) {
        talo::LogLine(std::string("recording: cannot open the audio input: ") + SDL_GetError());
        TearDown();
        return false;
    }
    TOutputFile file = CreateFile(path);
    if (file && mode == kRecordMpegAudio)
        sink_ = TMpegAudioSink::Open(std::move(file), MpegAudioBitRate());
    else if (file)
        sink_ = std::make_unique<TRawSink>(std::move(file));
    if (!sink_) {
        TearDown();
        return false;
    }
    // A previous TearDown left `quit_` true, which would stop the new writer at once.
    quit_.store(false);
    // The writer sets this when it ends; starting true keeps a new recording from logging an old
    // failure.
    written_ = true;
    // Started before the device is unpaused, so the ring is already being drained when bytes
    // arrive.
    writer_ = std::thread([this] { WriteCaptured(); });
    SDL_PauseAudioDevice(device_, 0);
    // Recording only now that capture runs.
    running_ = true;
    return true;
}

// Runs on SDL's audio thread; a negative length is taken as nothing to push.
void TAudioRecorder::Captured(void* self, Uint8* stream, int length) {
    static_cast<TAudioRecorder*>(self)->ring_->Push(stream, size_t(std::max(length, 0)));
}

// Pops up to 4096 stereo frames (16384 bytes) at a time until the ring is empty; the sink is still
// written after a failure, but the result stays false.
bool TAudioRecorder::DrainRing() {
    std::vector<int16_t> block(4096 * kChannels);
    bool ok = true;
    while (size_t got = ring_->Pop(reinterpret_cast<uint8_t*>(block.data()),
                                   block.size() * sizeof(int16_t))) {
        // The callback pushes whole sample pairs, so the ring never holds half of one.
        ok = sink_->Write(block.data(), int(got / kFrameBytes)) && ok;
    }
    return ok;
}

// Runs until TearDown sets `quit_`; failures do not stop the loop, they only make the final result
// false.
void TAudioRecorder::WriteCaptured() {
    bool ok = true;
    while (!quit_.load()) {
        ok = DrainRing() && ok;
        std::this_thread::sleep_for(kWriterPass);
    }
    // The device is closed: what it captured last is in the ring.
    ok = DrainRing() && ok;
    ok = sink_->Close() && ok;
    // TearDown reads this only after joining the thread.
    written_ = ok;
}

bool TAudioRecorder::Stop() {
    if (!running_) return false;
    TearDown();
    return true;
}

// Safe to call more than once and from Begin's failure paths: each step checks its own state. The
// device is closed before the writer is told to quit, so its final drain sees everything captured.
void TAudioRecorder::TearDown() {
    if (device_ != 0) {
        // Once closed, the callback is not called again.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    quit_.store(true);
    if (writer_.joinable()) writer_.join();
    if (ring_ && ring_->Dropped() > 0)
        talo::LogLine("recording: the writer fell behind; " + std::to_string(ring_->Dropped()) +
                      " bytes of sound were lost");
    if (!written_) talo::LogLine("recording: the file could not be written completely");
    sink_.reset();
    ring_.reset();
    // Gives back this recorder's use of SDL's audio subsystem, taken by HoldAudio.
    if (audioHeld_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioHeld_ = false;
    running_ = false;
}

// One recorder for the library, built on first use.
TAudioRecorder& AudioRecorder() {
    static TAudioRecorder recorder;
    return recorder;
}

} // namespace TaloHelp
