/*
 * Implements the track-1 items: a picture composed into a frame, a video clip with in and out
 * points, and the transition item. A picture takes this path: TakeFile calls Compose, which plans
 * a TPhotoComposition on the item, runs it on a mixer, and keeps the result with KeepComposition.
 * When ComposeBatch is set, the plan waits in the batch until TPhotoComposeBatch::Run composes all
 * of them. ComposedFile is a temporary file that belongs to the item: it is deleted in the
 * destructor and renamed on load. Records are written through WritePhotoRecord and read through
 * TPhotoRecord::Read, which share their field order via PhotoFields.
 */
#include "TaloBaseInterfacePhoto.h"

#include "BmpFile.h"
#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloMixer.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TextCodec.h"
#include "TextLayer.h"
#include "ZonGraphic.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace ZonFiles;
using TaloPublic::FormatTime;
using TaloPublic::UnitsToMs;

namespace {

// Assigning this to Window resets the photo's placement to the whole composing space.
const TRect WholeSpace{0, 0, ComposeWidth, ComposeHeight};

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

TRect SizeRect(const talo::TBitmap& bitmap) {
    return {0, 0, bitmap.Width(), bitmap.Height()};
}

// The test is strict, so a point on a border is outside. A cleared all-zero rect contains no
// point, which makes undrawn frames never hit.
bool Inside(const TRect& r, int x, int y) {
    return x > r.Left && x < r.Right && y > r.Top && y < r.Bottom;
}

// A presence byte comes first, then the bitmap only when it is not empty; ReadOptionalBmp reads
// the same layout.
void WriteOptionalBmp(TStream& stream, const talo::TBitmap& bitmap) {
    WriteByte(stream, bitmap.Empty() ? 0 : 1);
    if (!bitmap.Empty()) WriteBmp(stream, bitmap);
}

bool ReadOptionalBmp(TStream& stream, std::optional<talo::TBitmap>& bitmap) {
    // A zero byte leaves the optional empty, and the result is simply the stream's state.
    if (ReadByte(stream) == 0) return stream.ok();
    bitmap.emplace();
    return ReadBmp(stream, *bitmap);
}

// Composed pictures are this process's own files in the temporary folder (TaloPublic's
// NewTempBmpName), saved whole as scratch files.
bool SaveComposedFile(const std::string& file, const talo::TBitmap& picture) {
    return SaveBmpFile(file, picture, TSaveKind::Scratch);
}

// A composed-picture name can be written when it names a file in an existing folder.
bool UsableComposedName(const std::string& name) {
    // An empty name, or one with no file part, is refused.
    if (name.empty() || talo::ExtractFileName(name).empty()) return false;
    std::error_code error;
    // The error_code overload makes a bad path give false instead of throwing.
    return fs::is_directory(talo::ExtractFileDir(name), error);
}

} // namespace

// ---- TTaloIPhoto ----

TTaloIPhoto::~TTaloIPhoto() {
    DeleteComposedFile();
}

void TTaloIPhoto::DeleteComposedFile() {
    std::error_code error;
    // With the error_code overload, a file that is already gone is ignored.
    if (!ComposedFile.empty()) fs::remove(ComposedFile, error);
}

bool TTaloIPhoto::SaveComposedPicture(const talo::TBitmap& picture) {
    // The current name is reused while its folder exists. When the save fails, SaveUnderNewName
    // tries a fresh name and then shows the message.
    if (!UsableComposedName(ComposedFile)) ComposedFile = TaloPublic::NewTempBmpName();
    return SaveComposedFile(ComposedFile, picture) || SaveUnderNewName(picture);
}

bool TTaloIPhoto::SaveUnderNewName(const talo::TBitmap& picture) {
    if (WriteUnderNewName(picture)) return true;
    talo::ShowMessage(CannotCreateText());
    return false;
}

bool TTaloIPhoto::WriteUnderNewName(const talo::TBitmap& picture) {
    ComposedFile = TaloPublic::NewTempBmpName();
    return SaveComposedFile(ComposedFile, picture);
}

