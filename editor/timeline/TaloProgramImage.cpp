/*
 * Holds a program's four tracks of owned items and acts as the timeline's arm host. Track 1 lays
 * pictures, videos and transitions end to end, tracks 2 and 3 hold music, and track 4 holds
 * decorations that may overlap. Drops and edits create or change items, a per-track ordering pass
 * repositions them, and Remeasure derives surface width, scroll and play range from the latest
 * item end. Raw pointers in Selected, PendingDeletion, press_ and crop_ are cleared through Forget
 * when FreeItem frees an item. Loading reads into a staging set before it replaces the present
 * tracks.
 */
#include "TaloProgramImage.h"

#include "BmpFile.h"
#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "TaloAnimateText.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloMediaKind.h"
#include "TaloMixer.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TextCodec.h"
#include "ZonFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

using namespace ZonFiles;
using TaloPublic::MsToUnits;
using TaloPublic::UnitsToMs;

namespace {

// A transition is tested for before the picture type here and in TypeCodeOf, so a transition never
// counts as a picture or video item.
bool IsExchange(const TTaloIBaseAnimate* item) {
    return dynamic_cast<const TTaloIExchange*>(item) != nullptr;
}

// A picture or video item, not a transition.
TTaloIPhoto* AsPhoto(TTaloIBaseAnimate* item) {
    if (IsExchange(item)) return nullptr;
    return dynamic_cast<TTaloIPhoto*>(item);
}

bool IsVideo(const TTaloIBaseAnimate* item) {
    const auto* photo = dynamic_cast<const TTaloIPhoto*>(item);
    return photo && !IsExchange(item) && photo->Kind == TTaloIPhoto::kindVideo;
}

int16_t TypeCodeOf(const TTaloIBaseAnimate& item) {
    if (IsExchange(&item)) return tcExchange;
    if (dynamic_cast<const TTaloIPhoto*>(&item)) return tcPhoto;
    if (dynamic_cast<const TTaloIMusic*>(&item)) return tcMusic;
    return tcAnimate;
}

// Whether track 1 to 4 holds items of a type code.
bool TrackHolds(int track, int16_t code) {
    switch (track) {
    case 1:
        return code == tcPhoto || code == tcExchange;
    case 2:
    case 3:
        return code == tcMusic;
    default:
        return code == tcAnimate;
    }
}

// What the user knows an item by: its caption, else its file's name.
std::string ItemName(const TTaloIBaseAnimate& item) {
    if (!item.Caption.empty()) return item.Caption;
    return talo::DisplayText(talo::ExtractFileName(item.FileName));
}

bool Exists(const std::string& file) {
    return !file.empty() && talo::FileExistsAnyCase(file);
}

// The smallest record an item can have: a type code and the base record with two empty
// strings. Counts read from a file are checked against it before any item is made.
constexpr int64_t MinItemBytes = 2 + 10 * 4 + 2 + 2 * 2;
// The most items a track can store: the count is a signed 16-bit value.
constexpr size_t MaxTrackItems = std::numeric_limits<int16_t>::max();

} // namespace

// SetProgramLength never goes below one parent width, and here the surface starts one ruler unit
// wider than that. The arm is made only after this, so its initial range covers a measured
// surface.
TTaloProgramImage::TTaloProgramImage(int parentWidth, int parentHeight, int scrollBarHeight)
    : ParentWidth(parentWidth), ParentHeight(parentHeight), ScrollBarHeight(scrollBarHeight) {
    TTaloIBaseAnimate::RestartColorSequence();
    Tracks = TTrackGeometry::For(ParentHeight, ScrollBarHeight);
    SetProgramLength(UnitsToMs(ParentWidth + 1));
    Arm = std::make_unique<TTaloArm>(*this);
    Arm->SetCursorTime(0);
    Modified = false;
}

// Items are freed through ClearTrack from track 4 down to 1, so each one passes Forget. The view
// and the selection pointers are dropped first.
TTaloProgramImage::~TTaloProgramImage() {
    view_ = nullptr;
    Selected = nullptr;
    PendingDeletion = nullptr;
    for (int t = TrackCount; t >= 1; --t)
        ClearTrack(t);
}

// Only items that have no view yet are registered and shown, and a null view just detaches. Layout
// and arm notices come last, so the view places the controls over the items.
void TTaloProgramImage::SetView(TTaloTimelineView* view) {
    view_ = view;
    if (!view_) return;
    for (TTaloTrack& track : tracks_)
        for (auto& item : track)
            if (!item->View()) {
                view_->ItemAdded(*item);
                item->Show();
            }
    view_->LayoutChanged();
    view_->ArmMoved();
}

// ---- Geometry and scrolling ----

void TTaloProgramImage::Layout() {
    Tracks = TTrackGeometry::For(ParentHeight, ScrollBarHeight);
    if (view_) view_->LayoutChanged();
}

void TTaloProgramImage::SetParentSize(int width, int height) {
    if (width == ParentWidth && height == ParentHeight) return;
    ParentWidth = width;
    ParentHeight = height;
    Layout();
    SetProgramLength(std::max(ProgramLengthMs, UnitsToMs(ParentWidth)));
}

// It returns early only when the length is unchanged and the surface already has a width, so the
// first call always lays out. A request below one parent width in ms is raised to it, and the
// surface width is that length in ruler units.
void TTaloProgramImage::SetProgramLength(int ms) {
    if (ms == ProgramLengthMs && SurfaceWidthPx > 0) return;
    ProgramLengthMs = std::max(ms, UnitsToMs(ParentWidth));
    SurfaceWidthPx = MsToUnits(ProgramLengthMs);
    Layout();
}

// TTimelineScroll holds the offset within the surface, and the view hears only of a real change.
// Remeasure and LoadFromStream set ScrollOffset to −1 first to force the clamp and the notice.
void TTaloProgramImage::ScrollTo(int px) {
    const TTimelineScroll scroll{SurfaceWidthPx, ParentWidth, ParentWidth, 0};
    const int offset = scroll.Clamp(px);
    if (offset == ScrollOffset) return;
    ScrollOffset = offset;
    if (view_) view_->Scrolled();
}

void TTaloProgramImage::EnsureVisible(int x, int margin) {
    const TTimelineScroll scroll{SurfaceWidthPx, ParentWidth, ParentWidth, 0};
    ScrollTo(scroll.OffsetToShow(ScrollOffset, x, margin));
}

// ---- Items ----

template <class T> std::unique_ptr<T> TTaloProgramImage::NewItem() {
    auto item = std::make_unique<T>(this);
    if (view_) view_->ItemAdded(*item);
    SetSelected(item.get());
    return item;
}

