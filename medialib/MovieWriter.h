// The stages behind the sources of a making run: the video encoder, the audio encoder and the
// multiplexer writing the movie file. The frame source's thread hands in pictures, the music
// source's thread hands in sound. A picture is converted on the handing thread and queued; the
// writer's own encoder thread encodes the queue in order, so the caller's next frame is drawn
// while earlier ones are encoded (a repeated picture is queued again, not converted again).
// Sound is encoded on the handing thread, and the multiplexer interleaves both under one lock. The
// sound is held to the pictures' length, so the file ends with exactly the frames taken and the
// sound that belongs under them. The movie is written under a temporary name beside its path and
// takes the path only when it was finished without an error: a failed or abandoned run leaves the
// file that was there as it was. A plan without a video encoder writes sound alone, as long as the
// samples handed in.
#pragma once

#include "FFmpegOwn.h"
#include "MakingClock.h"
#include "PictureConversion.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/rational.h>
}

namespace TaloHelp {

struct TVideoPlan {
    std::string Encoder;
    int Width = 0, Height = 0;
    TFrameRate Rate;
    int64_t BitRate = 0; // 0: a fixed quality (Quality) where the encoder takes one
    int64_t MinRate = 0, MaxRate = 0;
    int BufferSize = 0; // video buffer verifier, bits
    int GopSize = 12;
    bool FixedGop = false; // no extra key frames at scene changes
    int BFrames = 0;
    int QMin = 0;                  // 0: the encoder's own
    int Quality = 0;               // fixed quantiser scale, 0: none
    bool ScanOffset = false;       // super VCD players need the room for it
    AVRational SampleAspect{0, 1}; // the pixels' shape; 0: none declared (square)
    std::string Tag;               // FourCC of the stream, "" for the muxer's own
};

// The pixel shape that shows a picture of width × height at 4:3, whatever its pixel count;
// reckoned in 64 bits, as any size a caller hands in may be asked about before it is refused.
inline AVRational FourToThreeAspect(int width, int height) {
    AVRational shape{0, 1};
    av_reduce(&shape.num, &shape.den, 4 * int64_t{height}, 3 * int64_t{width}, INT32_MAX);
    return shape;
}

struct TAudioPlan {
    std::string Encoder;
    int64_t BitRate = 0; // 0: the encoder's own
    // The movie's sound rate; the mixed sound (always 44100 Hz) is resampled to it.
    int SampleRate = kMakingSampleRate;
};

struct TMoviePlan {
    std::string Path;
    std::string Muxer;
    TVideoPlan Video;
    TAudioPlan Audio;
    int PacketSize = 0; // multiplexer packet size, 0: the muxer's own
    int MuxRate = 0;    // bit/s, 0: the muxer's own
    int PreloadUs = -1; // -1: the muxer's own
};

enum class TOpenFailure { None, Setup, File };

struct TAudioFifoCloser {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using TAudioFifo = std::unique_ptr<AVAudioFifo, TAudioFifoCloser>;

// Stereo sample planes of one format, freed with the object.
class TSamplePlanes {
public:
    TSamplePlanes(int samples, AVSampleFormat format);
    ~TSamplePlanes();
    TSamplePlanes(const TSamplePlanes&) = delete;
    TSamplePlanes& operator=(const TSamplePlanes&) = delete;
    explicit operator bool() const { return planes_ != nullptr; }
    uint8_t** Planes() const { return planes_; }

private:
    uint8_t** planes_ = nullptr;
};

class TMovieWriter {
public:
    // Sets up encoders and multiplexer and creates the file. Null on failure, with `failure`
    // telling whether the streams could not be set up or the file could not be written.
    static std::unique_ptr<TMovieWriter> Open(const TMoviePlan& plan, TOpenFailure& failure);
    ~TMovieWriter();

    // Video thread: takes the next picture out of `rows` (bottom-up B G R rows of width × 3
    // bytes); null keeps the previous picture (black before the first). The caller's buffer is
    // not read after this returns.
    bool TakeFrame(const uint8_t* rows);
    // Video thread: queues the picture taken last for the encoder thread, waiting while the
    // queue is full. False once encoding or writing has failed.
    bool EncodeFrame();