std::string TTaloIPhoto::CannotCreateText() const {
    return talo::CannotCreateFileText + ComposedFile + "\r\n请更和检查改临时文件夹。";
}

std::optional<TPhotoComposition> TTaloIPhoto::PlanComposition(bool pick, bool repick) {
    const std::string photo = talo::FindExistingFile(FileName);
    // The flag is reset on every plan, so PictureRefused reports only the latest attempt; a
    // missing file or a missing mixer leaves it false.
    pictureRefused_ = false;
    if (photo.empty() || !FormMixer) return std::nullopt;
    // A picture that does not decode is treated as a missing one: placing it would divide by
    // its empty size, and the previous composed picture is better than none.
    if (!FormMixer->LoadPhoto(photo)) {
        pictureRefused_ = true;
        return std::nullopt;
    }
    TPhotoComposition composition;
    composition.Photo = FormMixer->TakePhoto();
    const uint8_t wasLandscape = Landscape;
    // Only a picture strictly wider than tall counts as landscape: 800×600 gives 1, while 600×600
    // gives 0.
    Landscape = composition.Photo.Height() < composition.Photo.Width() ? 1 : 0;

    // A random frame is chosen in two cases: when pick is asked and there is no frame, or when
    // repick is asked and an existing frame's orientation no longer matches. RandomFrameFile fills
    // both FrameFile and MaskFile.
    if ((pick && FrameFile.empty()) || (!FrameFile.empty() && Landscape != wasLandscape && repick))
        TaloPublic::RandomFrameFile(Landscape != 0, FrameFile, MaskFile);

    // A frame whose file is gone composes as no frame, but its name stays in FrameFile.
    if (!FrameFile.empty() && talo::FileExistsAnyCase(FrameFile)) {
        composition.FrameFile = FrameFile;
        composition.MaskFile = MaskFile;
        // A window the user set keeps priority over the window the frame brings.
        composition.FrameSetsWindow = !UserWindow;
    }
    composition.Window = Window;
    composition.Width = TaloPublic::AviFrameWidth;
    composition.Height = TaloPublic::AviFrameHeight;
    // The file name is fixed here, so Run on another thread needs nothing from the item.
    composition.File =
        UsableComposedName(ComposedFile) ? ComposedFile : TaloPublic::NewTempBmpName();
    return composition;
}

void TPhotoComposition::Run(TFormMixer& mixer) {
    Picture.SetSize(Width, Height);
    mixer.SetPhoto(std::move(Photo));
    if (!FrameFile.empty()) {
        TRect frameWindow;
        // With a separate mask, the picture is loaded first and the window comes from the mask; a
        // frame file that serves as its own mask is loaded once, whole.
        if (MaskFile != FrameFile) {
            mixer.LoadFrame(FrameFile, TFormMixer::fmPicture);
            frameWindow = mixer.LoadFrame(MaskFile, TFormMixer::fmMask);
        } else {
            frameWindow = mixer.LoadFrame(FrameFile, TFormMixer::fmComplete);
        }
        if (FrameSetsWindow) Window = frameWindow;
        mixer.FrameWindow = Window;
        // PlacePhoto reports where the photo actually went, and that becomes the composition's
        // Window.
        Window = mixer.PlacePhoto();
        mixer.Mix();
        mixer.CopyResultTo(Picture);
    } else {
        mixer.FrameWindow = Window;
        Window = mixer.PlacePhoto();
        mixer.CopyPhotoTo(Picture);
    }
    // A failed save is only recorded here; KeepComposition retries under a new name.
    Saved = SaveComposedFile(File, Picture);
}

void TTaloIPhoto::KeepComposition(TPhotoComposition& composition) {
    Window = composition.Window;
    ComposedFile = composition.File;
    // The retry must come before Picture is moved out of the composition.
    if (!composition.Saved) SaveUnderNewName(composition.Picture);
    Picture = std::move(composition.Picture);
    if (Timeline) Timeline->ShowPreview(Picture);
}