// A press that started on the item is dropped whole. A press that only took it keeps On, so
// EndPress still matches but takes nothing. A window edit ends once nothing is selected.
void TTaloProgramImage::Forget(const TTaloIBaseAnimate* item) {
    if (press_.On == item)
        press_ = {};
    else if (press_.Taken == item)
        press_.Taken = nullptr; // the rest of the press takes nothing
    if (Selected == item) Selected = nullptr;
    if (PendingDeletion == item) PendingDeletion = nullptr;
    if (crop_.Mode != 0 && !Selected) crop_ = {};
}

// Forget runs while the item still exists, so no press, selection or deletion pointer outlives the
// erase.
void TTaloProgramImage::FreeItem(TTaloTrack& track, size_t index) {
    Forget(track[index].get());
    track.erase(track.begin() + static_cast<std::ptrdiff_t>(index));
}

// Returns the 1-based track and the index in it, or {0, -1} when no track holds the item (null
// included).
std::pair<int, int> TTaloProgramImage::FindItem(const TTaloIBaseAnimate* item) const {
    for (int t = 0; t < TrackCount; ++t)
        for (size_t i = 0; i < tracks_[t].size(); ++i)
            if (tracks_[t][i].get() == item) return {t + 1, static_cast<int>(i)};
    return {0, -1};
}

// The previous item is unhighlighted and its video closed, and any window edit is dropped. The
// preview is cleared, then shown again only for a picture or video item; a transition or
// decoration leaves it empty.
void TTaloProgramImage::SetSelected(TTaloIBaseAnimate* item) {
    if (Selected) {
        Selected->Unhighlight();
        if (TTaloIPhoto* photo = AsPhoto(Selected)) photo->SetVideoOpen(false);
    }
    Selected = item;
    crop_ = {};
    if (view_) view_->ShowPreview(nullptr);
    if (item) {
        item->Highlight();
        if (TTaloIPhoto* photo = AsPhoto(item)) {
            photo->SetVideoOpen(true);
            if (view_) view_->ShowPreview(&photo->Picture);
        }
    }
    if (view_) view_->BringCursorToFront();
}

void TTaloProgramImage::SelectItem(TTaloIBaseAnimate* item, bool repaint) {
    if (repaint)
        SetSelected(item);
    else
        Selected = item;
}

// The selection and pending pointers are cleared even when the item is not marked. Only an item
// whose DeletePending is set and that a track holds is freed, after which its track is reordered
// and measured again.
void TTaloProgramImage::DeleteItem(TTaloIBaseAnimate* item) {
    if (!item) return;
    if (PendingDeletion == item) PendingDeletion = nullptr;
    if (Selected == item) Selected = nullptr;
    if (!item->DeletePending) return;
    const auto [track, index] = FindItem(item);
    if (track == 0) return;
    FreeItem(tracks_[track - 1], static_cast<size_t>(index));
    OrderTrack(track);
    Remeasure();
}

// Deletion is deferred: the item is only marked and parked, and the next AnimateTransitions call
// deletes it. An item that no track holds is ignored.
void TTaloProgramImage::RecycleItem(TTaloIBaseAnimate* item) {
    if (!item || FindItem(item).first == 0) return;
    item->MarkForDeletion();
    PendingDeletion = item;
}

void TTaloProgramImage::RecyclePickedTrack() {
    if (PickedTrack < 1 || PickedTrack > TrackCount) return;
    ClearTrack(PickedTrack);
    Remeasure();
}

void TTaloProgramImage::ClearTrack(int track) {
    if (track < 1 || track > TrackCount) return;
    TTaloTrack& items = tracks_[track - 1];
    while (!items.empty())
        FreeItem(items, items.size() - 1);
}

void TTaloProgramImage::Clear() {
    for (int t = 1; t <= TrackCount; ++t)
        ClearTrack(t);
    Selected = nullptr;
    PendingDeletion = nullptr;
    crop_ = {};
    if (view_) view_->ShowPreview(nullptr);
    Arm->Reset();
    Modified = false;
    TaloPublic::TempPictureCounter = 0;
}

void TTaloProgramImage::BackgroundMouseDown(int y) {
    PickedTrack = HitTrack(y);
    SetSelected(nullptr);
}

// Only track-1 transitions whose box overlaps [ScrollOffset, ScrollOffset + ParentWidth) are
// repainted. With offset 1000 and parent width 800, a box at 900 of width 150 is painted and one
// at 1800 is not. A recycled item is freed after the painting.
void TTaloProgramImage::AnimateTransitions() {
    for (auto& item : tracks_[0]) {
        if (!IsExchange(item.get())) continue;
        const bool visible = item->BoxLeft + item->BoxWidth > ScrollOffset &&
                             item->BoxLeft < ScrollOffset + ParentWidth;
        if (!visible) continue;
        item->Paint();
        if (TTaloItemView* view = item->View()) view->Refresh();
    }
    if (PendingDeletion) DeleteItem(PendingDeletion);
}

// ---- Drops ----

bool TTaloProgramImage::DragOver(int, int y, const std::string& files) const {
    return talo::TrackAccepts(HitTrack(y), talo::MediaKindOf(talo::FirstLine(files)));
}

// Files that cannot be stored are filtered out first. The track under y chooses the handler, and a
// drop outside tracks 1 to 4 does nothing.
void TTaloProgramImage::DragDrop(int x, int y, const std::string& dropped) {
    const std::string files = KeepStorableFiles(dropped);
    if (files.empty()) return;
    switch (HitTrack(y)) {
    case 1:
        AddToTrack1(x, files);
        break;
    case 2:
        AddBackgroundMusic(x, files);
        break;
    case 3:
        AddForegroundMusic(x, files);
        break;
    case 4:
        AddDecoration(x, y, files);
        break;
    default:
        break;
    }
}

namespace {

// Pictures of a drop decoded ahead at once: enough for every core, few enough to keep.
constexpr size_t kDecodedAheadBatch = 16;

} // namespace

