#include "TaloBaseRun.h"

#include "Clock.h"
#include "MakingClock.h"
#include "Paths.h"
#include "SystemColors.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloPublic.h"
#include "TaloRunAnimate.h"
#include "TaloRunMusic.h"
#include "ZonGraphic.h"
#include "kvDx8.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace TaloPublic;

namespace {

bool FileExists(const std::string& file) {
    return !file.empty() && !talo::FindExistingFile(file).empty();
}

// A picture or video item, not a transition (which derives from the picture item).
TTaloIPhoto* AsPicture(TTaloIBaseAnimate* item) {
    if (dynamic_cast<TTaloIExchange*>(item)) return nullptr;
    return dynamic_cast<TTaloIPhoto*>(item);
}

uint32_t VideoTime(int32_t position, int32_t offset) {
    return uint32_t(std::max(position - offset, 0));
}

} // namespace

// ---- Run objects ----

TTaloRunPhoto::TTaloRunPhoto(TkvDx8* dx8, int32_t start, int32_t duration,
                             std::shared_ptr<TTaloExchangeTexture> texture)
    : TTaloRunBaseAnimate(dx8, start, duration, RunLayer), Texture(std::move(texture)) {
    if (!Texture) return;
    const float height = ViewFillingHeight(FaceSize);
    Face = std::make_unique<TTaloBackFace>(dx8, Texture.get(), FaceSize, height * ViewAspect,
                                           height, false);
}

void TTaloRunPhoto::Run(int32_t t) {
    if (Face) Face->Render();
}

TRunLook TTaloRunPhoto::Look() const {
    if (!Face) return TRunLook::Unseen;
    return Texture->IsVideo ? TRunLook::Moving : TRunLook::Still;
}

TTaloRunExchange::TTaloRunExchange(TkvDx8* dx8, int32_t start, int32_t duration,
                                   std::shared_ptr<TTaloExchangeTexture> current,
                                   std::shared_ptr<TTaloExchangeTexture> next,
                                   const TTaloExchangeParameter* parameter)
    : TTaloRunBaseAnimate(dx8, start, duration, RunLayer), CurrentTexture(std::move(current)),
      NextTexture(std::move(next)), Parameter(parameter) {
    if (!Parameter) return;
    Exchange = std::make_unique<TTaloExchange>(dx8, CurrentTexture.get(), NextTexture.get(),
                                               *Parameter, ExchangeSize, ExchangeSize,
                                               ExchangeSize / ViewAspect, false);
}

void TTaloRunExchange::Run(int32_t t) {
    if (Exchange) Exchange->Render(float(t - StartTime) / float(Duration));
}

std::string TaloRunText::StoppedText(const std::string& file, int64_t madeMs, int64_t programMs) {
    const auto seconds = [](int64_t ms) {
        ms = std::max<int64_t>(ms, 0);
        return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
    };
    return MovieStopped + file + "\r\n电影只含节目的前 " + seconds(madeMs) + " 秒（节目共 " +
           seconds(programMs) + " 秒）";
}

TaloHelp::TFrameRate ITaloMakingRecorder::FrameRate() const {
    return TaloHelp::ExactFrameRate(TaloPublic::AviFrameRate);
}

// ---- TTaloDemoer ----

TTaloDemoer::TTaloDemoer(TkvDx8* dx8, ITaloPlayProgram* program,
                         TTaloRecorderFactory createRecorder)
    : Dx8(dx8), Timeline(program), createRecorder_(std::move(createRecorder)) {}

TTaloDemoer::~TTaloDemoer() {
    // A run still open is finished, so a movie being made is closed properly.
    Finish();
    ClearActive();
}

int32_t TTaloDemoer::MakingTime(int32_t start, int32_t frame, TaloHelp::TFrameRate rate) {
    if (rate.Num <= 0 || rate.Den <= 0) return start;
    return start + int32_t(TaloHelp::FrameStartMs(frame, rate));
}

int64_t TTaloDemoer::StopLimit(int32_t nextStart, int32_t startPosition, int32_t rangeEnd) {
    if (nextStart == -1) return (int64_t(rangeEnd) + TailMs) * 10000;
    return (int64_t(nextStart) - startPosition) * 10000;
}

bool TTaloDemoer::Start() {
    if (StartRun()) return true;
    MakingNow = false; // a failed start leaves no making behind
    return false;
}

