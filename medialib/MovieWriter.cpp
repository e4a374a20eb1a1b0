/*
 * Pictures travel from TakeFrame through EncodeFrame's bounded queue to the encoder thread in
 * EncodeQueued. Sound travels from WriteSamples through the resampler and a sample FIFO to
 * EncodeAudioUpTo on the caller's thread. Both paths end in Drain, which hands packets to the
 * multiplexer under muxMutex_. Setup opens video, then audio, then the file and header. After a
 * failed Setup, cleanup is left to the destructor. The atomic failed_ is shared by every stage:
 * once set, each entry point returns false, and Fail wakes any wait on the queue.
 */
#include "MovieWriter.h"

#include "FFmpegError.h"
#include "Log.h"
#include "Paths.h"
#include "VideoEncoding.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <vector>

namespace TaloHelp {
namespace {

// Every plane array, FIFO and silence buffer here is sized for this channel count, matching the
// default two-channel layout given to the encoder.
constexpr int kChannels = 2;
// Chunk size for encoders that take any number of samples.
constexpr int kFreeChunk = 4096;

// What the log lines of this stage begin with.
constexpr const char* kLogStage = "movie writer";

// Takes the first format the encoder lists; S16 only when the list is absent or empty.
AVSampleFormat SoundFormat(const AVCodec* codec) {
    if (codec->sample_fmts && codec->sample_fmts[0] != AV_SAMPLE_FMT_NONE)
        return codec->sample_fmts[0];
    return AV_SAMPLE_FMT_S16;
}

} // namespace

// A zero or negative count, or a failed allocation, leaves planes_ null, so each caller checks
// operator bool before use.
TSamplePlanes::TSamplePlanes(int samples, AVSampleFormat format) {
    if (samples <= 0 ||
        av_samples_alloc_array_and_samples(&planes_, nullptr, kChannels, samples, format, 0) < 0)
        planes_ = nullptr;
}

// planes_[0] holds the one allocation behind all planes, so it is freed before the pointer array
// that holds it.
TSamplePlanes::~TSamplePlanes() {
    if (!planes_) return;
    av_freep(&planes_[0]);
    av_freep(&planes_);
}

// On failure the half-built writer is destroyed here; its destructor joins any started encoder
// thread and removes a temporary file.
std::unique_ptr<TMovieWriter> TMovieWriter::Open(const TMoviePlan& plan, TOpenFailure& failure) {
    std::unique_ptr<TMovieWriter> writer(new TMovieWriter);
    failure = writer->Setup(plan);
    if (failure != TOpenFailure::None) return nullptr;
    return writer;
}

// Marking the run failed first makes the encoder thread only empty the queue, and makes CloseFile
// remove the temporary instead of moving it.
TMovieWriter::~TMovieWriter() {
    if (!finished_) {
        Fail();
        CloseQueue();
        CloseFile();
    }
}

namespace {

// A device or pipe named as the movie is written directly; a regular file is replaced only once
// the movie is complete.
std::string WritingPath(const std::string& target) {
    // Status errors are ignored: a path that does not exist yet reports exists() as false and gets
    // a temporary.
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return target;
    return talo::CreateTemporaryBeside(target);
}

} // namespace

TOpenFailure TMovieWriter::Setup(const TMoviePlan& plan) {
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, plan.Muxer.c_str(), plan.Path.c_str()) <
            0 ||
        !context)
        return TOpenFailure::Setup;
    // Owned without a file until avio_open succeeds: the closer only closes an open one.
    output_.reset(context);
    if (plan.PacketSize > 0) context->packet_size = static_cast<unsigned>(plan.PacketSize);
    if (plan.MuxRate > 0) av_opt_set_int(context->priv_data, "muxrate", plan.MuxRate, 0);
    if (plan.PreloadUs >= 0) av_opt_set_int(context->priv_data, "preload", plan.PreloadUs, 0);

    videoPacket_.reset(av_packet_alloc());
    audioPacket_.reset(av_packet_alloc());
    if (!videoPacket_ || !audioPacket_) return TOpenFailure::Setup;
    // With no video encoder, video_ stays null, which SoundLimit and Finish read as a sound-only
    // movie.
    const bool soundOnly = plan.Video.Encoder.empty();
    if ((!soundOnly && !OpenVideo(plan.Video)) || !OpenAudio(plan.Audio))
        return TOpenFailure::Setup;

    // A muxer with AVFMT_NOFILE does its own output, so target_ and writing_ stay empty and
    // CloseFile renames nothing.
    if (!(context->oformat->flags & AVFMT_NOFILE)) {
        target_ = plan.Path;
        writing_ = WritingPath(target_);
        if (writing_.empty()) {
            talo::LogLine("movie writer: cannot create a file beside " + target_);
            return TOpenFailure::File;
        }
        int code = avio_open(&context->pb, writing_.c_str(), AVIO_FLAG_WRITE);
        if (code < 0) {
            LogFFmpegError(kLogStage, "cannot create " + writing_, code);
            return TOpenFailure::File;
        }
    }
    int code = avformat_write_header(context, nullptr);
    if (code < 0) {
        LogFFmpegError(kLogStage, "the multiplexer refuses the streams", code);
        // A header refused because of an output error counts as a file failure; any other refusal
        // is a setup failure.
        return context->pb && context->pb->error < 0 ? TOpenFailure::File : TOpenFailure::Setup;
    }
    return TOpenFailure::None;
}