// A drop left of the first item's start builds the pictures backwards in front of it. Otherwise
// they are appended from the drop time, and PackTrack1 at the end resolves any overlap.
void TTaloProgramImage::AddToTrack1(int x, std::string files) {
    TTaloTrack& track = tracks_[0];
    int first = track.empty() ? 0 : track.front()->StartTime;
    const bool before = !track.empty() && UnitsToMs(x) < first;
    int t = UnitsToMs(x);
    // The drop's pictures are decoded side by side, a batch at a time; each picture's frame is
    // chosen in turn as it is laid down, and the batch is then composed side by side.
    TPhotoComposeBatch composing;
    // Pictures the loader refuses are laid down all the same, and named once for the drop.
    std::vector<std::string> refused;

    // The compose batch is attached only while SetFile runs, so the picture's composing joins this
    // drop's batch. A refused picture still becomes an item.
    auto makePhoto = [&](const std::string& file, int start) {
        auto photo = NewItem<TTaloIPhoto>();
        photo->SetLeft(x);
        photo->SetTop(Tracks.Track1Top + 1);
        photo->SetHeight(TTrackGeometry::PhotoHeight);
        photo->SetStart(start);
        photo->SetLength(PhotoLength);
        photo->ComposeBatch = &composing;
        photo->SetFile(file);
        photo->ComposeBatch = nullptr;
        if (photo->PictureRefused()) refused.push_back(file);
        photo->CanMoveX = 1;
        photo->CanMoveY = 0;
        photo->Show();
        return photo;
    };

    // Every picture line, existing or not, is listed in drop order. The decode-ahead slices below
    // therefore line up with the pictures the loop meets.
    std::vector<std::string> pictures;
    for (std::string rest = files; !rest.empty();) {
        std::string file = talo::PopLine(rest);
        if (talo::MediaKindOf(file) == talo::mkPicture) pictures.push_back(std::move(file));
    }
    size_t picturesPassed = 0, decodedAhead = 0;

    while (!files.empty()) {
        const std::string file = talo::PopLine(files);
        const talo::TMediaKind kind = talo::MediaKindOf(file);
        // A new batch is decoded when the loop reaches the first picture not yet decoded ahead,
        // after the previous batch is composed. With 40 pictures, batches 0–16, 16–32 and 32–40
        // start at the 1st, 17th and 33rd picture. Nothing is decoded ahead without a mixer.
        if (kind == talo::mkPicture && picturesPassed++ == decodedAhead && FormMixer) {
            composing.Run();
            const size_t end = std::min(pictures.size(), decodedAhead + kDecodedAheadBatch);
            FormMixer->DecodeAhead(
                {pictures.begin() + long(decodedAhead), pictures.begin() + long(end)});
            decodedAhead = end;
        }
        if (!Exists(file)) continue;
        if (kind == talo::mkPicture || kind == talo::mkVideo) {
            // With the first item at S, the new photo starts at S − PhotoLength, or S −
            // PhotoLength − ExchangeLength with transitions. The transition inserted after it
            // starts at its end and fills the gap to S.
            if (before) {
                auto photo = makePhoto(file, first - PhotoLength);
                TTaloIPhoto* placed = photo.get();
                track.insert(track.begin(), std::move(photo));
                if (TaloPublic::AutoAddExchange) {
                    placed->SetStart(placed->StartTime - ExchangeLength);
                    InsertTransition(1, TaloPublic::RandomExchangeFile());
                }
                first = placed->StartTime;
            } else {
                // The transition goes after the last item and the picture starts at its end.
                // Without a transition on a non-empty track, t runs on. On an empty track
                // InsertTransition returns 0, so the first picture starts at 0.
                if (TaloPublic::AutoAddExchange) {
                    // Without a transition file the pictures keep following one another.
                    const int count = static_cast<int>(track.size());
                    const int end = InsertTransition(count, TaloPublic::RandomExchangeFile());
                    if (end > 0 || count == 0) t = end;
                }
                track.push_back(makePhoto(file, t));
                t += PhotoLength;
            }
        } else if (kind == talo::mkExchange) {
            for (size_t i = 0; i < track.size(); ++i)
                if (track[i]->StartTime >= t) {
                    InsertTransition(static_cast<int>(i), file);
                    break;
                }
        }
    }
    composing.Run();
    if (FormMixer) FormMixer->ForgetDecodedAhead();
    PackTrack1();
    Remeasure();
    ReportUnreadablePictures(refused);
}

// Index counts from 1: the transition goes after 0-based item index − 1, held to the last item, so
// index 3 on a two-item track goes after item 1. When that item is already a transition, only its
// file changes. Returns the transition's end time, or 0 for index ≤ 0, an empty track or a missing
// file.
int TTaloProgramImage::InsertTransition(int index, const std::string& file) {
    TTaloTrack& track = tracks_[0];
    if (index <= 0 || track.empty() || !Exists(file)) return 0;
    const size_t at = std::min(static_cast<size_t>(index - 1), track.size() - 1);
    TTaloIBaseAnimate* before = track[at].get();
    if (IsExchange(before)) {
        before->SetFile(file);
        return before->EndTime;
    }
    auto exchange = NewItem<TTaloIExchange>();
    exchange->SetStart(before->EndTime);
    exchange->SetTop(Tracks.Track1Top + 1);
    exchange->SetHeight(TTrackGeometry::PhotoHeight);
    exchange->SetLength(ExchangeLength);
    exchange->CanMoveX = 1;
    exchange->CanMoveY = 0;
    exchange->SetFile(file);
    exchange->Show();
    const int end = exchange->EndTime;
    track.insert(track.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(exchange));
    return end;
}

// Each track-1 item starting at the item's time gets a transition after the item before it, none
// when it is first. The track is packed after each insertion.
void TTaloProgramImage::SetTransitionBefore(TTaloIBaseAnimate* item, const std::string& file) {
    if (!item) return;
    const int start = item->StartTime;
    for (size_t i = 0; i < tracks_[0].size(); ++i)
        if (tracks_[0][i]->StartTime == start) {
            InsertTransition(static_cast<int>(i), file);
            PackTrack1();
        }
    Remeasure();
}

TTaloIBaseAnimate& TTaloProgramImage::AppendItem(int track,
                                                 std::unique_ptr<TTaloIBaseAnimate> item) {
    if (view_) view_->ItemAdded(*item);
    TTaloTrack& items = tracks_[static_cast<size_t>(std::clamp(track, 1, TrackCount) - 1)];
    items.push_back(std::move(item));
    return *items.back();
}

void TTaloProgramImage::AddBackgroundMusic(int x, const std::string& files) {
    AddMusic(2, x, files);
}

void TTaloProgramImage::AddForegroundMusic(int x, const std::string& files) {
    AddMusic(3, x, files);
}