bool TTaloDemoer::StartRun() {
    movieMade_ = false;
    VideoSoundStarted = false;
    MakingNow = Making;
    if (!Timeline || !Dx8) return false;
    const int32_t rangeStart = Timeline->GetRangeStart(), rangeEnd = Timeline->GetRangeEnd();
    int32_t position = 0;
    if (!Making) {
        position = Timeline->GetCursorTime();
        if (position >= rangeEnd) position = rangeStart;
    }
    if (position >= rangeEnd) return false;
    if (position < rangeStart) position = rangeStart;
    if (position >= rangeEnd) return false; // an empty range
    StartPosition = position;
    ResultText.clear();
    SkippedVideos = 0;
    MissingMedia.clear();

    if (Making) {
        if (outputFile_.empty()) return false;
        // Asked before the library is, so no compressor is chosen for a movie that cannot be
        // written.
        if (!talo::CanCreateFile(outputFile_)) {
            ResultText = TaloRunText::CannotCreate + outputFile_;
            return false;
        }
        if (!Recorder && createRecorder_) Recorder = createRecorder_(Dx8);
        if (!Recorder) return false;
        Recorder->End();
        if (Recorder->FileName() != outputFile_) Recorder->SetFileName(outputFile_);
        Seek(position);
        Recorder->SetStopLimit(StopLimit(NextStart, StartPosition, rangeEnd));
        // The library places the music by program time, the movie starting at the range's.
        if (!Recorder->Begin(StartPosition)) {
            ResultText = Recorder->ErrorText() + outputFile_ + TaloRunText::MakingFailed;
            return false;
        }
    }

    MakeBackPlane();
    StartTick = talo::GetTickCount();
    Seek(position);
    running_ = true;
    StopRequested = false;
    FrameCount = 0;
    RepeatedFrames = 0;
    frameHanded_ = false;
    previewed_ = false;
    unshown_ = false;
    return true;
}

void TTaloDemoer::MakeBackPlane() {
    BackPlane.reset();
    BackTexture.reset();
    if (!UseBackPicture || !FileExists(BackPhoto)) return;
    BackTexture = std::make_unique<TTaloExchangeTexture>(Dx8, BackPhoto);
    // The camera's aspect is fixed, so a plane of the frame's own shape would leave bands on
    // frames of another shape (720 × 576): the picture is stretched over the view.
    const float height = ViewFillingHeight(BackPlaneSize);
    BackPlane = std::make_unique<TTaloBackFace>(Dx8, BackTexture.get(), BackPlaneSize,
                                                height * ViewAspect, height, false);
}

void TTaloDemoer::ReleaseDrawing() {
    ClearActive();
    BackPlane.reset();
    BackTexture.reset();
    CurrentTexture.reset();
    NextTexture.reset();
}

bool TTaloDemoer::ShowCursorFrame() {
    if (running_ || busy_ || !Dx8 || !Timeline) return false;
    still_ = true;
    const bool making = Making;
    Making = false;
    MakeBackPlane();
    const int32_t cursor = Timeline->GetCursorTime();
    Seek(cursor);
    // Every item that has begun by the cursor starts, as a run reaching it would have.
    while (NextStart >= 0 && NextStart <= cursor)
        StartNextItem();
    const std::string result = ResultText;
    const std::vector<std::string> missing = MissingMedia;
    busy_ = true;
    RenderFrame(true);
    busy_ = false;
    ResultText = result; // a still frame leaves no message behind
    MissingMedia = missing;
    StopRequested = false;
    ReleaseDrawing();
    Making = making;
    still_ = false;
    return true;
}

void TTaloDemoer::Seek(int32_t ms) {
    position_ = ms;
    Reset();
    // Nothing left to start when no item begins at or after the position or runs across it.
    NextStart = -1;
    for (size_t i = 0; i < Schedule.size(); ++i) {
        const TTaloIBaseAnimate& item = *Schedule[i];
        if (item.StartTime >= ms || (item.StartTime < ms && ms < item.EndTime)) {
            NextIndex = int32_t(i);
            NextStart = item.StartTime;
            break;
        }
    }
}

void TTaloDemoer::Reset() {
    NextIndex = 0;
    NextStart = 0;
    Schedule.clear();
    ClearActive();
    if (Timeline) Schedule = Timeline->MergeByStart();
    CurrentTexture.reset();
    NextTexture.reset();
}