bool TMovieWriter::OpenVideo(const TVideoPlan& plan) {
    TOpenedVideo opened = OpenVideoEncoder(plan, output_.get());
    if (!opened.Codec) return false;
    video_ = std::move(opened.Codec);
    videoStream_ = opened.Stream;
    width_ = plan.Width;
    height_ = plan.Height;
    rate_ = plan.Rate;
    converter_ = TRgbPictureConverter::Create(plan.Width, plan.Height, video_->pix_fmt);
    if (!converter_) return false;
    const int pictureBytes = av_image_get_buffer_size(video_->pix_fmt, plan.Width, plan.Height, 1);
    if (pictureBytes <= 0) return false;
    // With a picture of 622080 bytes (720 × 576 at 12 bits per pixel), the budget is 16777216 /
    // 622080 = 26 distinct pictures. A picture too large for the budget still gets 2.
    maxQueuedPictures_ = std::max<size_t>(2, kQueueBytes / size_t(pictureBytes));
    // The thread starts only after everything it reads exists, and it runs until CloseQueue.
    encoder_ = std::thread([this] { EncodeQueued(); });
    return true;
}

bool TMovieWriter::OpenAudio(const TAudioPlan& plan) {
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.Encoder.c_str());
    if (!codec) return false;
    audio_.reset(avcodec_alloc_context3(codec));
    if (!audio_) return false;
    AVCodecContext* c = audio_.get();
    sampleRate_ = plan.SampleRate > 0 ? plan.SampleRate : kMakingSampleRate;
    c->sample_rate = sampleRate_;
    c->sample_fmt = SoundFormat(codec);
    av_channel_layout_default(&c->ch_layout, kChannels);
    c->time_base = AVRational{1, sampleRate_};
    if (plan.BitRate > 0) c->bit_rate = plan.BitRate;
    // The flag must be set before avcodec_open2 so the encoder puts its header into extradata for
    // the muxer.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int code = avcodec_open2(c, codec, nullptr);
    if (code < 0) {
        LogFFmpegError(kLogStage, "audio encoder " + plan.Encoder + " refuses the settings", code);
        return false;
    }
    audioStream_ = avformat_new_stream(output_.get(), nullptr);
    if (!audioStream_) return false;
    audioStream_->time_base = c->time_base;
    if (avcodec_parameters_from_context(audioStream_->codecpar, c) < 0) return false;

    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Converts the interleaved S16 stereo input at kMakingSampleRate into the encoder's layout,
    // format and rate.
    if (swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo,
                            AV_SAMPLE_FMT_S16, kMakingSampleRate, 0, nullptr) < 0)
        return false;
    resampler_.reset(resampler);
    if (swr_init(resampler) < 0) return false;
    // initial_padding is read only after avcodec_open2, when the encoder has set it.
    primingToDrop_ = std::max(0, c->initial_padding);
    // 4096 × 4 = 16384 samples to start; av_audio_fifo_write enlarges the FIFO as needed.
    fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, kChannels, kFreeChunk * 4));
    return fifo_ != nullptr;
}