// Background music (track 2) plays at full level on channel 0, foreground music (track 3) at
// half level on channel 1; both fade 5 s in and out and are kept apart on their track.
void TTaloProgramImage::AddMusic(int trackNumber, int x, const std::string& files) {
    const std::string file = talo::FirstLine(files);
    if (!Exists(file) || !talo::TrackAccepts(trackNumber, talo::MediaKindOf(file))) return;
    const bool background = trackNumber == 2;
    auto music = NewItem<TTaloIMusic>();
    music->SetFile(file);
    music->SetLeft(x);
    music->SetTop((background ? Tracks.Track2Top : Tracks.Track3Top) + 1);
    music->SetHeight(TTrackGeometry::MusicHeight);
    music->CanMoveX = 1;
    music->CanMoveY = 0;
    music->Show();
    music->LeftVolume = music->RightVolume = background ? 255 : 127;
    music->FadeIn = music->FadeOut = 5;
    music->Channel = background ? 0 : 1;
    TTaloTrack& track = tracks_[trackNumber - 1];
    track.push_back(std::move(music));
    OrderMusic(track);
    Remeasure();
}

namespace {

constexpr int16_t SubtitleType = 35, FlyingPictureType = 36;

// What a decoration preset gives a new item: its parameters, and the subtitle of a subtitle
// preset or the flying picture of a ".Fni" flying-picture preset.
struct TDecorationPreset {
    TaloPublic::TTaloAnimatePar Par;
    std::optional<TaloAnimate::TTaloPoemData> Poem;
    std::optional<TaloAnimate::TTaloFlyBmpData> Fly;
};

// The subtitle after a subtitle preset's strip (a presence byte and the record). A preset
// without it gives none; a damaged one fails.
bool ReadPresetSubtitle(ZonFiles::TStream& in, std::optional<TaloAnimate::TTaloPoemData>& poem) {
    ReadInt16(in); // frame count of the preview strip
    talo::TBitmap strip;
    if (!ReadBmp(in, strip) || in.Remaining() <= 0) return true;
    if (ReadByte(in) != 1) return in.ok();
    TaloAnimate::TTaloPoemData data;
    if (!data.LoadFromStream(in)) return false;
    poem = std::move(data);
    return true;
}

// False for a damaged preset.
bool ReadDecorationPreset(const std::string& file, TDecorationPreset& preset) {
    TStreamReader in(talo::FindExistingFile(file));
    if (!in.ok() || !preset.Par.LoadFromStream(in)) return false;
    if (UpperExt(file) == ".ANI")
        return preset.Par.DecorationType != SubtitleType || ReadPresetSubtitle(in, preset.Poem);
    if (preset.Par.DecorationType != FlyingPictureType) return true;
    ReadInt16(in); // frame count of the preview strip
    talo::TBitmap strip;
    if (!ReadBmp(in, strip)) return false;
    if (!TaloAnimate::ReadCreativeHeader(in, file)) return false;
    TaloAnimate::TTaloFlyBmpData data;
    if (!data.LoadFromStream(in)) return false;
    preset.Fly = std::move(data);
    return true;
}

} // namespace

// Only the first dropped line is used. The final length is the preset's DefaultLife, or a flying
// picture's key-frame span held to 0..INT32_MAX. An item reaching below Track3Top − 1 is moved up.
void TTaloProgramImage::AddDecoration(int x, int y, const std::string& files) {
    const std::string file = talo::FirstLine(files);
    if (!Exists(file)) return;
    TDecorationPreset preset;
    if (!ReadDecorationPreset(file, preset)) {
        talo::LogLine("decoration preset not readable, not added: " + file);
        return;
    }
    TaloPublic::TTaloAnimatePar& par = preset.Par;
    auto item = NewItem<TTaloIAnimate>();
    item->SetLeft(x);
    item->SetTop(y);
    item->SetHeight(TTrackGeometry::DecorationHeight);
    item->SetLength(AnimateLength);
    item->SetFile(file);
    item->SetLength(par.DefaultLife);
    if (preset.Fly) {
        const int64_t span = preset.Fly->KeyFrameSpan();
        item->SetLength(static_cast<int>(std::clamp<int64_t>(span, 0, INT32_MAX)));
        item->FlyBmpData = std::move(preset.Fly);
    }
    if (preset.Poem) item->PoemData = std::move(preset.Poem);
    par.Count = par.DefaultCount;
    item->AnimatePar = par;
    item->CanMoveX = 1;
    item->CanMoveY = 1;
    if (item->BoxTop + item->BoxHeight > Tracks.Track3Top - 1)
        item->SetTop(Tracks.Track3Top - 1 - item->BoxHeight);
    item->SetVerticalBounds(TTrackGeometry::DecorationMinTop, Tracks.Track3Top - 1);
    item->Show();
    // Its length is a time of its own, at least the shortest item's, at every ruler unit.
    tracks_[3].push_back(std::move(item));
    OrderTrack4();
    Remeasure();
}

// ---- Order ----

void TTaloProgramImage::SortByStart(TTaloTrack& track) {
    std::stable_sort(track.begin(), track.end(),
                     [](const auto& a, const auto& b) { return a->StartTime < b->StartTime; });
}

void TTaloProgramImage::ShowTrack(TTaloTrack& track) {
    FitRooms(track);
    for (auto& item : track)
        item->Show();
}

// An item's box covers its own time; one whose time is narrower than MinItemWidth at the present
// ruler unit is drawn wider over the room after it, up to the nearest time of another item it
// shares rows with. On tracks 1 to 3 the items follow one another, and an item's box ends where
// the next item's time begins, even within the item's own last pixel; decorations may share
// their times, and keep their own time drawn whatever lies over it.
void TTaloProgramImage::FitRooms(TTaloTrack& track) {
    const bool decorations = &track == &tracks_[3];
    struct TPlace {
        int Left, Width, Top, Bottom;
    };
    std::vector<TPlace> places;
    places.reserve(track.size());
    for (const auto& item : track)
        places.push_back(
            {item->BoxLeft, item->TimeWidth(), item->BoxTop, item->BoxTop + item->BoxHeight});
    for (size_t i = 0; i < track.size(); ++i) {
        const TPlace& me = places[i];
        int64_t room = UnlimitedRoom;
        // A box as wide as its time has no use for room: at the default unit every box is.
        if (me.Width < MinItemWidth) {
            for (size_t j = 0; j < places.size(); ++j) {
                const TPlace& other = places[j];
                if (j == i || other.Top >= me.Bottom || me.Top >= other.Bottom) continue;
                const bool after = other.Left > me.Left || (other.Left == me.Left && j > i);
                if (after)
                    room = std::min<int64_t>(room, decorations
                                                       ? std::max(other.Left - me.Left, me.Width)
                                                       : other.Left - me.Left);
                else if (other.Left + other.Width > me.Left + me.Width)
                    room = std::min<int64_t>(room, me.Width); // its time reaches past this one's
            }
        }
        track[i]->SetRoom(static_cast<int>(room));
    }
}