std::string TTaloIPhoto::RestoreComposedFile() {
    // Returns "" for anything that is not a picture, or when the composed file still exists.
    if (Kind != kindPicture || (!ComposedFile.empty() && talo::FileExistsAnyCase(ComposedFile)))
        return "";
    // Quietly, and without the preview: a run asks for the picture while it plays.
    const auto written = [this](const talo::TBitmap& picture) {
        return (UsableComposedName(ComposedFile) && SaveComposedFile(ComposedFile, picture)) ||
               WriteUnderNewName(picture);
    };
    // Passes false for both flags, so no frame is ever picked or changed here.
    if (std::optional<TPhotoComposition> composition = PlanComposition(false, false)) {
        // PlanComposition gives a result only when FormMixer is set, so the dereference has a
        // mixer.
        composition->Run(*FormMixer);
        Window = composition->Window;
        ComposedFile = composition->File;
        Picture = std::move(composition->Picture);
        if (!composition->Saved && !written(Picture)) return CannotCreateText();
        return "";
    }
    // The photo cannot be composed again: the picture the item holds is the one it composed.
    if (!Picture.Empty()) return written(Picture) ? "" : CannotCreateText();
    // The message names the photo, or the composed file when there is no photo name. An existing
    // but unreadable file gets the unreadable-picture prefix; otherwise the name is followed by
    // the missing-file text.
    const std::string& name = FileName.empty() ? ComposedFile : FileName;
    return talo::FileExistsAnyCase(name) ? UnreadablePictureText + name : name + MissingFileText;
}

bool TTaloIPhoto::Compose(bool pick, bool repick) {
    std::optional<TPhotoComposition> composition = PlanComposition(pick, repick);
    if (!composition) return false;
    // In a batch, true means the item was only planned; its picture arrives when the batch runs.
    if (ComposeBatch) {
        ComposeBatch->Add(*this, std::move(*composition));
        return true;
    }
    composition->Run(*FormMixer);
    KeepComposition(*composition);
    return true;
}

void TPhotoComposeBatch::Run() {
    // Each index is composed with the mixer that ComposeSideBySide passes to the callback; keeping
    // and painting happen afterwards, one item at a time, in the order they were added.
    TFormMixer::ComposeSideBySide(
        pending_.size(), [this](TFormMixer& mixer, size_t i) { pending_[i].second.Run(mixer); });
    for (auto& [item, composition] : pending_) {
        item->KeepComposition(composition);
        item->Paint(); // laid down before its picture was composed
        item->NotifyView();
    }
    // Clearing the list lets the batch be filled and run again.
    pending_.clear();
}

void TTaloIPhoto::Refresh() {
    // Paints even when composing fails, showing the previous picture.
    Compose(false, false);
    Paint();
    NotifyView();
}

bool TTaloIPhoto::ApplyFileFields(const std::string& picture, const std::string& frame) {
    // The old values are kept so the method can tell whether anything changed.
    const std::string oldFile = FileName, oldFrame = FrameFile, oldMask = MaskFile;
    if (frame != FrameFile) {
        if (frame.empty() || frame == NoFrameField) {
            FrameFile.clear();
            MaskFile.clear();
        } else if (talo::MediaKindOf(frame) == talo::mkFrame) {
            // A frame file serves as both frame and mask.
            FrameFile = MaskFile = frame;
        } else {
            // A plain picture becomes the frame; the current mask stays.
            FrameFile = frame;
        }
    }
    const bool frameChanged = FrameFile != oldFrame || MaskFile != oldMask;
    // A new frame brings its own window, as a dropped one does.
    if (frameChanged && !UserWindow) Window = WholeSpace;
    if (picture != FileName) {
        // A frame named in the same confirmation stays, whatever the new picture's orientation.
        TakeFile(picture, !frameChanged);
        Paint();
        NotifyView();
    } else if (frameChanged) {
        // The picture is unchanged but its frame is new: compose again without choosing a frame.
        Refresh();
    }
    // A picture path that does not exist leaves FileName unchanged, so it does not count as a
    // change.
    return frameChanged || FileName != oldFile;
}