void TTaloDemoer::ClearActive() {
    for (int pass = 0; busy_ && pass < ClearWaitPasses; ++pass)
        talo::Sleep(1);
    while (!ActiveList.empty())
        ActiveList.pop_back();
}

void TTaloDemoer::AddActive(std::unique_ptr<TTaloRunBaseAnimate> object) {
    const auto before = std::find_if(ActiveList.begin(), ActiveList.end(), [&](const auto& entry) {
        return entry->Layer < object->Layer;
    });
    ActiveList.insert(before, std::move(object));
}

void TTaloDemoer::StartNextItem() {
    if (Schedule.empty() || NextIndex < 0 || NextIndex >= int32_t(Schedule.size())) return;
    TTaloIBaseAnimate* item = Schedule[size_t(NextIndex)];
    ++NextIndex;
    NextStart = NextIndex < int32_t(Schedule.size()) ? Schedule[size_t(NextIndex)]->StartTime : -1;

    if (dynamic_cast<TTaloIExchange*>(item)) {
        StartExchange(item);
    } else if (dynamic_cast<TTaloIPhoto*>(item)) {
        StartPhoto(item);
    } else if (auto* music = dynamic_cast<TTaloIMusic*>(item)) {
        StartMusic(music->Channel, music->FileName, music->OkType ? &*music->OkType : nullptr,
                   music->FadeOut, music->FadeIn, uint32_t(music->RightVolume),
                   uint32_t(music->LeftVolume), music->Length, music->ClipOut, music->ClipIn,
                   music->StartTime);
    } else if (auto* decoration = dynamic_cast<TTaloIAnimate*>(item)) {
        StartAnimate(*decoration);
    }
    // The sound moves on only once the music starting here is handed over, so none of it is
    // made before the track is in place.
    if (Making && Recorder && Timeline)
        Recorder->SetStopLimit(StopLimit(NextStart, StartPosition, Timeline->GetRangeEnd()));
}

void TTaloDemoer::StartMusic(int32_t channel, const std::string& file,
                             const TaloAnimate::TTaloOkType* okType, int32_t fadeOut,
                             int32_t fadeIn, uint32_t right, uint32_t left, int32_t duration,
                             int32_t clipOut, int32_t clipIn, int32_t start) {
    if (still_) return;
    // In a movie the sound waits at an item's start (or the run's) until the item's music is
    // handed over, a frame or two later when several start together: the track takes its place
    // from there. A preview plays from where the run is now.
    const int32_t playTime = Making ? std::max(start, StartPosition) : position_;
    // A preview's sound is heard once no later sound due on its player has to start
    // (HearDueSounds), so a run starts with what the movie has at its place.
    auto music = std::make_unique<TTaloRunMusic>(Dx8, Making, channel, file, okType, fadeOut,
                                                 fadeIn, right, left, duration, clipOut, clipIn,
                                                 start, playTime, MusicCalls, !Making);
    // A missing file is skipped and named; a lyric shows without its song.
    if (music->SoundFile.empty() && !music->Karaoke) {
        NoteIfMissing(file);
        return;
    }
    if (music->Track && !music->Track->Accepted && Recorder)
        Recorder->AddError(kMusicHandOverFailed + music->SoundFile);
    AddActive(std::move(music));
}

void TTaloDemoer::StartAnimate(const TTaloIAnimate& item) {
    if (!item.AnimatePar) return;
    AddActive(std::make_unique<TTaloRunAnimate>(
        Dx8, position_, item.StartTime, item.Length, &*item.AnimatePar,
        item.PoemData ? &*item.PoemData : nullptr, item.FlyBmpData ? &*item.FlyBmpData : nullptr));
}

void TTaloDemoer::StartPhoto(TTaloIBaseAnimate* item) {
    auto& photo = static_cast<TTaloIPhoto&>(*item);
    const std::string file = ShownFile(photo);
    if (!FileExists(file)) {
        // Its slot shows the background, and so does the transition out of it: no picture of an
        // earlier item stands in for it.
        CurrentTexture.reset();
        NextTexture.reset();
        return;
    }
    CurrentTexture = std::move(NextTexture);
    CurrentVideoOffset = NextVideoOffset;
    NextTexture.reset();
    NextVideoOffset = 0;
    if (!CurrentTexture || CurrentTexture->FileName != file)
        MakeCurrentTexture(photo, file, ClipStart(NextIndex - 1));
    if (CurrentTexture->Texture && CurrentTexture->FileName == file)
        AddActive(
            std::make_unique<TTaloRunPhoto>(Dx8, photo.StartTime, photo.Length, CurrentTexture));
    else if (photo.Kind == TTaloIPhoto::kindVideo)
        ++SkippedVideos;
    if (!VideoSoundStarted && photo.Kind == TTaloIPhoto::kindVideo && photo.KeepAudio)
        StartVideoSound(photo, ClipStart(NextIndex - 1));
    VideoSoundStarted = false;
}

