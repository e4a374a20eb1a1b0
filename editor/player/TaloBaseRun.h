// The player: plays the program of the timeline. In preview it renders frames at wall-clock
// time as fast as the idle loop asks; when making a movie it renders every frame on the making
// clock and hands each to the frame recorder. It walks the items in start order, turns each
// into a run object when its time comes (one a frame), draws the run objects in layers and
// retires them at their end.
#pragma once

#include "ITaloDemoer.h"
#include "ITaloPlayProgram.h"
#include "MakingClock.h"
#include "Paths.h"
#include "TaloBackFace.h"
#include "TaloCaptions.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"
#include "TaloMusicRecorder.h"
#include "TaloPublicRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TkvDx8;
class TTaloIAnimate;
class TTaloIBaseAnimate;
class TTaloIPhoto;
namespace TaloAnimate {
class TTaloOkType;
}

// What the player asks of the frame recorder of a making run.
class ITaloMakingRecorder {
public:
    virtual ~ITaloMakingRecorder() = default;
    virtual std::string FileName() const = 0;
    virtual void SetFileName(const std::string& file) = 0;
    // Opens the making in the media library; false when it refused.
    virtual bool Begin(int32_t offsetMs) = 0;
    // Closes the making; false when the movie could not be written completely.
    virtual bool End() = 0;
    // Hands the rendered frame to the library; called before the scene ends.
    virtual bool GrabFrame() = 0;
    // Hands the frame handed last once more, for a frame that cannot differ from it (nothing was
    // drawn). Nothing was drawn over the device's last frame either, so by default it is taken
    // again.
    virtual bool RepeatFrame() { return GrabFrame(); }
    // Program time, in 100-ns units from the start of the run, up to which music is complete.
    virtual void SetStopLimit(int64_t limit) = 0;
    // The error lines collected, each ending in CR LF.
    virtual std::string ErrorText() const = 0;
    // Adds an error line (once) to the run's result.
    virtual void AddError(const std::string& text) {}
    // The frame the last grab read back (24-bit rows, bottom row first, `Pitch` bytes apart),
    // so the preview shows it without reading the device again; null when there is none.
    virtual const uint8_t* GrabbedRows(unsigned* pitch) const { return nullptr; }
    // The rate the movie is made at, which the making clock follows; by default that of the
    // frame rate setting.
    virtual TaloHelp::TFrameRate FrameRate() const;
};
using TTaloRecorderFactory = std::function<std::unique_ptr<ITaloMakingRecorder>(TkvDx8* device)>;

// ---- Run objects ----

// How a run object's drawing goes on from one frame to the next.
enum class TRunLook {
    Moving, // may draw something else at every frame
    Still,  // draws the same picture at every frame
    Unseen, // draws nothing; its Run only keeps time (the levels of a sound)
};

class TTaloRunBaseAnimate {
public:
    TTaloRunBaseAnimate(TkvDx8* dx8, int32_t start, int32_t duration, int32_t layer)
        : Dx8(dx8), StartTime(start), Duration(duration), EndTime(start + duration), Layer(layer) {}
    virtual ~TTaloRunBaseAnimate() = default;
    // Draws the object at play time t (ms).
    virtual void Run(int32_t t) {}
    // An object that cannot tell counts as moving.
    virtual TRunLook Look() const { return TRunLook::Moving; }
    // How the object would draw at t against what it drew last: Still when it would draw the
    // same picture again. By default as Look says.
    virtual TRunLook LookAt(int32_t t) { return Look(); }
    // The frame at t is handed again instead of drawn: what the object does besides drawing
    // (the levels of a sound) goes on. By default an unseen object runs, the others wait.
    virtual void SkipFrame(int32_t t) {
        if (Look() == TRunLook::Unseen) Run(t);
    }

    TkvDx8* Dx8; // not owned
    int32_t StartTime, Duration, EndTime;
    int32_t Layer;
};

// A still picture or video on the back plane (layer 1).
class TTaloRunPhoto : public TTaloRunBaseAnimate {
public:
    static constexpr int32_t RunLayer = 1;
    static constexpr float FaceSize = 215.6f;
    // Without a texture nothing is set up.
    TTaloRunPhoto(TkvDx8* dx8, int32_t start, int32_t duration,
                  std::shared_ptr<TTaloExchangeTexture> texture);
    void Run(int32_t t) override;
    // A picture at rest; a video moves.
    TRunLook Look() const override;

    // Shared with the player, which may move on to the next picture while this one still
    // draws.
    std::shared_ptr<TTaloExchangeTexture> Texture;
    std::unique_ptr<TTaloBackFace> Face;
};