bool TTaloIPhoto::SaveWindowToMask() {
    if (MaskFile.empty() || !talo::FileExistsAnyCase(MaskFile)) return false;
    // Once the mask file holds this window, the frame's window matches it, so UserWindow can be
    // cleared.
    if (!TFormMixer::WriteFrameRect(talo::FindExistingFile(MaskFile), Window)) return false;
    UserWindow = 0;
    return true;
}

void TTaloIPhoto::SetVideoOpen(bool open) {
    if (Kind != kindVideo) return;
    if (!open) {
        VideoReader.reset();
        return;
    }
    const std::string found = talo::FindExistingFile(FileName);
    if (found.empty()) return;
    // The reader is created on demand and dropped on close.
    if (!VideoReader) VideoReader = MakeItemVideo();
    VideoReader->Open(found);
    // Clips laid down before their frames could be read show them once selected.
    if (ReadPointFrames()) {
        Paint();
        NotifyView();
    }
}

bool TTaloIPhoto::ReadPointFrames() {
    if (!VideoReader) return false;
    const bool in = VideoReader->GetFrame(InPoint, Picture);
    // Both frames are read before they are combined, so a failed in-point read does not skip the
    // out-point read.
    const bool out = VideoReader->GetFrame(OutFrameTime(), LastFrame);
    return in && out;
}

int TTaloIPhoto::OutFrameTime() const {
    // An out point at the clip's end lies after its last frame: that frame closes the clip.
    return OutPoint < ClipLength ? OutPoint : std::max(0, ClipLength - 1);
}

void TTaloIPhoto::SetInPoint(int ms) {
    if (ms == InPoint) return;
    // Held to the out point as well: a clip whose in point passed its out point would play
    // backwards in time.
    InPoint = std::clamp(ms, 0, std::max(0, std::min(ClipLength, OutPoint)));
}

void TTaloIPhoto::SetOutPoint(int ms) {
    if (ms == OutPoint) return;
    // Example: with InPoint 2000 and ClipLength 8000, ms 1000 becomes 2000 and ms 9000 becomes
    // 8000.
    OutPoint = std::clamp(ms, std::min(InPoint, ClipLength), std::max(0, ClipLength));
}

int TTaloIPhoto::VideoZoneAt(int x, int y) const {
    // The frame rects are tested before the edges. The right edge maps to the out frame, so
    // dragging it moves the out point instead of resizing the item.
    if (Inside(FirstFrameRect, x, y)) return zoneInFrame;
    if (Inside(LastFrameRect, x, y)) return zoneOutFrame;
    const int zone = HitTest(x, y);
    return zone == zoneRight ? zoneOutFrame : zone;
}

void TTaloIPhoto::SetFile(const std::string& path) {
    TakeFile(path, true);
}