void TTaloDemoer::StartVideoSound(const TTaloIPhoto& video, int32_t start) {
    // The clip plays whole from `start`, across the transitions on either side of its item,
    // and its sound with it: the fades span the clip, not the item.
    StartMusic(1, video.FileName, nullptr, video.FadeOut, video.FadeIn, video.RightVolume,
               video.LeftVolume, std::max(video.OutPoint - video.InPoint, 0), video.OutPoint,
               video.InPoint, start);
}

bool TTaloDemoer::LaterSoundDue(int32_t channel) const {
    const bool first = channel != 0;
    for (size_t i = size_t(std::max(NextIndex, 0));
         i < Schedule.size() && Schedule[i]->StartTime <= position_; ++i) {
        if (const auto* music = dynamic_cast<const TTaloIMusic*>(Schedule[i])) {
            if ((music->Channel != 0) == first && position_ < music->EndTime) return true;
            continue;
        }
        if (!first) continue;
        // A kept clip's sound, on the first player, is started by the transition before its
        // item or by the item, and lasts from there to its out point.
        auto picture = Schedule.begin() + std::ptrdiff_t(i);
        if (dynamic_cast<const TTaloIExchange*>(*picture))
            picture = std::find_if(picture + 1, Schedule.end(),
                                   [](TTaloIBaseAnimate* item) { return AsPicture(item); });
        if (picture == Schedule.end()) continue;
        const TTaloIPhoto* video = AsPicture(*picture);
        if (!video || video->Kind != TTaloIPhoto::kindVideo || !video->KeepAudio) continue;
        const int32_t start = ClipStart(int32_t(picture - Schedule.begin()));
        if (start <= position_ && position_ - start < video->OutPoint - video->InPoint) return true;
    }
    return false;
}

void TTaloDemoer::HearDueSounds() {
    for (const int32_t channel : {0, 1})
        if (!LaterSoundDue(channel)) TTaloRunMusic::HearLatest(channel, position_);
}

int32_t TTaloDemoer::ClipStart(int32_t index) const {
    const TTaloIBaseAnimate* item = Schedule[size_t(index)];
    // The transition before a clip starts it: the nearest item of the picture track before it.
    for (int32_t i = index - 1; i >= 0; --i) {
        const TTaloIBaseAnimate* before = Schedule[size_t(i)];
        if (dynamic_cast<const TTaloIExchange*>(before)) return before->StartTime;
        if (dynamic_cast<const TTaloIPhoto*>(before)) break;
    }
    return item->StartTime;
}

// A run or a still frame that begins inside a transition has not started the picture before
// it: its texture is made here, so the transition draws from it as a run coming through does.
void TTaloDemoer::TakePictureBefore(int32_t index) {
    for (int32_t i = index - 1; i >= 0; --i) {
        TTaloIPhoto* photo = AsPicture(Schedule[size_t(i)]);
        if (!photo) continue;
        const std::string file = ShownFile(*photo);
        if (FileExists(file)) MakeCurrentTexture(*photo, file, ClipStart(i));
        return;
    }
}

void TTaloDemoer::MakeCurrentTexture(const TTaloIPhoto& photo, const std::string& file,
                                     int32_t clipStart) {
    CurrentTexture = std::make_shared<TTaloExchangeTexture>(Dx8, file);
    if (CurrentTexture->IsVideo) {
        CurrentVideoOffset = clipStart - photo.InPoint;
        CurrentTexture->PlayVideo(VideoTime(position_, CurrentVideoOffset));
    }
}