    // Sound thread: 16-bit stereo samples at 44100 Hz, interleaved.
    bool WriteSamples(const int16_t* samples, int frames);

    // After both threads have stopped: pads or cuts the sound to the pictures' length, drains
    // both encoders, writes the trailer, closes the file and moves it to its path. False when
    // anything failed or the run was abandoned; then no file of the run is left.
    bool Finish();
    // Marks the run failed, for a run its sources gave up: Finish keeps nothing.
    void Abandon() { Fail(); }

    bool Failed() const { return failed_.load(); }
    int64_t FramesEncoded() const { return framesEncoded_.load(); }

    // The queue holds at most this many frames, and distinct pictures of at most kQueueBytes
    // (two at least): a second's cross fade of a disc movie, so that its drawing overlaps the
    // encoding of the still frames before it.
    static constexpr size_t kQueuedFrames = 64;
    static constexpr size_t kQueueBytes = size_t(16) << 20;

private:
    TMovieWriter() = default;
    TOpenFailure Setup(const TMoviePlan& plan);
    bool OpenVideo(const TVideoPlan& plan);
    bool OpenAudio(const TAudioPlan& plan);
    // A picture buffer nobody holds any more (neither the queue nor the encoder), else a new
    // one; null when none can be made.
    AVFrame* FreePicture();
    // The encoder thread: encodes the queued pictures in order until the queue is closed.
    void EncodeQueued();
    // Lets the encoder thread finish the queue and joins it.
    void CloseQueue();
    bool EncodeAudioUpTo(int64_t samples, bool last);
    // An encoder that primes itself plays its first samples late by its priming length, which
    // players of an AVI file cannot take back. The sound's first samples of that length are
    // left out instead (counted as encoded), so each later sample keeps its time and the
    // sound's first packet starts with the pictures, at 0. Up to `limit`.
    bool DropPriming(int64_t limit);
    // Queues `made` samples already in the encoder's format and rate.
    bool Queue(const TSamplePlanes& converted, int made);
    // Finish: queues what the resampler still holds.
    bool FlushResampler();
    // Finish: queues silence up to `target` samples of the movie's sound.
    bool PadSound(int64_t target);
    // How many samples may be encoded so far: those under the pictures taken, or all of them
    // when there are no pictures.
    int64_t SoundLimit() const;
    bool Drain(AVCodecContext* codec, AVStream* stream, AVPacket* packet);
    bool Fail();
    // Closes the file, then moves it to the movie's path or removes it.
    void CloseFile();

    std::string target_;  // the movie's path
    std::string writing_; // the file being written: a temporary beside it, or the path itself
    TFormatOutput output_;
    TCodecContext video_, audio_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    std::unique_ptr<TRgbPictureConverter> converter_;
    // Every picture buffer made for the run, reused once nobody holds it; `picture_` is the one
    // taken last, null before the first.
    std::vector<TFrame> pictures_;
    AVFrame* picture_ = nullptr;
    bool freshPicture_ = false; // taken since it was last queued
    // Pictures waiting for the encoder thread, with whether each is a picture of its own.
    struct TQueued {
        TFrame Picture;
        bool Fresh = false;
    };
    std::deque<TQueued> queue_;
    size_t queuedPictures_ = 0;
    size_t maxQueuedPictures_ = 2;
    bool closing_ = false;
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::thread encoder_;
    int64_t framesQueued_ = 0; // video thread
    TResampler resampler_;
    TAudioFifo fifo_;
    TPacket videoPacket_, audioPacket_; // one per thread
    std::mutex muxMutex_;               // the multiplexer
    TFrameRate rate_;
    int width_ = 0, height_ = 0;
    int sampleRate_ = kMakingSampleRate; // of the movie's sound
    std::atomic<int64_t> framesEncoded_{0};
    int64_t samplesEncoded_ = 0; // sound thread, then Finish
    int64_t primingToDrop_ = 0;  // of the sound's first samples, still to leave out
    std::atomic<bool> failed_{false};
    bool finished_ = false;
};

} // namespace TaloHelp