void TTaloIPhoto::TakeFile(const std::string& path, bool repick) {
    const std::string found = talo::FindExistingFile(path);
    if (found.empty()) return;
    // The sound settings are reset for any file that is found, whatever its kind.
    KeepAudio = 0;
    LeftVolume = RightVolume = 128;
    FadeIn = FadeOut = 5;
    NormalColor = TaloPublic::BackFaceColorPhoto;
    switch (talo::MediaKindOf(found)) {
    case talo::mkPicture: {
        // A random frame is picked only for the item's first picture, and only when AutoAddForm is
        // on.
        const bool pick = FileName.empty() && TaloPublic::AutoAddForm;
        Kind = kindPicture;
        // Taking the same picture again keeps its window and only composes again.
        if (found != FileName) {
            FileName = found;
            Window = WholeSpace;
        }
        Compose(pick, repick);
        break;
    }
    case talo::mkFrame:
        FrameFile = MaskFile = found;
        Window = WholeSpace;
        Compose(false, false);
        break;
    // Only the mask changes; FrameFile stays as it is.
    case talo::mkMask:
        MaskFile = found;
        Window = WholeSpace;
        Compose(false, false);
        break;
    case talo::mkVideo:
        Kind = kindVideo;
        if (found != FileName) {
            FileName = found;
            if (!VideoReader) VideoReader = MakeItemVideo();
            VideoReader->Open(found);
            // Both bitmaps are sized to the video's frame before any frame is read into them.
            Picture.SetSize(VideoReader->FrameWidth(), VideoReader->FrameHeight());
            LastFrame.SetSize(VideoReader->FrameWidth(), VideoReader->FrameHeight());
            SetLength(VideoReader->LengthMs());
            // ClipLength takes Length as SetLength left it, and the clip starts out as the whole
            // of it.
            ClipLength = Length;
            InPoint = 0;
            OutPoint = Length;
            if (!ReadPointFrames())
                talo::LogLine("No frames could be read from the video " + found);
            // The library has two video player slots: an item holds one only while it is
            // selected, so clips laid on the timeline never starve the preview.
            if (!IsHighlighted()) VideoReader.reset();
        }
        break;
    case talo::mkExchange:
        // A transition file is handed to the timeline; this item keeps its own file.
        if (Timeline) Timeline->InsertTransition(this, found);
        break;
    default:
        break;
    }
}

// ---- Mouse ----

bool TTaloIPhoto::EdgeDrag(int zone, int& x, int y) {
    if (!Timeline) return false;
    // For pictures and transitions, an edge drag changes nothing but still reports itself handled.
    if (Kind != kindVideo) return true;
    // The offset counts from the press point and is added to the points saved at the press, so
    // repeated moves do not add up.
    const int d = UnitsToMs(x - DownX);
    if (zone == zoneInFrame) {
        // Example: with DownInPoint 1500 and d = -3000, the step is held to -1500 and the in point
        // becomes 0.
        SetInPoint(DownInPoint + std::max(d, -DownInPoint));
        if (VideoReader && VideoReader->GetFrame(InPoint, Picture)) Timeline->ShowPreview(Picture);
        Paint();
        NotifyView();
    } else if (zone == zoneOutFrame) {
        // The step is capped so the out point stays at most ClipLength; SetOutPoint also keeps it
        // no earlier than InPoint.
        SetOutPoint(DownOutPoint + std::min(d, ClipLength - DownOutPoint));
        if (VideoReader && VideoReader->GetFrame(OutFrameTime(), LastFrame))
            Timeline->ShowPreview(LastFrame);
        Paint();
        NotifyView();
    }
    return true;
}

void TTaloIPhoto::MouseDown(TItemButton button, const TItemMouse& mouse) {
    TTaloIBaseAnimate::MouseDown(button, mouse);
    if (Kind == kindVideo) {
        // For videos, the press zone comes from VideoZoneAt, which replaces the zone the base
        // class found.
        DragZone = VideoZoneAt(mouse.X, mouse.Y);
        if (DragZone == zoneInFrame || DragZone == zoneOutFrame) Cursor = TItemCursor::SizeWE;
    }
    // Snapshots taken at the press, from which every later EdgeDrag step counts.
    DownInPoint = InPoint;
    DownOutPoint = OutPoint;
    GrabbedBeyondTime = BoxWidth > TimeWidth();
}