void TTaloDemoer::StartExchange(TTaloIBaseAnimate* item) {
    auto& exchange = static_cast<TTaloIExchange&>(*item);
    TTaloIPhoto* next = nullptr;
    for (size_t i = size_t(NextIndex); i < Schedule.size() && !next; ++i)
        next = AsPicture(Schedule[i]);
    if (!next) return;
    const std::string file = ShownFile(*next);
    if (!CurrentTexture) TakePictureBefore(NextIndex - 1);
    if (!FileExists(file) || !CurrentTexture || !CurrentTexture->Texture) return;
    NextTexture = std::make_shared<TTaloExchangeTexture>(Dx8, file);
    if (!NextTexture->Texture) return;
    if (NextTexture->IsVideo) {
        NextVideoOffset = exchange.StartTime - next->InPoint;
        NextTexture->PlayVideo(VideoTime(position_, NextVideoOffset));
        if (next->KeepAudio) {
            StartVideoSound(*next, exchange.StartTime);
            VideoSoundStarted = true;
        }
    }
    AddActive(std::make_unique<TTaloRunExchange>(Dx8, exchange.StartTime, exchange.Length,
                                                 CurrentTexture, NextTexture,
                                                 exchange.GetParameter()));
}

void TTaloDemoer::Draw() {
    if (CurrentTexture && CurrentTexture->IsVideo)
        CurrentTexture->UpdateVideo(VideoTime(position_, CurrentVideoOffset));
    if (NextTexture && NextTexture->IsVideo)
        NextTexture->UpdateVideo(VideoTime(position_, NextVideoOffset));
    if (BackPlane) BackPlane->Render();
    // Low layers first; within a layer the newest first, so older objects lie over it. Each
    // object draws on a fresh depth buffer, over everything drawn before it.
    for (size_t i = ActiveList.size(); i-- > 0;) {
        if (ActiveList[i]->EndTime <= position_) {
            ActiveList.erase(ActiveList.begin() + std::ptrdiff_t(i));
            continue;
        }
        ActiveList[i]->Run(position_);
        Dx8->ClearZBuffer();
        talo::Sleep(0);
    }
}

bool TTaloDemoer::FrameUnchanged() const {
    auto video = [](const auto& texture) { return texture && texture->IsVideo; };
    if (video(CurrentTexture) || video(NextTexture) || video(BackTexture)) return false;
    return std::none_of(ActiveList.begin(), ActiveList.end(), [&](const auto& object) {
        return object->EndTime <= position_ || object->LookAt(position_) == TRunLook::Moving;
    });
}

void TTaloDemoer::RepeatFrame() {
    for (const auto& object : ActiveList)
        object->SkipFrame(position_);
    ++RepeatedFrames;
    if (!Recorder->RepeatFrame()) {
        ResultText = Recorder->ErrorText() + TaloRunText::GrabFailed;
        RequestStop();
    }
}

int32_t TTaloDemoer::PreviewTime() const {
    return int32_t(talo::GetTickCount() - StartTick) + StartPosition;
}

bool TTaloDemoer::PreviewDue() {
    if (!Making) return true;
    const uint32_t now = talo::GetTickCount();
    if (previewed_ && now - previewTick_ < MakingPreviewMs) return false;
    previewed_ = true;
    previewTick_ = now;
    return true;
}

void TTaloDemoer::RenderFrame(bool show) {
    Dx8->ClearColor = 0xFF000000 | ZonGraphic::SwapRB(talo::ColorToRGB(BackColor));
    const bool begun = Dx8->BeginFrame();
    Draw();
    if (Making && Recorder) {
        frameHanded_ = Recorder->GrabFrame();
        if (!frameHanded_) {
            ResultText = Recorder->ErrorText() + TaloRunText::GrabFailed;
            RequestStop();
        }
    }
    const bool ok = begun && Dx8->EndScene() && (!show || ShowFrame());
    unshown_ = !show;
    if (!ok) {
        ResultText = TaloRunText::DeviceLost;
        RequestStop();
    }
}

void TTaloDemoer::ShowDrawnFrame() {
    unshown_ = false;
    if (!ShowFrame()) {
        ResultText = TaloRunText::DeviceLost;
        RequestStop();
    }
}

// While making, the frame the recorder has just read back is shown: the device is read once.
bool TTaloDemoer::ShowFrame() {
    unsigned pitch = 0;
    const uint8_t* rows =
        Making && Recorder && frameHanded_ ? Recorder->GrabbedRows(&pitch) : nullptr;
    return rows ? Dx8->PresentRows(rows, pitch) : Dx8->Present();
}