// At a coarse ruler unit an item shorter than a pixel may have no pixel of its own: the next
// item's time begins in the same pixel, or a longer decoration's time covers it. Every item
// lying at a pixel is reached there: a press takes the selected item when it lies there, else the
// item drawn under the mouse, and a click on the selected item moves the selection on to the
// next item lying there. A drag, a right press or a drop on the bin thus takes what the user saw
// selected.
std::vector<TTaloIBaseAnimate*> TTaloProgramImage::ItemsAt(TTaloIBaseAnimate* pressed, int x,
                                                           int y) const {
    const int t = FindItem(pressed).first;
    if (t == 0) return {pressed};
    std::vector<TTaloIBaseAnimate*> hidden, drawn;
    for (const auto& item : tracks_[static_cast<size_t>(t - 1)]) {
        if (y < item->BoxTop || y >= item->BoxTop + item->BoxHeight) continue;
        if (item->HasNoPixel()) {
            if (item->BoxLeft == x) hidden.push_back(item.get());
        } else if (item.get() == pressed ||
                   (x >= item->BoxLeft && x < item->BoxLeft + item->BoxWidth)) {
            drawn.push_back(item.get());
        }
    }
    if (hidden.empty()) return {pressed};
    std::stable_sort(hidden.begin(), hidden.end(),
                     [](const auto* a, const auto* b) { return a->StartTime < b->StartTime; });
    hidden.insert(hidden.end(), drawn.begin(), drawn.end());
    return hidden;
}

// The press takes the selected item when it lies at the spot, else the pressed one. It may move
// the selection on only for a left press while another item shares the spot.
TTaloIBaseAnimate* TTaloProgramImage::BeginPress(TTaloIBaseAnimate* pressed, TItemButton button,
                                                 int x, int y) {
    const std::vector<TTaloIBaseAnimate*> there = ItemsAt(pressed, x, y);
    const bool selectedThere = std::find(there.begin(), there.end(), Selected) != there.end();
    press_ = {pressed, selectedThere ? Selected : pressed, x, y,
              selectedThere && there.size() > 1 && button == TItemButton::Left};
    return press_.Taken;
}

TTaloIBaseAnimate* TTaloProgramImage::PressedItem(TTaloIBaseAnimate* pressed) const {
    return press_.On == pressed ? press_.Taken : pressed;
}

// With items [a, b, c] at the spot and b taken and still selected, a click without a drag selects
// c, and from c it wraps to a. The press state is cleared first, so a second call does nothing.
void TTaloProgramImage::EndPress(TTaloIBaseAnimate* pressed, bool clicked) {
    if (press_.On != pressed) return;
    const TPress press = std::exchange(press_, {});
    if (!clicked || !press.MovesOn || !press.Taken || press.Taken->Moved || Selected != press.Taken)
        return;
    const std::vector<TTaloIBaseAnimate*> there = ItemsAt(press.On, press.X, press.Y);
    const auto at = std::find(there.begin(), there.end(), press.Taken);
    if (at == there.end()) return;
    SetSelected(at + 1 == there.end() ? there.front() : *(at + 1));
}

// There is no tip when fewer than two items share the spot. The item a press would take gets a
// leading arrow.
std::string TTaloProgramImage::TipAt(TTaloIBaseAnimate* pressed, int x, int y) const {
    const std::vector<TTaloIBaseAnimate*> there = ItemsAt(pressed, x, y);
    if (there.size() < 2) return {};
    // The names of the items lying there, the one a press takes marked.
    const bool selectedThere = std::find(there.begin(), there.end(), Selected) != there.end();
    const TTaloIBaseAnimate* taken = selectedThere ? Selected : pressed;
    std::string tip;
    for (const TTaloIBaseAnimate* item : there) {
        if (item != there.front()) tip += "\n";
        tip += (item == taken ? "▶ " : "") + ItemName(*item);
    }
    return tip;
}

void TTaloProgramImage::ItemPlaced(TTaloIBaseAnimate* item) {
    const int track = FindItem(item).first;
    if (track > 0) FitRooms(tracks_[static_cast<size_t>(track - 1)]);
}

// The order is: sort, drop stray transitions, shorten each clip by the transitions beside it, keep
// the first start at 0 or later, then close overlaps. A clip with in 0 and out 10000 between two
// 1000 ms transitions gets length 8000.
void TTaloProgramImage::PackTrack1() {
    if (view_) view_->BringCursorToFront();
    TTaloTrack& track = tracks_[0];
    if (track.empty()) return;
    SortByStart(track);
    // Of transitions in a row the last one stays; none may end the track.
    for (size_t i = track.size(); i-- > 0;) {
        if (!IsExchange(track[i].get())) continue;
        if (i + 1 == track.size() || IsExchange(track[i + 1].get())) FreeItem(track, i);
    }
    if (!track.empty() && IsExchange(track.front().get())) FreeItem(track, 0);
    // A clip plays whole across the transitions on either side of it.
    for (size_t i = 0; i < track.size(); ++i) {
        if (!IsVideo(track[i].get())) continue;
        auto& video = static_cast<TTaloIPhoto&>(*track[i]);
        int length = video.OutPoint - video.InPoint;
        if (i > 0 && IsExchange(track[i - 1].get())) length -= track[i - 1]->Length;
        if (i + 1 < track.size() && IsExchange(track[i + 1].get())) length -= track[i + 1]->Length;
        video.SetLength(length);
    }
    if (!track.empty()) {
        track.front()->LeftHandle = 7;
        if (track.front()->StartTime < 0) track.front()->SetStart(0);
    }
    // With AutoIndexPhoto every item starts exactly at the previous end, which closes gaps too.
    // Otherwise only an item starting before the previous end is moved to it.
    for (size_t i = 1; i < track.size(); ++i) {
        TTaloIBaseAnimate& item = *track[i];
        const int previousEnd = track[i - 1]->EndTime;
        if (TaloPublic::AutoIndexPhoto) {
            item.LeftHandle = 0;
            item.SetStart(previousEnd);
        } else {
            item.LeftHandle = 7;
            if (item.StartTime < previousEnd) item.SetStart(previousEnd);
        }
    }
    ShowTrack(track);
}