TItemMoveResult TTaloIPhoto::MouseMove(const TItemMouse& mouse) {
    // A move with no horizontal change does nothing.
    if (mouse.X == DownX) return TItemMoveResult::None;
    if (Dragging && (mouse.Shift.Shift || mouse.Shift.Ctrl) && Timeline &&
        (DragZone == zoneLeft || DragZone == zoneRight)) {
        // The box's shift during the rescale is taken off the mouse's x. For example, with mouse.X
        // 300 and the box moved 20 to the right, DownX becomes 280.
        const int leftBefore = BoxLeft;
        if (Timeline->RescaleTrack1(this, DragZone, mouse.X)) {
            // A rescale is an edit: the mouse-up orders track 1 and measures the program.
            Moved = true;
            // The next step counts from the edge, which is now under the mouse; an edge drawn
            // beyond the item's time stays where it is drawn, and the next step counts from the
            // mouse (in the box's place after the step) instead.
            if (DragZone == zoneLeft)
                DownX = 0;
            else if (GrabbedBeyondTime)
                DownX = mouse.X - (BoxLeft - leftBefore);
            else
                DownX = TimeWidth();
            return TItemMoveResult::None;
        }
    }
    if (Dragging && Kind != kindVideo && DragZone == zoneLeft) {
        // Pictures and transitions are never trimmed from the left: the edge moves the item.
        DragZone = zoneBody;
        const TItemMoveResult result = BaseMouseMove(mouse);
        DragZone = zoneLeft;
        if (Timeline) Timeline->PackTrack1();
        return result;
    }
    if (Dragging && DragZone == zoneBody) {
        // A body drag inside the item's own box does nothing; leaving the box starts
        // drag-and-drop.
        const bool onItem =
            mouse.X >= 0 && mouse.X <= BoxWidth && mouse.Y >= 0 && mouse.Y <= BoxHeight;
        return onItem ? TItemMoveResult::None : TItemMoveResult::StartDragDrop;
    }
    const TItemMoveResult result = BaseMouseMove(mouse);
    if (Dragging) {
        // After every base-class drag, pictures and transitions pack track 1 again.
        if (Kind != kindVideo && Timeline) Timeline->PackTrack1();
    } else if (Kind == kindVideo) {
        Cursor = ZoneCursor(VideoZoneAt(mouse.X, mouse.Y));
    }
    return result;
}

// ---- Painting ----

void TTaloIPhoto::Paint() {
    // The frame rects are cleared first, so an item painted without frames cannot be hit on stale
    // rects.
    FirstFrameRect = LastFrameRect = TRect{};
    TTaloIBaseAnimate::Paint();
    // A box narrowed to its room at a coarse ruler unit has no place for a picture.
    if (Bitmap.Empty() || BoxWidth <= 2 * Margin) return;
    if (Kind == kindPicture && !Picture.Empty()) {
        const TRect fit =
            ZonGraphic::FitRect({Margin, 0, BoxWidth - Margin, BoxHeight}, SizeRect(Picture));
        talo::StretchDraw(Bitmap, ToQRect(fit), Picture, ToQRect(SizeRect(Picture)));
    } else if (Kind == kindVideo && !Picture.Empty()) {
        const TRect f =
            ZonGraphic::FitRect({Margin, 0, BoxWidth / 2, BoxHeight}, SizeRect(Picture));
        FirstFrameRect = {Margin, f.Top, Margin + f.Width(), f.Bottom};
        // The out-point frame mirrors the in-point frame's size against the right margin.
        LastFrameRect = {BoxWidth - Margin - f.Width(), f.Top, BoxWidth - Margin, f.Bottom};
        talo::StretchDraw(Bitmap, ToQRect(FirstFrameRect), Picture, ToQRect(SizeRect(Picture)));
        talo::StretchDraw(Bitmap, ToQRect(LastFrameRect), LastFrame, ToQRect(SizeRect(LastFrame)));

        const talo::TTextFont font(talo::TFontSpec::FromPoints(QString::fromUtf8("宋体"), 12));
        // The text colour is chosen from the item's colour by the threshold, keeping its RGB bits
        // only.
        const uint32_t colour = ZonGraphic::ThresholdColor(talo::ColorToRGB(Color)) & 0xFFFFFF;
        // All three text lines are clipped to the gap between the two frames.
        const QRect middle(FirstFrameRect.Right, 0, LastFrameRect.Left - FirstFrameRect.Right,
                           BoxHeight);
        const auto line = [&](int x, int y, const std::string& s) {
            font.Draw(Bitmap, x, y, QString::fromStdString(s), colour,
                      talo::TTextQuality::Antialiased, &middle);
        };
        line(middle.left(), 1,
             talo::DisplayText(FileName) + "（长度：" + FormatTime(ClipLength) + "）");
        line(middle.left(), 15, "开始时间：" + FormatTime(InPoint));
        const std::string end = "结束时间：" + FormatTime(OutPoint);
        // Right-aligns the end time: QRect::right() is the last pixel inside, so +1 gives the
        // edge.
        line(middle.right() + 1 - font.Extent(QString::fromStdString(end)).Width, 29, end);
    }
}