bool TMovieWriter::Fail() {
    failed_.store(true);
    // Wakes a wait on the queue, which looks at the flag under the lock.
    { std::lock_guard lock(queueMutex_); }
    queueChanged_.notify_all();
    // Returning false lets callers write `return Fail();`.
    return false;
}

AVFrame* TMovieWriter::FreePicture() {
    // Only this writer adds references, so a buffer found writable stays free.
    for (TFrame& picture : pictures_)
        if (picture.get() != picture_ && av_frame_is_writable(picture.get())) return picture.get();
    TFrame picture(av_frame_alloc());
    if (!picture) return nullptr;
    picture->format = video_->pix_fmt;
    picture->width = width_;
    picture->height = height_;
    // A failed buffer leaves the frame out of pictures_, where it is freed on return.
    if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
    pictures_.push_back(std::move(picture));
    return pictures_.back().get();
}

bool TMovieWriter::TakeFrame(const uint8_t* rows) {
    if (failed_.load() || !video_) return Fail();
    if (!rows && picture_) return true; // the previous picture again
    // Another buffer than the one taken last: the queue or the encoder may still hold that.
    AVFrame* picture = FreePicture();
    if (!picture) return Fail();
    std::vector<uint8_t> black;
    if (!rows) {
        // Before any picture, null rows give width × height × 3 zero bytes, which is black in B G
        // R.
        black.assign(size_t(width_) * height_ * 3, 0);
        rows = black.data();
    }
    // Bottom-up rows: start at the top row and step backwards.
    const int stride = width_ * 3;
    // For 352 × 240 the stride is 1056, so conversion starts at byte 239 × 1056 = 252384 and walks
    // back to row 0.
    converter_->Convert(rows + size_t(height_ - 1) * stride, -stride, picture);
    picture_ = picture;
    freshPicture_ = true;
    return true;
}

bool TMovieWriter::EncodeFrame() {
    if (failed_.load() || !video_ || !picture_) return Fail();
    // The clone adds a reference, so FreePicture sees this buffer as unwritable until the encoder
    // thread drops it.
    TFrame queued(av_frame_clone(picture_));
    if (!queued) return Fail();
    // Timestamps count queued frames, so a repeated picture still advances by one.
    queued->pts = framesQueued_++;
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [&] {
        // A repeated picture needs only a frame slot; a fresh one also needs room in the
        // distinct-picture budget.
        return failed_.load() || (queue_.size() < kQueuedFrames &&
                                  (!freshPicture_ || queuedPictures_ < maxQueuedPictures_));
    });
    if (failed_.load()) return false;
    queue_.push_back({std::move(queued), freshPicture_});
    if (freshPicture_) ++queuedPictures_;
    // Cleared so the next EncodeFrame of the same picture counts as a repeat.
    freshPicture_ = false;
    lock.unlock();
    queueChanged_.notify_all();
    return true;
}

