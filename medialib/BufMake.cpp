#include "BufMake.h"

#include "CompressorSides.h"
#include "EncoderSettings.h"
#include "FilterCatalogue.h"
#include "FrameSource.h"
#include "HelpUi.h"
#include "Log.h"
#include "MovieWriter.h"
#include "MpegFormats.h"
#include "MpegKit.h"
#include "MusicTrack.h"
#include "TaloHelp.h"

#include <memory>
#include <optional>

namespace TaloHelp {
namespace {

// Hands the frames to the writer.
class TWriterFrames : public TFrameSink {
public:
    explicit TWriterFrames(TMovieWriter& writer) : writer_(writer) {}
    bool TakeFrame(const uint8_t* rows) override { return writer_.TakeFrame(rows); }
    bool EncodeFrame() override { return writer_.EncodeFrame(); }

private:
    TMovieWriter& writer_;
};

class TWriterSound : public TSoundSink {
public:
    explicit TWriterSound(TMovieWriter& writer) : writer_(writer) {}
    bool WriteSamples(const int16_t* samples, int frames) override {
        return writer_.WriteSamples(samples, frames);
    }

private:
    TMovieWriter& writer_;
};

// One making run: the writer and the two sources that feed it.
class TBufMakeGraph : public THelpController {
public:
    bool Begin(const TBufMakeArgs& args);
    bool End();
    void Close() { PrepareStart(); }
    void AbandonOpenRun(const TBufMakeArgs& next);
    TTrackMixer* Tracks() const { return tracks_.get(); }

protected:
    void TearDown() override { Finish(); }

private:
    std::optional<TMoviePlan> Plan(const TBufMakeArgs& args, bool& tellUser);
    bool Finish();