// ---- Records ----

namespace {

// The stored fields of a photo's record that follow its kind, in file order. The item writes its
// own fields of these names and reads them back into a TPhotoRecord.
template <typename TIo, typename TFields> void PhotoFields(TIo&& io, TFields& f) {
    // This order is the stored layout, so reading and writing stay in step only while this list
    // does.
    io(f.InPoint, f.OutPoint, f.ClipLength, f.UserWindow, f.Landscape, f.FirstFrameRect,
       f.LastFrameRect, f.Window, f.FrameFile, f.MaskFile, f.ComposedFile, f.LeftVolume,
       f.RightVolume, f.FadeIn, f.FadeOut, f.KeepAudio);
}

} // namespace

bool TTaloIPhoto::TPhotoRecord::Read(TStream& stream) {
    if (!Base.Read(stream)) return false;
    if (!ReadOptionalBmp(stream, Picture) || !ReadOptionalBmp(stream, LastFrame)) return false;
    Kind = ReadInteger(stream);
    // Fields go into the record, not the item, so a failed read leaves the item untouched.
    PhotoFields(TFieldReader(stream), *this);
    return ReadOptionalBmp(stream, Composed) && stream.ok();
}

void TTaloIPhoto::WritePhotoRecord(TStream& stream) const {
    WriteBaseRecord(stream);
    WriteOptionalBmp(stream, Picture);
    WriteOptionalBmp(stream, LastFrame);
    WriteInteger(stream, Kind); // a 32-bit field, though the item keeps a 16-bit kind
    PhotoFields(TFieldWriter(stream), *this);
    talo::TBitmap composed;
    // The composed picture is embedded from its file when that file loads; otherwise only an empty
    // presence byte is written.
    const bool stored = !ComposedFile.empty() && talo::FileExistsAnyCase(ComposedFile) &&
                        LoadBmpFile(talo::FindExistingFile(ComposedFile), composed);
    WriteOptionalBmp(stream, stored ? composed : talo::TBitmap());
}

void TTaloIPhoto::ApplyPhotoRecord(TPhotoRecord& r) {
    ApplyBaseRecord(r.Base);
    // A bitmap absent from the record leaves the item's current one in place.
    if (r.Picture) Picture = std::move(*r.Picture);
    if (r.LastFrame) LastFrame = std::move(*r.LastFrame);
    Kind = static_cast<int16_t>(r.Kind);
    InPoint = r.InPoint;
    OutPoint = r.OutPoint;
    ClipLength = r.ClipLength;
    UserWindow = r.UserWindow;
    Landscape = r.Landscape;
    FirstFrameRect = r.FirstFrameRect;
    LastFrameRect = r.LastFrameRect;
    Window = r.Window;
    // Stored frame and mask paths are relocated; empty ones stay empty.
    FrameFile = r.FrameFile.empty() ? "" : TaloPublic::RelocateFile(r.FrameFile);
    MaskFile = r.MaskFile.empty() ? "" : TaloPublic::RelocateFile(r.MaskFile);
    LeftVolume = r.LeftVolume;
    RightVolume = r.RightVolume;
    FadeIn = r.FadeIn;
    FadeOut = r.FadeOut;
    KeepAudio = r.KeepAudio;
    NormalColor = TaloPublic::BackFaceColorPhoto;

    // The stored name may belong to another running editor: always take a new one.
    DeleteComposedFile();
    ComposedFile.clear();
    if (Kind == kindExchange) return; // transitions compose nothing
    // A fresh name is taken even when the record holds no composed picture.
    ComposedFile = TaloPublic::NewTempBmpName();
    if (!r.Composed) return;
    const talo::TBitmap& stored = *r.Composed;
    const bool outputSize = stored.Width() == TaloPublic::AviFrameWidth &&
                            stored.Height() == TaloPublic::AviFrameHeight;
    // A stored picture already at output size, or any stored picture when recomposing is off, is
    // saved as it is.
    if (outputSize || !RecomposeOnLoad) {
        SaveComposedPicture(stored);
    } else if (!Compose(false, false)) {
        // The picture cannot be composed again (its file is gone or damaged): keep the stored
        // one at the new size rather than losing it with the next save.
        talo::TBitmap scaled(TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight);
        talo::StretchDraw(scaled, stored);
        SaveComposedPicture(scaled);
    }
}

