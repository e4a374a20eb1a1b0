// The exported C functions: each converts its arguments and calls the library's C++ side.
// A family that is not built yet answers with its failure result.
#define TALO_HELP_BUILDING
#include "TaloHelp.h"

#include "AudioPreview.h"
#include "AudioRecorder.h"
#include "AviBrowser.h"
#include "AviTranscoder.h"
#include "BufMake.h"
#include "BufferPreview.h"
#include "EncoderSettings.h"
#include "FilePlayer.h"
#include "FilterCatalogue.h"
#include "HelpConventions.h"
#include "HelpUi.h"
#include "MediaProbe.h"
#include "MuxMpeg.h"
#include "SetAudio.h"
#include "VideoPlayer.h"

#include <string>

using namespace TaloHelp;

namespace {

// Nothing leaves an export as an exception: a C caller could not handle it.
template <class Result, class Body> Result Guarded(Result failure, Body body) noexcept {
    // Any exception becomes the given failure value, which is what the noexcept promises.
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// A slot other than 1 or 2, or one that is not open, answers FALSE.
template <class Body> TBool OnVideoPlayer(int32_t slot, Body body) noexcept {
    return Guarded<TBool>(kFalse, [&] {
        TVideoPlayer* player = VideoPlayerAt(slot);
        // The && stops early, so body runs only on a player that exists and is running.
        return ToBool(player && player->Running() && body(*player));
    });
}

} // namespace

extern "C" {

// ---- Making ----
TaloBool BeginBufMake(const char*, const char* outputFile, const char* videoCompressor,
                      const char* audioCompressor, uint8_t showVideoSettings,
                      uint8_t showAudioSettings, int32_t offsetMs, int32_t* produced,
                      int32_t* consumed, char** framePointer, int64_t* audioPosition,
                      int64_t* stopLimit, int32_t, uint8_t showMpegPages, int32_t outputKind,
                      int32_t frameWidth, int32_t frameHeight, int32_t frameRate) {
    // The result is kept outside the guard so that the consumed counter can still be written after
    // a failure.
    bool started = Guarded<bool>(false, [&] {
        TBufMakeArgs args;
        args.OutputFile = NameArg(outputFile);
        args.VideoCompressor = NameArg(videoCompressor);
        args.AudioCompressor = NameArg(audioCompressor);
        args.ShowVideoSettings = showVideoSettings != 0;
        args.ShowAudioSettings = showAudioSettings != 0;
        args.OffsetMs = offsetMs;
        args.Produced = produced;
        args.Consumed = consumed;
        args.FramePointer = framePointer;
        args.AudioPosition = audioPosition;
        args.StopLimit = stopLimit;
        args.ShowMpegPages = showMpegPages != 0;
        args.OutputKind = outputKind;
        args.Width = frameWidth;
        args.Height = frameHeight;
        args.Rate = frameRate;
        return TaloHelp::BeginBufMake(args);
    });
    // A failed build tells the caller's frame loop through the consumed counter.
    if (!started && consumed) StoreCaller<int32_t>(consumed, -1);
    return ToBool(started);
}
TaloBool EndBufMake(void) {
    return Guarded<TBool>(kFalse, [] { return ToBool(TaloHelp::EndBufMake()); });
}

// ---- Music tracks ----
TaloBool SetAudioA(const char* file, int32_t* length, int32_t* fileStart, int32_t* timelineStart,
                   uint8_t* leftLevel, uint8_t* rightLevel) {
    return Guarded<TBool>(kFalse, [&] {
        // Channels A and B differ only in the TTrackChannel passed.
        return ToBool(SetAudio(TTrackChannel::A, std::string(NameArg(file)), length, fileStart,
                               timelineStart, leftLevel, rightLevel));
    });
}
TaloBool SetAudioB(const char* file, int32_t* length, int32_t* fileStart, int32_t* timelineStart,
                   uint8_t* leftLevel, uint8_t* rightLevel) {
    return Guarded<TBool>(kFalse, [&] {
        return ToBool(SetAudio(TTrackChannel::B, std::string(NameArg(file)), length, fileStart,
                               timelineStart, leftLevel, rightLevel));
    });
}

// ---- Video players ----
int32_t OpenVideo(const char* file, int32_t* duration, int32_t* width, int32_t* height,
                  int32_t* frameTime, int32_t* delivered, int32_t* wanted, char** framePointer,
                  int32_t* start, int32_t) {
    // 0 is both the failure slot and the answer to an exception.
    return Guarded<int32_t>(0, [&] {
        // `start` is read once; afterwards it receives each picture's duration.
        const TVideoHandoff handoff{width,  height,       frameTime, delivered,
                                    wanted, framePointer, start};
        // start is read here, before the player may begin writing picture durations into it.
        return OpenVideoSlot(std::string(NameArg(file)), duration, start ? LoadCaller(start) : 0,
                             handoff);
    });
}
TaloBool CloseVideo(int32_t slot) {
    // Closing a slot that is not running answers FALSE without calling the player.
    return OnVideoPlayer(slot, [](TVideoPlayer& player) { return player.Close(); });
}
TaloBool PlayVideo(int32_t slot) {
    return OnVideoPlayer(slot, [](TVideoPlayer& player) { return player.Play(); });
}
TaloBool PauseVideo(int32_t slot) {
    return OnVideoPlayer(slot, [](TVideoPlayer& player) { return player.Pause(); });
}
TaloBool StopVideo(int32_t slot) {
    return OnVideoPlayer(slot, [](TVideoPlayer& player) { return player.Stop(); });
}
TaloBool GetVideoState(int32_t slot) {
    // TRUE only while the player reports that it is playing; a closed or unknown slot gives FALSE.
    return OnVideoPlayer(slot, [](TVideoPlayer& player) { return player.IsPlaying(); });
}
TaloBool SeekVideo(int32_t slot, int32_t positionMs, int32_t) {
    return OnVideoPlayer(slot, [&](TVideoPlayer& player) { return player.Seek(positionMs); });
}

TaloBool CountVideoInMs(int32_t slot) {
    return OnVideoPlayer(slot, [](TVideoPlayer& player) { return player.CountInMs(); });
}

// ---- Buffer preview ----
TaloBool BeginBufBrow(int32_t, int32_t, int32_t, int32_t* produced, int32_t* consumed,
                      char** framePointer, void* window, int32_t* slotOut, int32_t* durationOut,
                      int32_t*, int32_t) {
    return Guarded<TBool>(kFalse, [&] {
        // 0 means no slot is free. It is written to slotOut before the check, so the caller sees 0
        // on failure.
        const int32_t slot = FreeBufferPreviewSlot();
        if (slotOut) StoreCaller(slotOut, slot);
        if (slot == 0) return kFalse;
        // A stream of pictures rendered on demand has no length to tell, nor a place to seek.
        if (durationOut) StoreCaller(durationOut, int32_t(0));
        // The caller's counters and frame pointer go to the preview together with its window.
        return ToBool(BufferPreviewAt(slot)->Begin({produced, consumed, framePointer}, window));
    });
}
TaloBool EndBufBrow(int32_t slot) {
    return Guarded<TBool>(kFalse, [&] {
        TBufferPreview* preview = BufferPreviewAt(slot);
        // An unknown slot fails, and a known one always answers TRUE.
        if (!preview) return kFalse;
        preview->End();
        return kTrue;
    });
}
TaloBool SeekBufBrow(int32_t slot, int32_t) {
    // There is nothing to seek, so only the slot number is checked.
    return ToBool(slot == 1 || slot == 2);
}

// ---- Audio preview ----
TaloBool AudioDemoBegin(int32_t player, const char* file, int32_t* duration, int32_t* start) {
    return Guarded<TBool>(kFalse, [&] {
        // start is read once, here.
        return ToBool(AudioPreviewPlayer(player).Begin(std::string(NameArg(file)), duration,
                                                       start ? LoadCaller(start) : 0));
    });
}
TaloBool AudioDemoEnd(int32_t player) {
    // The answer is TRUE even when End threw.
    Guarded<bool>(false, [&] {
        AudioPreviewPlayer(player).End();
        return true;
    });
    return kTrue;
}
TaloBool AudioDemoSeek(int32_t player, int32_t positionMs) {
    return Guarded<TBool>(kFalse,
                          [&] { return ToBool(AudioPreviewPlayer(player).Seek(positionMs)); });
}
int32_t AudioDemoGetPosition(int32_t player) {
    // An exception answers 0, the same as a position of 0.
    return Guarded<int32_t>(0, [&] { return AudioPreviewPlayer(player).PositionMs(); });
}
TaloBool AudioDemoCommand(int32_t player, int32_t command) {
    return Guarded<TBool>(kFalse,
                          [&] { return ToBool(AudioPreviewPlayer(player).Command(command)); });
}
int32_t AudioDemoState(int32_t player) {
    // An exception answers state 0.
    return Guarded<int32_t>(0, [&] { return int32_t(AudioPreviewPlayer(player).State()); });
}
TaloBool PlayMusicFile(const char* file, int32_t* duration, int32_t* position, int32_t* command) {
    return Guarded<TBool>(kFalse, [&] {
        return ToBool(
            PlayMusicFileBlocking(std::string(NameArg(file)), duration, position, command));
    });
}

// ---- File player and media length ----
TaloBool SetFiler(const char* sourceFile, const char* targetFile) {
    return Guarded<TBool>(kFalse, [&] {
        return ToBool(
            FilePlayer().Set(std::string(NameArg(sourceFile)), std::string(NameArg(targetFile))));
    });
}
TaloBool ClearFiler(void) {
    Guarded<bool>(false, [] {
        FilePlayer().Clear();
        return true;
    });
    // ClearFiler always answers TRUE.
    return kTrue;
}
TaloBool PlayFiler(void) {
    return Guarded<TBool>(kFalse, [] { return ToBool(FilePlayer().Play()); });
}
TaloBool StopFiler(void) {
    return Guarded<TBool>(kFalse, [] { return ToBool(FilePlayer().Stop()); });
}
TaloBool GetFilerPlayying(void) {
    // Playing is asked only while the player is running.
    return ToBool(FilePlayer().Running() && FilePlayer().Playing());
}
TaloBool SeekFiler(int32_t positionMs) {
    return Guarded<TBool>(kFalse, [&] { return ToBool(FilePlayer().Seek(positionMs)); });
}
int32_t GetFilerPos(void) {
    // 0 while nothing is running, and the same for the length below.
    return FilePlayer().Running() ? FilePlayer().PositionMs() : 0;
}
int32_t GetFilerLength(void) {
    return FilePlayer().Running() ? FilePlayer().LengthMs() : 0;
}

int64_t GetMediaLength(const char* file) {
    // An exception answers -1, the same as a length that cannot be read.
    return Guarded<int64_t>(-1, [&] { return MediaLength(std::string(NameArg(file))); });
}

// ---- Recording ----
TaloBool BeginRecordAudio(const char* outputFile, int32_t, int32_t, int32_t mode, int32_t,
                          int32_t) {
    return Guarded<TBool>(kFalse, [&] {
        // Only mode is passed on; the other integers are ignored.
        return ToBool(AudioRecorder().Begin(std::string(NameArg(outputFile)), mode));
    });
}
TaloBool StopRecordAudio(void) {
    return Guarded<TBool>(kFalse, [] { return ToBool(AudioRecorder().Stop()); });
}
TaloBool PlayRecordAudio(void) {
    // Answers TRUE without doing anything.
    return kTrue;
}

// ---- Filter lists and encoder settings ----
TaloBool FindFilters(const char* category, char* buffer) {
    Guarded<bool>(false, [&] {
        TaloHelp::FindFilters(NameArg(category), buffer);
        return true;
    });
    // Always TRUE, whatever the catalogue wrote into buffer.
    return kTrue;
}
TaloBool FindCFilter(void) {
    return Guarded<TBool>(kFalse, [] { return ToBool(TaloHelp::FindCFilter()); });
}
TaloBool SetAviCompParament(const char* videoCompressor) {
    return Guarded<TBool>(kFalse, [&] {
        // An unknown name finds nothing, so no dialog opens and the answer is FALSE.
        std::optional<TFoundFilter> found =
            FindFilter("Video Compressor", NameArg(videoCompressor));
        return ToBool(found && AskCompressorSettings(found->Entry));
    });
}
// The outside MPEG encoder is not part of this system: it cannot be created.
int32_t SetLigosMpegParament(void) {
    return 0;
}

// ---- Remultiplexing ----
TaloBool MuxMpegBegin(const char* videoStreamFile, const char* audioStreamFile,
                      const char* outputFile, int32_t, int32_t) {
    return Guarded<TBool>(kFalse, [&] {
        return ToBool(MuxMpegGraph().Begin(std::string(NameArg(videoStreamFile)),
                                           std::string(NameArg(audioStreamFile)),
                                           std::string(NameArg(outputFile))));
    });
}
TaloBool MuxMpegState(int32_t* position, int32_t* duration, int32_t* state) {
    // This reads the atomics the copy thread updates and answers FALSE when nothing is built.
    return ToBool(MuxMpegGraph().State(position, duration, state));
}
TaloBool MuxMpegEnd(void) {
    Guarded<bool>(false, [] {
        MuxMpegGraph().End();
        return true;
    });
    // MuxMpegEnd always answers TRUE, even when nothing was running.
    return kTrue;
}

// ---- DV capture: no DV camera can be attached here, as on a PC without one ----
TaloBool DVCaptureBegin(void) {
    return kFalse;
}
TaloBool DVCapturePlay(void) {
    return kFalse;
}
TaloBool DVCaptureStop(void) {
    return kFalse;
}
TaloBool DVCaptureEnd(void) {
    // TRUE, so the caller's clean-up succeeds although nothing began.
    return kTrue;
}
TaloBool DVCaptureDoCommand(int32_t) {
    return kFalse;
}

// ---- AVI transcoding and playing ----
TaloBool fnAviMaker(const char* sourceFile, const char* outputFile, int32_t* command,
                    void* progressWindow, void*, int32_t message) {
    return Guarded<TBool>(kFalse, [&] {
        TTranscodeArgs args;
        args.Source = NameArg(sourceFile);
        args.Output = NameArg(outputFile);
        // The caller's command variable and progress window go to the transcoder, which reads them
        // while it works.
        args.Command = command;
        args.Window = progressWindow;
        args.Message = message;
        return ToBool(TranscodeToAvi(args));
    });
}
TaloBool fnAviBrow(const char* file, void*, int32_t* command, void* progressWindow,
                   void* videoWindow, int32_t message) {
    return Guarded<TBool>(kFalse, [&] {
        TBrowseArgs args;
        args.File = NameArg(file);
        args.Command = command;
        args.Window = progressWindow;
        // Unlike fnAviMaker, a video window is passed as well.
        args.VideoWindow = videoWindow;
        args.Message = message;
        return ToBool(BrowseMedia(args));
    });
}

void TaloHelpUseUi(void* ui) {
    // The pointer is passed on as a THelpUi*; null is passed on as null.
    SetHelpUi(static_cast<THelpUi*>(ui));
}

} // extern "C"