bool TTaloDemoer::Tick() {
    if (busy_ || !running_) return false;
    busy_ = true;
    if (Making) {
        // Frame n shows the program at the time the library stamps it with.
        position_ =
            MakingTime(StartPosition, FrameCount,
                       Recorder ? Recorder->FrameRate() : TaloHelp::ExactFrameRate(AviFrameRate));
        ++FrameCount;
    } else {
        position_ = PreviewTime();
    }
    const bool starting = NextStart >= 0 && position_ >= NextStart;
    if (starting) {
        StartNextItem();
        // Setting an item up (a picture read, a lyric's lines drawn, a song opened) can take a
        // good part of a second on a slow machine: the preview's frame shows the time it is
        // drawn at, as the song started meanwhile plays it.
        if (!Making) {
            position_ = PreviewTime();
            HearDueSounds();
            position_ = PreviewTime();
        }
    }

    // The frame that reaches the end of the range is the one the preview is left with.
    const bool end = Timeline && !StopRequested && position_ >= Timeline->GetRangeEnd();
    const bool show = PreviewDue() || end;
    if (Making && Recorder && RepeatUnchangedFrames && frameHanded_ && !starting &&
        FrameUnchanged()) {
        RepeatFrame();
        // It equals the frame drawn last, which the preview may have skipped.
        if (show && unshown_) ShowDrawnFrame();
    } else {
        RenderFrame(show);
    }
    busy_ = false;

    if (Timeline && !StopRequested) {
        if (show) Timeline->SetCursorTime(position_);
        if (end) {
            if (Making) ResultText = TaloRunText::MovieMade + outputFile_;
            RequestStop();
        }
    }
    // A movie ends only on a whole group of pictures.
    if (StopRequested && (!Making || GopSize < 1 || FrameCount % GopSize == 0)) Finish();
    return true;
}

void TTaloDemoer::Finish() {
    if (!running_) return;
    running_ = false;
    Making = false;
    MakingNow = false;
    ReleaseDrawing();
    if (Recorder) {
        const bool succeeded = ResultText.rfind(TaloRunText::MovieMade, 0) == 0;
        // Neither a failure nor the end of the range left a text: the user stopped the movie.
        const bool stopped = ResultText.empty();
        const int64_t madeMs = TaloHelp::FrameStartMs(FrameCount, Recorder->FrameRate());
        const bool closed = Recorder->End();
        if (!closed && (succeeded || stopped))
            ResultText = Recorder->ErrorText();
        else if (stopped)
            ResultText = TaloRunText::StoppedText(
                outputFile_, madeMs, Timeline ? Timeline->GetRangeEnd() - StartPosition : madeMs);
        if (closed && (succeeded || stopped) && !Recorder->ErrorText().empty())
            ResultText += "\r\n" + Recorder->ErrorText(); // made, with music missing
        movieMade_ = succeeded && closed;
        Recorder.reset();
    }
    const std::string skipped = SkippedText();
    if (!skipped.empty()) ResultText += (ResultText.empty() ? "" : "\r\n") + skipped;
}

std::string TTaloDemoer::ShownFile(TTaloIPhoto& item) {
    switch (item.Kind) {
    case TTaloIPhoto::kindPicture:
        NoteMissing(item.RestoreComposedFile());
        return item.ComposedFile;
    case TTaloIPhoto::kindVideo:
        NoteIfMissing(item.FileName);
        return item.FileName;
    default:
        return "";
    }
}

void TTaloDemoer::NoteMissing(const std::string& line) {
    if (!line.empty() &&
        std::find(MissingMedia.begin(), MissingMedia.end(), line) == MissingMedia.end())
        MissingMedia.push_back(line);
}

void TTaloDemoer::NoteIfMissing(const std::string& file) {
    if (!file.empty() && !FileExists(file)) NoteMissing(file + TaloCaptions::FileMissing);
}

std::string TTaloDemoer::SkippedText() const {
    std::string text;
    for (const std::string& line : MissingMedia)
        text += (text.empty() ? "" : "\r\n") + line;
    if (SkippedVideos > 0)
        text += (text.empty() ? "" : "\r\n") + std::string(TaloRunText::UnreadableVideos) +
                std::to_string(SkippedVideos) + " 个";
    return text;
}

std::string TTaloDemoer::TakeResultText() {
    std::string text;
    text.swap(ResultText);
    return text;
}