// A single item only has its room fitted. Each later item starts no earlier than MusicGap after
// the previous end, so after an end of 30000 the next starts at 30000 + MusicGap or later.
void TTaloProgramImage::OrderMusic(TTaloTrack& track) {
    if (view_) view_->BringCursorToFront();
    if (track.size() <= 1) return FitRooms(track);
    SortByStart(track);
    for (size_t i = 1; i < track.size(); ++i) {
        const int earliest = track[i - 1]->EndTime + MusicGap;
        if (track[i]->StartTime < earliest) track[i]->SetStart(earliest);
    }
    ShowTrack(track);
}

// Decorations may overlap, so they are only sorted and fitted, never moved.
void TTaloProgramImage::OrderTrack4() {
    if (view_) view_->BringCursorToFront();
    if (tracks_[3].size() > 1) SortByStart(tracks_[3]);
    FitRooms(tracks_[3]);
}

void TTaloProgramImage::OrderTrack(int track) {
    switch (track) {
    case 1:
        PackTrack1();
        break;
    case 2:
        OrderTrack2();
        break;
    case 3:
        OrderTrack3();
        break;
    case 4:
        OrderTrack4();
        break;
    default:
        break;
    }
}

void TTaloProgramImage::ItemChanged(TTaloIBaseAnimate* item) {
    OrderTrack(FindItem(item).first);
}

void TTaloProgramImage::ItemEdited(TTaloIBaseAnimate* item) {
    ItemChanged(item);
    Remeasure();
}

bool TTaloProgramImage::RescaleTrack1(TTaloIBaseAnimate* item, int zone, int x) {
    return item && RescaleTrack1(item, zone, x, item->DownX);
}

// This runs only with AutoIndexPhoto, two or more items and a real move. A left-zone drag moves
// the grabbed item's start by c and scales through the last item, shifting earlier items by c. A
// right-zone drag keeps the first start and moves the grabbed item's end. Grabbing the second of
// 0–4000 and 4000–8000 by its right and dragging 2000 ms gives factor 1.25 and items 0–5000 and
// 5000–10000.
bool TTaloProgramImage::RescaleTrack1(TTaloIBaseAnimate* item, int zone, int x, int downX) {
    TTaloTrack& track = tracks_[0];
    if (!TaloPublic::AutoIndexPhoto || track.size() < 2 || x == downX) return false;
    const auto [where, grabbed] = FindItem(item);
    if (where != 1) return false;
    int c = UnitsToMs(x - downX);
    int first = 0, last = 0, e = 0, d = 0;
    if (zone == zoneLeft) {
        last = static_cast<int>(track.size()) - 1;
        d = track[last]->EndTime;
        // The items before the grabbed one move by c, none to before 0.
        if (grabbed > 0 && track[0]->StartTime + c < 0) c = -track[0]->StartTime;
        first = grabbed;
        e = track[first]->StartTime + c;
    } else if (zone == zoneRight) {
        first = 0;
        e = track[0]->StartTime;
        last = grabbed;
        d = track[last]->EndTime + c;
    } else {
        return false;
    }
    // Grabbing the last item by its left zone, or the first by its right zone, leaves first ≥ last
    // and changes nothing.
    if (first >= last || e < 0 || d <= e) return false;
    int fixed = 0;
    for (int i = first; i <= last; ++i)
        if (IsVideo(track[i].get())) fixed += track[i]->Length;
    const int span = track[last]->EndTime - track[first]->StartTime - fixed;
    if (d - e - fixed <= 0 || track[last]->EndTime < track[first]->StartTime || span <= 0)
        return false;
    // The factor compares the new span with the old, both without video lengths, and is at least
    // 0.1. Videos and their neighbours keep their lengths below.
    const double factor = std::max(0.1, double(d - e - fixed) / span);

    if (zone == zoneLeft)
        for (int i = 0; i < first; ++i)
            track[i]->SetStart(track[i]->StartTime + c);
    for (int i = first; i <= last; ++i) {
        TTaloIBaseAnimate& it = *track[i];
        it.SetStart(e);
        const bool keep = IsVideo(&it) || (i > first && IsVideo(track[i - 1].get())) ||
                          (i < last && IsVideo(track[i + 1].get()));
        if (!keep) {
            it.SetLength(static_cast<int>(std::nearbyint(it.Length * factor)));
            it.Relayout();
        }
        e = it.EndTime;
    }
    for (size_t i = static_cast<size_t>(last) + 1; i < track.size(); ++i) {
        track[i]->SetStart(e);
        e = track[i]->EndTime;
    }
    ShowTrack(track);
    return true;
}

// ---- Program ----

void TTaloProgramImage::Remeasure() {
    Modified = true;
    int latest = 0;
    for (const TTaloTrack& track : tracks_)
        for (const auto& item : track)
            latest = std::max(latest, item->EndTime);
    SurfaceWidthPx = MsToUnits(latest) + ParentWidth;
    ProgramLengthMs = UnitsToMs(SurfaceWidthPx);
    if (view_) view_->LayoutChanged();
    const int offset = ScrollOffset;
    ScrollOffset = -1; // the clamp below must run even when the offset stays
    ScrollTo(offset);
    if (TaloPublic::AutoProgramLength && (Arm->RangeEnd >= latest || !Arm->EndSetByUser)) {
        Arm->SetRangeEnd(latest);
        Arm->EndSetByUser = false;
    } else if (Arm->RangeEnd > ProgramLengthMs) {
        Arm->SetRangeEnd(Arm->RangeEnd);
    }
}

bool TTaloProgramImage::IsModified() const {
    return Modified || Arm->RangeChanged;
}

std::vector<TTaloIBaseAnimate*> TTaloProgramImage::MergeByStart() const {
    std::vector<TTaloIBaseAnimate*> list;
    for (const TTaloTrack& track : tracks_)
        for (const auto& item : track)
            list.push_back(item.get());
    std::stable_sort(list.begin(), list.end(),
                     [](const auto* a, const auto* b) { return a->StartTime < b->StartTime; });
    return list;
}

// ---- Stream ----

bool TTaloProgramImage::SaveToStream(TStream& stream) const {
    for (const TTaloTrack& track : tracks_) {
        if (track.size() > MaxTrackItems) {
            stream.MarkFailed();
            return false;
        }
        WriteByte(stream, 1);
        WriteInt16(stream, static_cast<int16_t>(track.size()));
        for (const auto& item : track) {
            WriteInt16(stream, TypeCodeOf(*item));
            item->SaveToStream(stream);
        }
    }
    WriteInteger(stream, Arm->RangeStart);
    WriteInteger(stream, Arm->RangeEnd);
    return stream.ok();
}