    TMakingClocks clocks_;
    TFrameHandoff handoff_;
    int64_t* stopLimit_ = nullptr;
    TFrameRate rate_;
    std::unique_ptr<TMovieWriter> writer_;
    std::unique_ptr<TWriterFrames> frames_;
    std::unique_ptr<TWriterSound> sound_;
    std::unique_ptr<TFrameSource> frameSource_;
    // Outlives the music source, whose thread may hold its tracks until it stops.
    std::unique_ptr<TTrackMixer> tracks_;
    std::unique_ptr<TMusicSource> musicSource_;
};

std::optional<TMoviePlan> TBufMakeGraph::Plan(const TBufMakeArgs& args, bool& tellUser) {
    tellUser = false;
    if (args.OutputKind == kMakeOutsideMpeg) {
        talo::LogLine("making: the outside MPEG encoder is not installed");
        return std::nullopt;
    }
    const bool sizeOk = args.Width >= TaloMinFrameSide && args.Height >= TaloMinFrameSide;
    if (args.OutputKind == kMakeMpeg) {
        // A size or rate the streams cannot take is a failed connection of the MPEG kit.
        tellUser = true;
        if (!sizeOk) return std::nullopt;
        if (args.ShowMpegPages)
            return PlanMpegMovieAsking(ReadKitValues(), args.OutputFile, args.Width, args.Height,
                                       args.Rate);
        return PlanMpegMovie(ReadKitValues(), args.OutputFile, args.Width, args.Height, args.Rate);
    }

    // AVI: the audio compressor is chosen first, then the video compressor; one chosen by the
    // user shows its settings right away, the others when the caller asks, each once.
    TRunSettingsAsker asker;
    std::optional<TFoundFilter> audio = FindFilter("Audio Compressor", args.AudioCompressor);
    if (!audio) return std::nullopt;
    if (audio->ChosenByUser) asker.Ask(audio->Entry);
    std::optional<TFoundFilter> video = FindFilter("Video Compressor", args.VideoCompressor);
    if (!video) return std::nullopt;
    if (video->ChosenByUser) asker.Ask(video->Entry);
    if (args.ShowVideoSettings) asker.Ask(video->Entry);
    if (args.ShowAudioSettings) asker.Ask(audio->Entry);
    if (!sizeOk || args.Rate <= 0) return std::nullopt;
    // The editor names a compressor's refusal of the size itself; one the user has just chosen
    // here is named in a message.
    const std::string refusal =
        FrameSizeRefusal(video->Entry.FriendlyName, args.Width, args.Height);
    if (!refusal.empty()) {
        talo::LogLine("making: " + refusal);
        if (video->ChosenByUser) HelpUi().ShowMessage({refusal, kConnectFailedCaption});
        return std::nullopt;
    }

    TMoviePlan plan;
    plan.Path = args.OutputFile;
    plan.Muxer = "avi";
    plan.Video.Encoder = video->Entry.Encoder;
    plan.Video.Tag = video->Entry.AviTag;
    plan.Video.Width = args.Width;
    plan.Video.Height = args.Height;
    // An AVI keeps a rate of 30 at the NTSC sizes as well: that rate is the discs' need.
    plan.Video.Rate = MakingFrameRate(false, args.Width, args.Height, args.Rate);
    // The editor lays every frame out for a 4:3 screen whatever its size: shown at 4:3, as the
    // MPEG movies are.
    plan.Video.SampleAspect = FourToThreeAspect(args.Width, args.Height);
    ApplyVideoSettings(video->Entry, plan.Video);
    plan.Audio.Encoder = audio->Entry.Encoder;
    ApplyAudioSettings(audio->Entry, plan.Audio);
    return plan;
}

bool TBufMakeGraph::Begin(const TBufMakeArgs& args) {
    PrepareStart();
    // Zeroed only now: closing the earlier run marked the video clock aborted.
    clocks_.Zero();
    running_ = true;
    handoff_ = {args.Produced, args.Consumed, args.FramePointer};
    stopLimit_ = args.StopLimit;

    bool tellUser = false;
    std::optional<TMoviePlan> plan;
    if (!args.OutputFile.empty()) plan = Plan(args, tellUser);
    TOpenFailure failure = TOpenFailure::Setup;
    if (plan) writer_ = TMovieWriter::Open(*plan, failure);
    if (!writer_) {
        if (tellUser && failure == TOpenFailure::Setup)
            HelpUi().ShowMessage({kConnectFailedText, kConnectFailedCaption});
        return false;
    }
    rate_ = plan->Video.Rate;

    frames_ = std::make_unique<TWriterFrames>(*writer_);
    sound_ = std::make_unique<TWriterSound>(*writer_);
    frameSource_ =
        std::make_unique<TFrameSource>(TFrameSourceSetup{handoff_, true, rate_}, clocks_, *frames_);
    TMusicSourceSetup music;
    music.OffsetMs = args.OffsetMs;
    music.AudioPosition = args.AudioPosition;
    music.StopLimit = args.StopLimit;
    music.FramesProduced = args.Produced;
    tracks_ = std::make_unique<TTrackMixer>(clocks_, args.OffsetMs);
    music.Mixer = tracks_.get();
    music.OnFailure = [this] { AbortRun(clocks_, handoff_); };
    musicSource_ = std::make_unique<TMusicSource>(std::move(music), clocks_, *sound_);
    frameSource_->Start();
    musicSource_->Start();
    return true;
}

bool TBufMakeGraph::Finish() {
    bool written = false;
    if (frameSource_) {
        // The pictures end where the caller stopped producing; the sound follows them there.
        frameSource_->Stop();
        if (stopLimit_) StoreCaller(stopLimit_, kFarFuture);
        musicSource_->FinishAt(FrameStartUnits(frameSource_->FramesSent(), rate_));
    } else if (stopLimit_) {
        StoreCaller(stopLimit_, kFarFuture);
    }
    // A run either source gave up (a stalled producer, a failed sink) made no movie.
    const bool aborted = clocks_.VideoAborted();
    clocks_.Video.store(kClockAborted);
    if (tracks_) tracks_->ClearAll();
    if (writer_) {
        if (aborted) {
            talo::LogLine("making: the run was aborted; no movie is kept");
            writer_->Abandon();
        }
        written = writer_->Finish();
    }
    musicSource_.reset();
    // The music thread has stopped: nobody holds a track any more.
    tracks_.reset();
    frameSource_.reset();
    sound_.reset();
    frames_.reset();
    writer_.reset();
    stopLimit_ = nullptr;
    handoff_ = {};
    running_ = false;
    return written;
}

bool TBufMakeGraph::End() {
    return Finish();
}

// A run nobody ended is ended as a failed run: no movie of it is kept, and its producer finds
// -1 in its counters, unless the next run was handed the same ones and they are its own now.
void TBufMakeGraph::AbandonOpenRun(const TBufMakeArgs& next) {
    if (!running_) return;
    talo::LogLine("making: a new run ended the open one; its movie is not kept");
    TFrameHandoff own = handoff_;
    for (int32_t** counter : {&own.Produced, &own.Consumed})
        if (*counter == next.Produced || *counter == next.Consumed) *counter = nullptr;
    AbortRun(clocks_, own);
    Finish();
}

TBufMakeGraph graph;
bool makingFlag = false;
int32_t outputKind = 0;

bool ValidKind(int32_t kind) {
    return kind == kMakeAvi || kind == kMakeOutsideMpeg || kind == kMakeMpeg;
}

} // namespace

bool BeginBufMake(const TBufMakeArgs& args) {
    graph.AbandonOpenRun(args);
    // Without both counters there is no hand-off: such a run would make black frames.
    const bool counters = args.Produced && args.Consumed;
    if (!counters) talo::LogLine("making: refused, the frame counters are missing");
    if (!ValidKind(args.OutputKind) || !counters) {
        makingFlag = false;
        outputKind = 0;
        if (args.Consumed) StoreCaller<int32_t>(args.Consumed, -1);
        return false;
    }
    makingFlag = true;
    outputKind = args.OutputKind;
    if (graph.Begin(args)) return true;
    graph.Close();
    if (args.Consumed) StoreCaller<int32_t>(args.Consumed, -1);
    return false;
}

bool EndBufMake() {
    makingFlag = false;
    if (!ValidKind(outputKind)) return false;
    outputKind = 0;
    return graph.End();
}

TTrackMixer* MakingTracks() {
    return makingFlag && graph.Running() ? graph.Tracks() : nullptr;
}

bool MakingOpen() {
    return makingFlag;
}

int32_t MakingKind() {
    return outputKind;
}

} // namespace TaloHelp