// A transition between two pictures (layer 2), at progress (t − start) / duration.
class TTaloRunExchange : public TTaloRunBaseAnimate {
public:
    static constexpr int32_t RunLayer = 2;
    static constexpr float ExchangeSize = 66;
    // Without a parameter no transition is built.
    TTaloRunExchange(TkvDx8* dx8, int32_t start, int32_t duration,
                     std::shared_ptr<TTaloExchangeTexture> current,
                     std::shared_ptr<TTaloExchangeTexture> next,
                     const TaloPublic::TTaloExchangeParameter* parameter);
    void Run(int32_t t) override;

    std::shared_ptr<TTaloExchangeTexture> CurrentTexture, NextTexture;
    const TaloPublic::TTaloExchangeParameter* Parameter; // not owned
    std::unique_ptr<TTaloExchange> Exchange;
};

// ---- The player ----

// Texts of the run's end.
namespace TaloRunText {
inline constexpr const char* MovieMade = "成功制作电影文件：";
inline constexpr const char* GrabFailed = "帧录制失败，制作失败";
inline constexpr const char* DeviceLost = "3D环境被破坏，演示制作失败";
// A movie that could not begin: "不能创建文件：" + the file when it cannot be created there, else
// the file + "制作失败" (the library refused the run, or a compressor choice was cancelled).
inline constexpr const char* CannotCreate = talo::CannotCreateFileText;
inline constexpr const char* MakingFailed = TaloCaptions::MakingFailed;
// Video items whose file cannot be read are left out of the run; the result text counts them.
inline constexpr const char* UnreadableVideos = "无法读取的视频已跳过：";
// A movie stopped before the end of its program stays as far as it was made; the message names
// it and says how much of the program it holds (StoppedText).
inline constexpr const char* MovieStopped = "电影制作已停止：";
// MovieStopped + `file`, then "电影只含节目的前 23.4 秒（节目共 60.0 秒）": `madeMs` of
// `programMs`, in tenths of a second cut down, so the movie never seems to hold more than it does.
std::string StoppedText(const std::string& file, int64_t madeMs, int64_t programMs);
} // namespace TaloRunText

class TTaloDemoer : public ITaloDemoer {
public:
    static constexpr int ClearWaitPasses = 2001; // 1 ms waits for a rendering tick
    static constexpr float BackPlaneSize = 217.8f;
    // Music of the last item runs this long past the range end, ms.
    static constexpr int32_t TailMs = 20000;
    // While making, the preview and the play cursor follow at most this often (wall-clock ms):
    // frames are made faster than anyone watches them.
    static constexpr uint32_t MakingPreviewMs = 40;

    // `program` may be null (nothing to play); `createRecorder` makes the recorder of a making
    // run.
    TTaloDemoer(TkvDx8* dx8, ITaloPlayProgram* program, TTaloRecorderFactory createRecorder);
    // Ends an open run first, so a movie being made is finished.
    ~TTaloDemoer() override;
    TTaloDemoer(const TTaloDemoer&) = delete;
    TTaloDemoer& operator=(const TTaloDemoer&) = delete;

    // ITaloDemoer
    bool Running() const override { return running_; }
    bool Busy() const override { return busy_; }
    void SetMaking(bool making) override { Making = making; }
    std::string OutputFile() const override { return outputFile_; }
    void SetOutputFile(const std::string& file) override { outputFile_ = file; }
    int Position() const override { return position_; }
    bool Start() override;
    void RequestStop() override { StopRequested = true; }
    bool Tick() override;
    std::string TakeResultText() override;
    bool MovieMade() const override { return movieMade_; }
    bool MakesMovie() const override { return Making; }
    bool ShowCursorFrame() override;

    void Finish();
    void Seek(int32_t ms);
    void Reset();
    void ClearActive();
    void StartNextItem();
    void AddActive(std::unique_ptr<TTaloRunBaseAnimate> object);
    void Draw();
    // The making clock: play time of frame n (from 0) of a run that began at `start`, as the
    // media library stamps the frame of a movie made at `rate` (whole ms).
    static int32_t MakingTime(int32_t start, int32_t frame, TaloHelp::TFrameRate rate);
    // The recorder's stop limit for the next start (−1: none left), 100-ns units.
    static int64_t StopLimit(int32_t nextStart, int32_t startPosition, int32_t rangeEnd);