void TTaloProgramImage::MarkSaved() {
    Modified = false;
    Arm->RangeChanged = false;
}

void TTaloProgramImage::RestoreComposedFiles() {
    for (auto& item : tracks_[0]) {
        TTaloIPhoto* photo = AsPhoto(item.get());
        if (!photo || photo->Kind != TTaloIPhoto::kindPicture) continue;
        const std::string lost = photo->RestoreComposedFile();
        if (!lost.empty()) talo::LogLine("saved without its picture: " + lost);
    }
}

// The present program is replaced only after all tracks and the range have been read, so any read
// error returns false with the tracks untouched. Afterwards the surface covers both the stored
// range end and the latest item end, and the range is set again against it.
bool TTaloProgramImage::LoadFromStream(TStream& stream, bool recompose) {
    std::array<TTaloTrack, TrackCount> loaded;
    for (int t = 0; t < TrackCount; ++t) {
        const uint8_t present = ReadByte(stream);
        // A presence byte of 0 skips the track, and any value above 1 fails the load.
        if (!stream.ok() || present > 1) return false;
        if (present == 0) continue;
        const int16_t count = ReadInt16(stream);
        // The count is checked against the smallest possible records before anything is built, so
        // 100 items need at least 4800 bytes left.
        if (!stream.ok() || count < 0 || count * MinItemBytes > stream.Remaining()) return false;
        for (int i = 0; i < count; ++i) {
            const int16_t code = ReadInt16(stream);
            // A code the track cannot hold fails the load. The default branch below therefore only
            // ever builds tcAnimate items.
            if (!stream.ok() || !TrackHolds(t + 1, code)) return false;
            std::unique_ptr<TTaloIBaseAnimate> item;
            switch (code) {
            case tcPhoto: {
                auto photo = std::make_unique<TTaloIPhoto>(this);
                photo->RecomposeOnLoad = recompose ? 1 : 0;
                item = std::move(photo);
                break;
            }
            case tcExchange:
                item = std::make_unique<TTaloIExchange>(this);
                break;
            case tcMusic:
                item = std::make_unique<TTaloIMusic>(this);
                break;
            default:
                item = std::make_unique<TTaloIAnimate>(this);
                break;
            }
            if (!item->LoadFromStream(stream) || !stream.ok()) return false;
            loaded[t].push_back(std::move(item));
        }
    }
    int32_t rangeStart = 0, rangeEnd = 0;
    if (!TTaloArm::ReadRange(stream, rangeStart, rangeEnd)) return false;

    // Everything was read: the loaded program replaces the present one.
    Clear();
    tracks_ = std::move(loaded);
    RenameComposedFiles();
    int latest = 0;
    for (int t = 0; t < TrackCount; ++t) {
        for (auto& item : tracks_[t]) {
            PlaceLoadedItem(t + 1, *item);
            latest = std::max(latest, item->EndTime);
        }
    }
    for (TTaloTrack& track : tracks_)
        FitRooms(track);
    SetSelected(nullptr);
    Arm->ApplyRange(rangeStart, rangeEnd);
    // Items beyond the stored range end stay on the surface.
    SurfaceWidthPx = MsToUnits(std::max(rangeEnd, latest)) + ParentWidth;
    ProgramLengthMs = UnitsToMs(SurfaceWidthPx);
    if (view_) view_->LayoutChanged();
    const int offset = ScrollOffset;
    ScrollOffset = -1;
    ScrollTo(offset);
    Arm->SetRangeEnd(rangeEnd);
    Arm->SetRangeStart(rangeStart);
    Arm->SetCursorTime(0);
    Modified = false;
    return true;
}

// Only track 1 is handled. A video keeps its ComposedFile only while that file exists. A picture's
// file moves to a fresh temporary name; a missing old file still takes the new name, and a failed
// rename keeps the old one.
void TTaloProgramImage::RenameComposedFiles() {
    namespace fs = std::filesystem;
    for (auto& item : tracks_[0]) {
        TTaloIPhoto* photo = AsPhoto(item.get());
        if (!photo) continue;
        std::error_code error;
        if (photo->Kind == TTaloIPhoto::kindVideo) {
            // A video is played from its own file and never composed.
            if (!fs::exists(photo->ComposedFile, error)) photo->ComposedFile.clear();
            continue;
        }
        if (photo->ComposedFile.empty()) continue;
        // Names are taken until one is free or is the item's own, so no two items (nor a later
        // picture) ever share a file.
        std::string name;
        do
            name = TaloPublic::NewTempBmpName();
        while (name != photo->ComposedFile && fs::exists(name, error));
        if (name == photo->ComposedFile) continue;
        if (fs::exists(photo->ComposedFile, error)) {
            fs::rename(photo->ComposedFile, name, error);
            if (error) continue;
        }
        photo->ComposedFile = name;
    }
}

namespace {

// A stored height is held to what the item's track shows.
void HoldHeight(TTaloIBaseAnimate& item, int tallest) {
    if (item.BoxHeight > tallest) item.SetHeight(tallest);
}

} // namespace

// The height is held to what the track shows, and the top is set from the present layout rather
// than the stored record. A decoration is moved up so its box ends by Track3Top, and is then
// bounded vertically.
void TTaloProgramImage::PlaceLoadedItem(int track, TTaloIBaseAnimate& item) {
    switch (track) {
    case 1:
        HoldHeight(item, TTrackGeometry::PhotoHeight);
        item.SetTop(Tracks.Track1Top + 1);
        break;
    case 2:
        HoldHeight(item, TTrackGeometry::MusicHeight);
        item.SetTop(Tracks.Track2Top + 1);
        break;
    case 3:
        HoldHeight(item, TTrackGeometry::MusicHeight);
        item.SetTop(Tracks.Track3Top + 1);
        break;
    default:
        HoldHeight(item,
                   std::max(Tracks.Track3Top - 1 - TTrackGeometry::DecorationMinTop, MinItemWidth));
        if (item.BoxTop + item.BoxHeight > Tracks.Track3Top)
            item.SetTop(Tracks.Track3Top - item.BoxHeight);
        item.SetVerticalBounds(TTrackGeometry::DecorationMinTop, Tracks.Track3Top - 1);
        break;
    }
    if (view_) view_->ItemAdded(item);
    item.Dirty = true;
    item.Show();
    Selected = &item; // the last item read is deselected below and takes its normal colour
}

// ---- Editing a picture's window in the preview ----