void TTaloIPhoto::SaveToStream(TStream& stream) const {
    WritePhotoRecord(stream);
}

bool TTaloIPhoto::LoadFromStream(TStream& stream) {
    TPhotoRecord record;
    if (!record.Read(stream)) return false;
    ApplyPhotoRecord(record);
    return true;
}

// ---- TTaloIExchange ----

TTaloIExchange::TTaloIExchange(TTaloItemHost* timeline) : TTaloIPhoto(timeline) {
    Kind = kindExchange;
    // Transitions carry no volume or fades.
    LeftVolume = RightVolume = FadeIn = FadeOut = 0;
}

void TTaloIExchange::SetFile(const std::string& path) {
    const std::string found = talo::FindExistingFile(path);
    if (found.empty() || found == FileName) return;
    FileName = found;
    NormalColor = TaloPublic::BackFaceColorExchange;
    // The strip is made with the first file and draws into the item's Bitmap over its client rect.
    if (!Strip) Strip = std::make_unique<TTaloExchanging>(&Bitmap, ClientRect());
    Strip->LoadFromFile(found);
}

const TaloPublic::TTaloExchangeParameter* TTaloIExchange::GetParameter() const {
    // Null when there is no strip, or when the strip has no parameter.
    return Strip && Strip->Parameter ? &*Strip->Parameter : nullptr;
}

void TTaloIExchange::Paint() {
    TTaloIPhoto::Paint();
    if (!Strip || Bitmap.Empty() || BoxWidth <= 2 * Margin) return;
    // The strip's frame is fitted between the margins after the photo's painting.
    Strip->TargetRect = ZonGraphic::FitRect({Margin, 0, BoxWidth - Margin, BoxHeight},
                                            {0, 0, Strip->FrameWidth, Strip->FrameHeight});
    Strip->ShowNextFrame();
}

void TTaloIExchange::SaveToStream(TStream& stream) const {
    WritePhotoRecord(stream);
    // A strip that cannot save is written as absent: only a zero presence byte.
    const bool withStrip = Strip && Strip->CanSave();
    WriteByte(stream, withStrip ? 1 : 0);
    if (withStrip) Strip->SaveToStream(stream);
}

bool TTaloIExchange::LoadFromStream(TStream& stream) {
    TPhotoRecord record;
    if (!record.Read(stream)) return false;
    std::unique_ptr<TTaloExchanging> strip;
    const uint8_t withStrip = ReadByte(stream);
    // The presence byte is checked against the stream's state before it is trusted.
    if (!stream.ok()) return false;
    if (withStrip) {
        strip = std::make_unique<TTaloExchanging>(&Bitmap, ClientRect());
        // The new strip starts from a copy of the current one, then takes the loaded data.
        if (Strip) *strip = *Strip;
        if (!strip->LoadFromStream(stream)) return false;
    }
    ApplyPhotoRecord(record);
    // Without a stored strip, the item keeps the one it has.
    if (strip) Strip = std::move(strip);
    // Set after ApplyPhotoRecord, which leaves the photo colour.
    NormalColor = TaloPublic::BackFaceColorExchange;
    return true;
}