void TMovieWriter::EncodeQueued() {
    while (true) {
        TQueued next;
        {
            std::unique_lock lock(queueMutex_);
            // The loop returns only once closing_ is set and the queue is empty, so every queued
            // frame reaches the encoder before CloseQueue returns.
            queueChanged_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        // After a failure the queue is only emptied, so the video thread never waits on it.
        if (!failed_.load()) {
            const int code = avcodec_send_frame(video_.get(), next.Picture.get());
            if (code < 0) {
                LogFFmpegError(kLogStage, "video encoding failed", code);
                Fail();
            } else {
                framesEncoded_.fetch_add(1);
                // Drain's result can be ignored here because Drain calls Fail itself.
                Drain(video_.get(), videoStream_, videoPacket_.get());
            }
        }
        // The reference is released before the count drops, so a woken EncodeFrame can have
        // FreePicture reuse the buffer.
        next.Picture.reset();
        {
            std::lock_guard lock(queueMutex_);
            if (next.Fresh) --queuedPictures_;
        }
        queueChanged_.notify_all();
    }
}

void TMovieWriter::CloseQueue() {
    {
        std::lock_guard lock(queueMutex_);
        // Set under the lock so the encoder thread's predicate cannot miss it between checking and
        // waiting.
        closing_ = true;
    }
    queueChanged_.notify_all();
    if (encoder_.joinable()) encoder_.join();
}

bool TMovieWriter::WriteSamples(const int16_t* samples, int frames) {
    if (failed_.load()) return false;
    if (frames <= 0) return true;
    // Converted into the encoder's format and rate and queued; encoded once pictures cover
    // them.
    const int capacity = swr_get_out_samples(resampler_.get(), frames);
    TSamplePlanes converted(capacity, audio_->sample_fmt);
    if (!converted) return Fail();
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int made = swr_convert(resampler_.get(), converted.Planes(), capacity, in, frames);
    if (!Queue(converted, made)) return Fail();
    // Encoding stops at SoundLimit, so sound never runs ahead of the pictures already sent to the
    // video encoder.
    return EncodeAudioUpTo(SoundLimit(), false);
}

bool TMovieWriter::Queue(const TSamplePlanes& converted, int made) {
    return made >= 0 &&
           av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted.Planes()), made) ==
               made;
}

bool TMovieWriter::FlushResampler() {
    // A resampler between two rates keeps a few samples back until it is flushed.
    const int held = swr_get_out_samples(resampler_.get(), 0);
    if (held <= 0) return true;
    TSamplePlanes converted(held, audio_->sample_fmt);
    if (!converted) return Fail();
    const int made = swr_convert(resampler_.get(), converted.Planes(), held, nullptr, 0);
    return Queue(converted, made) || Fail();
}

bool TMovieWriter::PadSound(int64_t target) {
    // With a target of 96000, 90000 encoded and 4000 queued, 2000 silent samples are added. When
    // more sound than that is queued, nothing is added and EncodeAudioUpTo cuts at the target.
    const int64_t missing = target - samplesEncoded_ - av_audio_fifo_size(fifo_.get());
    if (missing <= 0) return true;
    TSamplePlanes silence(int(missing), audio_->sample_fmt);
    if (!silence) return Fail();
    av_samples_set_silence(silence.Planes(), 0, int(missing), kChannels, audio_->sample_fmt);
    return Queue(silence, int(missing)) || Fail();
}

int64_t TMovieWriter::SoundLimit() const {
    if (!video_) return INT64_MAX;
    // framesEncoded_ counts pictures the encoder thread has accepted, so this limit grows as the
    // queue is worked off.
    return SamplesForFrames(framesEncoded_.load(), rate_, sampleRate_);
}

bool TMovieWriter::EncodeAudioUpTo(int64_t limit, bool last) {
    AVCodecContext* c = audio_.get();
    const bool fixedSize =
        !(c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && c->frame_size > 0;
    const int chunk = fixedSize ? c->frame_size : kFreeChunk;
    TFrame frame(av_frame_alloc());
    if (!frame) return Fail();
    // Priming is dropped before each batch, because the FIFO may have been too short for all of it
    // last time.
    if (!DropPriming(limit)) return Fail();
    while (true) {
        const int64_t available =
            std::min<int64_t>(limit - samplesEncoded_, av_audio_fifo_size(fifo_.get()));
        if (available <= 0) break;
        // A fixed-size encoder waits for a whole frame; its last one is filled with silence.
        if (fixedSize && available < chunk && !last) break;
        const int take = int(std::min<int64_t>(available, chunk));
        // A fixed-size frame always has the full frame size. With 1152 and only 1000 samples left
        // on the last call, its final 152 samples are the silence set just below.
        frame->nb_samples = fixedSize ? chunk : take;
        frame->format = c->sample_fmt;
        if (av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            return Fail();
        av_samples_set_silence(frame->data, 0, frame->nb_samples, kChannels, c->sample_fmt);
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), take) != take)
            return Fail();
        // Timestamps are sample counts in the 1/sampleRate_ time base; dropped priming has already
        // advanced samplesEncoded_.
        frame->pts = samplesEncoded_;
        samplesEncoded_ += take;
        int code = avcodec_send_frame(c, frame.get());
        // Unreferenced after sending, so the next pass allocates a fresh buffer rather than
        // writing into one the encoder may still hold.
        av_frame_unref(frame.get());
        if (code < 0) {
            LogFFmpegError(kLogStage, "audio encoding failed", code);
            return Fail();
        }
        if (!Drain(c, audioStream_, audioPacket_.get())) return false;
    }
    return true;
}