TTaloIPhoto* TTaloProgramImage::PreviewPhoto() const {
    TTaloIPhoto* photo = AsPhoto(Selected);
    if (!photo || photo->Kind == TTaloIPhoto::kindVideo || photo->Picture.Empty()) return nullptr;
    return photo;
}

// View coordinates become picture pixels by integer division, so a 400 px view of a 1600 px
// picture maps x = 100 to 400. The left button starts a handle drag and any other button a scale
// about the centre.
void TTaloProgramImage::PreviewMouseDown(bool leftButton, int x, int y, int viewWidth,
                                         int viewHeight) {
    TTaloIPhoto* photo = PreviewPhoto();
    if (!photo || viewWidth <= 0 || viewHeight <= 0) return;
    const int pw = photo->Picture.Width(), ph = photo->Picture.Height();
    crop_.DownX = x * pw / viewWidth;
    crop_.DownY = y * ph / viewHeight;
    crop_.StartRect = WindowToPicture(photo->Window, pw, ph);
    crop_.Handle = HandleAt(crop_.StartRect, crop_.DownX, crop_.DownY);
    crop_.Mode = leftButton ? 1 : 2;
    crop_.BandDrawn = false;
}

// Without an edit, only the handle under the mouse is returned, for the cursor. During an edit the
// band comes from the rectangle at the press and the total offset since then. A scale shows the
// move cursor.
TWindowHandle TTaloProgramImage::PreviewMouseMove(int x, int y, int viewWidth, int viewHeight) {
    TTaloIPhoto* photo = PreviewPhoto();
    if (!photo || viewWidth <= 0 || viewHeight <= 0) return whNone;
    const int pw = photo->Picture.Width(), ph = photo->Picture.Height();
    const int px = x * pw / viewWidth, py = y * ph / viewHeight;
    if (crop_.Mode == 0) return HandleAt(WindowToPicture(photo->Window, pw, ph), px, py);
    const int dx = px - crop_.DownX, dy = py - crop_.DownY;
    const ZonFiles::TRect band = crop_.Mode == 1 ? DragWindow(crop_.StartRect, crop_.Handle, dx, dy)
                                                 : ScaleWindow(crop_.StartRect, dx, dy);
    crop_.Band = OrderedWindow(band, MinPreviewSide);
    crop_.BandDrawn = true;
    if (view_) view_->ShowRubberBand(&crop_.Band);
    return crop_.Mode == 1 ? crop_.Handle : whMove;
}

// The edit state and the band are cleared in every case, and the window changes only if the mouse
// moved during the edit. The band returns to composing space, is held to MinWindowSide, and marks
// the window as the user's.
void TTaloProgramImage::PreviewMouseUp() {
    TTaloIPhoto* photo = PreviewPhoto();
    const TPhotoWindowEdit edit = crop_;
    crop_ = {};
    if (view_) view_->ShowRubberBand(nullptr);
    if (!photo || edit.Mode == 0 || !edit.BandDrawn) return;
    const int pw = photo->Picture.Width(), ph = photo->Picture.Height();
    photo->Window = OrderedWindow(PictureToWindow(edit.Band, pw, ph), MinWindowSide);
    photo->UserWindow = 1;
    photo->Refresh();
    photo->Show();
    if (view_) view_->ShowPreview(&photo->Picture);
    Remeasure();
}

void TTaloProgramImage::SavePhotoPositionClick() {
    if (TTaloIPhoto* photo = PreviewPhoto()) photo->SaveWindowToMask();
}

// ---- What the items ask ----

void TTaloProgramImage::OpenItemDialog(TTaloIBaseAnimate* item, int screenX, int screenY) {
    if (view_ && item) view_->OpenItemDialog(*item, screenX, screenY);
}

void TTaloProgramImage::ShowTime(int ms) {
    if (view_) view_->ShowTime(ms);
}

void TTaloProgramImage::ShowPreview(const talo::TBitmap& picture) {
    if (view_) view_->ShowPreview(&picture);
}

void TTaloProgramImage::ArmMoved() {
    if (view_) view_->ArmMoved();
}

// ---- Source pictures ----

void TTaloProgramImage::CollectPhotos(TPRPhotoList* list) const {
    if (!list) return;
    list->Clear();
    const TTaloTrack& decorations = tracks_[3];
    for (size_t i = 0; i < decorations.size(); ++i) {
        const auto* item = dynamic_cast<const TTaloIAnimate*>(decorations[i].get());
        if (!item || !item->FlyBmpData) continue;
        // Only a video is left out: the page exchanges pictures, and a flying picture of any
        // other file (a ".png" too) is one the user may want to exchange. A record without a
        // file shows no picture.
        const std::string& file = item->FlyBmpData->FlyFile;
        if (file.empty() || TaloPublic::IsVideoFile(file)) continue;
        list->Add(file, false, 0, int32_t(i), 0, item->Identity, true, 0, 0);
    }
    const TTaloTrack& pictures = tracks_[0];
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto* item = dynamic_cast<const TTaloIPhoto*>(pictures[i].get());
        if (!item || dynamic_cast<const TTaloIExchange*>(item) ||
            item->Kind != TTaloIPhoto::kindPicture)
            continue;
        list->Add(item->FileName, item->Landscape != 0, int32_t(i), 0, item->Identity, 0, false, 0,
                  0);
    }
}

// Only changed entries are applied, and one with slot 0 or an index outside its track is skipped.
// A differing Identity stops the loop and keeps earlier entries applied. A flying entry changes
// only the fly file name, while a picture entry reloads its item's file.
void TTaloProgramImage::ApplyPhotos(const TPRPhotoList* list) {
    if (!list) return;
    for (const TPRPhoto& entry : list->Entries) {
        if (!entry.Changed) continue;
        const TItemSlot slot = entry.IsFlying ? entry.DecorationSlot : entry.PictureSlot;
        const int32_t index = entry.IsFlying ? entry.DecorationIndex : entry.PictureIndex;
        TTaloTrack& track = entry.IsFlying ? tracks_[3] : tracks_[0];
        if (slot == 0 || index < 0 || size_t(index) >= track.size()) continue;
        TTaloIBaseAnimate* item = track[size_t(index)].get();
        if (item->Identity != slot) return; // the program changed since: stop here
        if (entry.IsFlying) {
            auto* decoration = dynamic_cast<TTaloIAnimate*>(item);
            if (!decoration || !decoration->FlyBmpData) return;
            decoration->FlyBmpData->FlyFile = entry.Path;
        } else {
            item->SetFile(entry.Path);
            item->Dirty = true;
            item->Show();
        }
        Modified = true;
    }
}