    TkvDx8* Dx8; // not owned
    std::unique_ptr<ITaloMakingRecorder> Recorder;
    bool Making = false;
    std::vector<std::unique_ptr<TTaloRunBaseAnimate>> ActiveList; // high layers first
    std::vector<TTaloIBaseAnimate*> Schedule;
    ITaloPlayProgram* Timeline; // not owned
    int32_t NextIndex = 0;
    int32_t NextStart = 0; // −1 when no item is left
    bool VideoSoundStarted = false;
    int32_t StartPosition = 0;
    uint32_t StartTick = 0;
    int32_t CurrentVideoOffset = 0, NextVideoOffset = 0;
    std::shared_ptr<TTaloExchangeTexture> CurrentTexture, NextTexture;
    std::unique_ptr<TTaloExchangeTexture> BackTexture;
    std::unique_ptr<TTaloBackFace> BackPlane;
    bool StopRequested = false;
    int32_t FrameCount = 0;
    std::string ResultText;
    // Video items left out because their file cannot be read.
    int SkippedVideos = 0;
    // What this run could not show or play, a line each: a picture whose composed file was
    // gone and could not be made again, a video or music file that is missing.
    std::vector<std::string> MissingMedia;
    // A making run hands a frame that cannot differ from the one before (only pictures at
    // rest and sound, nothing started or ended) once more instead of drawing it again.
    bool RepeatUnchangedFrames = true;
    // Frames of this run handed again without drawing.
    int32_t RepeatedFrames = 0;
    // The library's music-track functions; tests hand in fakes.
    TMusicTrackCalls MusicCalls;

private:
    bool StartRun();
    // The background plane of the settings' background picture, when it is used.
    void MakeBackPlane();
    // Frees the objects and textures a run or a still frame drew with.
    void ReleaseDrawing();
    void StartPhoto(TTaloIBaseAnimate* item);
    void StartExchange(TTaloIBaseAnimate* item);
    // Makes CurrentTexture of the last picture or video item before schedule entry `index`.
    void TakePictureBefore(int32_t index);
    // Makes CurrentTexture of `file`, the file `photo` shows; a video plays from the run's time,
    // its in point at `clipStart`.
    void MakeCurrentTexture(const TTaloIPhoto& photo, const std::string& file, int32_t clipStart);
    // The decoration of an item; a type id that names no decoration builds nothing.
    void StartAnimate(const TTaloIAnimate& item);
    // Adds the run object of a music clip or a video's sound, unless its sound file is missing
    // and it shows no lyric (a missing file is named in MissingMedia); a track the library
    // refused becomes an error line of the movie.
    void StartMusic(int32_t channel, const std::string& file,
                    const TaloAnimate::TTaloOkType* okType, int32_t fadeOut, int32_t fadeIn,
                    uint32_t right, uint32_t left, int32_t duration, int32_t clipOut,
                    int32_t clipIn, int32_t start);
    // The sound of a video item on track A, its in point at `start`.
    void StartVideoSound(const TTaloIPhoto& video, int32_t start);
    // Where the clip of schedule entry `index` starts playing: with the transition before its
    // item, else with the item.
    int32_t ClipStart(int32_t index) const;
    // An item due by now that has not started yet sounds on the preview player of `channel` at
    // this time: the sound starting before it is not heard there.
    bool LaterSoundDue(int32_t channel) const;
    // Each preview player whose sounds due by now have all started plays the latest of them.
    void HearDueSounds();
    // The file a picture or video item shows: a picture's composed file, made again when it is
    // gone; "" for other items. A picture that cannot be shown, or a missing video, adds its
    // line to MissingMedia.
    std::string ShownFile(TTaloIPhoto& item);
    // Adds `line` to MissingMedia unless it is there.
    void NoteMissing(const std::string& line);
    // Names `file` in MissingMedia when it is not there.
    void NoteIfMissing(const std::string& file);
    // The lines of what the run left out: the missing media, the count of unreadable videos.
    std::string SkippedText() const;
    // No object moves, none ends now, no picture is a video: the frame equals the last one.
    bool FrameUnchanged() const;
    // The frame again without drawing: the unseen objects keep time, the recorder repeats.
    void RepeatFrame();
    // Draws the frame, hands it to the recorder when making, and shows it when `show`.
    void RenderFrame(bool show);
    bool ShowFrame();
    // Shows the frame drawn last, which the preview skipped.
    void ShowDrawnFrame();
    // The preview's clock: play time by the wall clock since the run began.
    int32_t PreviewTime() const;
    // Whether this frame goes to the preview and the cursor: always in preview, while making
    // at most once every MakingPreviewMs.
    bool PreviewDue();
    bool running_ = false;
    bool frameHanded_ = false; // a frame of this run is in the recorder
    bool previewed_ = false;   // a frame of this making run was shown
    bool unshown_ = false;     // the frame drawn last was not shown
    uint32_t previewTick_ = 0; // when
    bool busy_ = false;
    bool movieMade_ = false;
    bool still_ = false; // a still frame is being drawn: music stays silent
    int32_t position_ = 0;
    std::string outputFile_;
    TTaloRecorderFactory createRecorder_;
};