bool TMovieWriter::DropPriming(int64_t limit) {
    const int64_t drop = std::min<int64_t>(
        {primingToDrop_, limit - samplesEncoded_, av_audio_fifo_size(fifo_.get())});
    if (drop <= 0) return true;
    if (av_audio_fifo_drain(fifo_.get(), int(drop)) < 0) return false;
    primingToDrop_ -= drop;
    samplesEncoded_ += drop;
    return true;
}

bool TMovieWriter::Drain(AVCodecContext* codec, AVStream* stream, AVPacket* packet) {
    while (true) {
        int code = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants more input, and EOF means it is fully flushed; neither is
        // a failure.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) {
            LogFFmpegError(kLogStage, "encoder failed", code);
            return Fail();
        }
        // The muxer may have changed the stream's time base in avformat_write_header, so packets
        // are rescaled from the encoder's.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Both the encoder thread and the sound thread reach this point.
        std::lock_guard lock(muxMutex_);
        code = av_interleaved_write_frame(output_.get(), packet);
        // A buffered write can succeed while the output context has already recorded an error, so
        // both are checked.
        if (code < 0 || (output_->pb && output_->pb->error < 0)) {
            LogFFmpegError(kLogStage, "writing the movie failed",
                           code < 0 ? code : output_->pb->error);
            return Fail();
        }
    }
}

bool TMovieWriter::Finish() {
    // A second call only repeats the outcome of the first.
    if (finished_) return !failed_.load();
    finished_ = true;
    // Every queued picture is encoded before the sound is cut to the pictures' length.
    CloseQueue();
    if (!failed_.load()) {
        // The sound under the pictures: silence where the music source fell short. Sound
        // alone is as long as it was given.
        if (FlushResampler()) {
            const int64_t target =
                video_ ? SoundLimit() : samplesEncoded_ + av_audio_fifo_size(fifo_.get());
            if (PadSound(target)) EncodeAudioUpTo(target, true);
        }
        // A null frame flushes the encoder; the video encoder is drained before the audio encoder.
        if (!failed_.load() && video_ && avcodec_send_frame(video_.get(), nullptr) >= 0)
            Drain(video_.get(), videoStream_, videoPacket_.get());
        if (!failed_.load() && avcodec_send_frame(audio_.get(), nullptr) >= 0)
            Drain(audio_.get(), audioStream_, audioPacket_.get());
        if (!failed_.load()) {
            int code = av_write_trailer(output_.get());
            if (code < 0) {
                LogFFmpegError(kLogStage, "finishing the movie failed", code);
                Fail();
            }
        }
    }
    // CloseFile runs on every path, so a failure still closes the output and removes the
    // temporary.
    CloseFile();
    return !failed_.load();
}

void TMovieWriter::CloseFile() {
    if (output_ && output_->pb) {
        avio_flush(output_->pb);
        // A flush error is checked before closing, because avio_closep frees the context that
        // records it.
        if (output_->pb->error < 0) Fail();
        if (avio_closep(&output_->pb) < 0) Fail();
    }
    if (writing_.empty() || writing_ == target_) return;
    // The temporary replaces the target only after a run without failure; a failed rename then
    // removes it below.
    if (!failed_.load() && std::rename(writing_.c_str(), target_.c_str()) != 0) {
        talo::LogLine("movie writer: cannot move the movie to " + target_);
        Fail();
    }
    if (failed_.load())
        std::remove(writing_.c_str());
    else
        talo::RemoveStaleTemporaries(target_);
    // Cleared so a later call does not rename or remove again.
    writing_.clear();
}

} // namespace TaloHelp
