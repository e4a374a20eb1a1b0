/*
 * Flies a picture or video along key frames. InterpolateKeyFrame blends the two frames around a
 * time, FlyWorld turns the blend into a world matrix, and the painter draws it through a come or
 * go transition or as a plain plane. TTaloFlyBmp holds the texture, the phase times and the key
 * frames. Setters that change what a transition shows call Painter->Drop, so the engines are
 * rebuilt on the next draw. Busy and Destroying keep Update from overlapping itself or the
 * destructor, which waits on Busy before freeing the painter and then the texture.
 */
#include "TaloAnimateFlyBmp.h"

#include "Clock.h"
#include "TaloBackFace.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"

#include <algorithm>

namespace TaloAnimate {

FlyKeyFrame InterpolateKeyFrame(const std::vector<FlyKeyFrame>& keyFrames, uint32_t t) {
    if (keyFrames.empty()) return FlyKeyFrame{};
    // `before` counts frames earlier than t. With frames at 0 and 1000 and t = 400, before is 1,
    // so a is the first frame, b the second, and f = 0.4.
    const size_t before = size_t(std::count_if(
        keyFrames.begin(), keyFrames.end(), [t](const FlyKeyFrame& k) { return k.KeyTime < t; }));
    if (before == 0) return keyFrames.front();
    if (before == keyFrames.size()) return keyFrames.back();
    const FlyKeyFrame& a = keyFrames[before - 1];
    const FlyKeyFrame& b = keyFrames[before];
    // Key frames out of order (edited in place) may leave no span: the later one holds.
    const float span = float(int64_t(b.KeyTime) - int64_t(a.KeyTime));
    // The differences are signed 64-bit, so they do not wrap. Equal times give f = 1, which yields
    // b's values.
    const float f = span > 0 ? float(int64_t(t) - int64_t(a.KeyTime)) / span : 1.0f;
    auto mix = [f](float from, float to) { return from + f * (to - from); };
    FlyKeyFrame key;
    key.PosX = mix(a.PosX, b.PosX);
    key.PosY = mix(a.PosY, b.PosY);
    key.PosZ = mix(a.PosZ, b.PosZ);
    key.Pitch = mix(a.Pitch, b.Pitch);
    key.Yaw = mix(a.Yaw, b.Yaw);
    key.Roll = mix(a.Roll, b.Roll);
    key.ScaleX = mix(a.ScaleX, b.ScaleX);
    key.ScaleY = mix(a.ScaleY, b.ScaleY);
    key.ScaleZ = mix(a.ScaleZ, b.ScaleZ);
    key.KeyTime = t;
    return key;
}

D3DXMATRIX FlyWorld(const FlyKeyFrame& key) {
    D3DXMATRIX scaling, rotation, translation, world;
    D3DXMatrixScaling(&scaling, key.ScaleX, key.ScaleY, key.ScaleZ);
    D3DXMatrixRotationYawPitchRoll(&rotation, key.Yaw, key.Pitch, key.Roll);
    D3DXMatrixTranslation(&translation, key.PosX, key.PosY, key.PosZ);
    // D3DX multiplies row vectors, so scaling applies first, then rotation, then translation.
    D3DXMatrixMultiply(&world, &scaling, &rotation);
    D3DXMatrixMultiply(&world, &world, &translation);
    return world;
}

// ---- TTaloFlyPainter ----

namespace {

// The plane's height for the picture's shape at the painter's width; 0 without a picture.
float PlaneHeight(const TTaloExchangeTexture& texture) {
    if (texture.PictureWidth <= 0 || texture.PictureHeight <= 0) return 0;
    // An 800 x 600 picture gives a height of Width x 0.75.
    return TTaloFlyPainter::Width * float(texture.PictureHeight) / float(texture.PictureWidth);
}

} // namespace

TTaloFlyPainter::TTaloFlyPainter(TkvDx8* dx8) : dx8_(dx8) {}

TTaloFlyPainter::~TTaloFlyPainter() = default;

void TTaloFlyPainter::DrawExchange(TSide side, const TaloPublic::TTaloExchangeParameter& parameter,
                                   TTaloExchangeTexture& texture, const D3DXMATRIX& world,
                                   float progress) {
    // Each side's engine is made on first use with the texture's size then and kept until Drop.
    std::unique_ptr<TTaloExchange>& exchange = side == sideCome ? Come : Go;
    // The engines place the picture at their own resting depth and then apply the caller's
    // world: built at depth 0 the picture lies where the plane does, so it does not jump back
    // and forth at the ends of the phases, nor reach past the far plane when it turns.
    if (!exchange)
        exchange = std::make_unique<TTaloExchange>(dx8_, &texture, nullptr, parameter,
                                                   ExchangeDepth, Width, PlaneHeight(texture), true);
    exchange->SetWorldMatrix(&world);
    exchange->Render(progress);
}

void TTaloFlyPainter::DrawPlane(TTaloExchangeTexture& texture, const D3DXMATRIX& world) {
    if (!Plane)
        Plane = std::make_unique<TTaloBackFace>(dx8_, &texture, Depth, Width, PlaneHeight(texture),
                                                true);
    // OneShotWorld points at the caller's matrix only for this Render and is cleared after it, so
    // the plane never keeps the reference.
    Plane->OneShotWorld = &world;
    Plane->Render();
    Plane->OneShotWorld = nullptr;
}

// The next draw rebuilds each engine with the current texture, size and parameters.
void TTaloFlyPainter::Drop() {
    Come.reset();
    Go.reset();
    Plane.reset();
}

// ---- TTaloFlyBmp ----

TTaloFlyBmp::TTaloFlyBmp(TkvDx8* dx8, uint32_t duration)
    : TTaloBaseAnimate(dx8, duration, 1), ComeExchange(std::in_place), GoExchange(std::in_place),
      ComeTime(int32_t(duration / 2)), GoTime(int32_t(duration / 2)),
      Painter(std::make_unique<TTaloFlyPainter>(dx8)) {
    NewTexture();
    // The two default frames sit at 0 and Duration, so interpolation has both ends. Duration is 0
    // when the base constructor took none.
    FlyKeyFrame first, last;
    last.KeyTime = Duration;
    KeyFrames = {first, last};
}

TTaloFlyBmp::~TTaloFlyBmp() {
    Destroying = true;
    // This waits at most DestroyWaitPasses sleeps of 1 ms for a running Update, which sees
    // Destroying and returns early.
    for (int pass = 0; Busy && pass < DestroyWaitPasses; ++pass)
        talo::Sleep(1);
    // The painter's transitions and plane refer to the texture: they go first.
    Painter.reset();
    Texture.reset();
}

void TTaloFlyBmp::NewTexture() {
    if (Painter) Painter->Drop();
    Texture = std::make_unique<TTaloExchangeTexture>(Dx8, "");
    // The key settings live on the object, so each fresh texture inherits them.
    Texture->KeyTolerance = KeyTolerance;
    Texture->KeyColor = uint32_t(KeyColor);
}

void TTaloFlyBmp::SetFile(const std::string& fileName) {
    FileName = fileName;
    // A fresh texture: a file that cannot be read leaves nothing of the one before.
    NewTexture();
    Texture->LoadFromFile(fileName);
    VideoLength = Texture->VideoLength;
    // Both phase times take the constant for the kind of file loaded, replacing any set before.
    ComeTime = GoTime = Texture->IsVideo ? VideoPhaseMs : PicturePhaseMs;
}

void TTaloFlyBmp::SetImageMode(int16_t tolerance) {
    KeyTolerance = tolerance;
    Texture->KeyTolerance = tolerance;
    // The tolerance takes effect on load, so the file is read again. The old transitions are then
    // dropped.
    Texture->LoadFromFile(FileName);
    Painter->Drop();
}

void TTaloFlyBmp::SetImageParam(int32_t color) {
    KeyColor = color;
    // The key colour goes straight to the texture, without a reload or a Drop.
    Texture->SetKeyColor(uint32_t(color));
}

namespace {

void SetExchange(std::optional<TaloPublic::TTaloExchangeParameter>& own,
                 const TaloPublic::TTaloExchangeParameter* parameter) {
    // A null parameter empties the side, so Draw shows the plane during that phase.
    if (parameter)
        own = *parameter;
    else
        own.reset();
}

} // namespace

void TTaloFlyBmp::SetComeExchange(const TaloPublic::TTaloExchangeParameter* parameter) {
    SetExchange(ComeExchange, parameter);
    Painter->Drop(); // a transition made for the parameter before would play on
}

void TTaloFlyBmp::SetGoExchange(const TaloPublic::TTaloExchangeParameter* parameter) {
    SetExchange(GoExchange, parameter);
    Painter->Drop();
}

void TTaloFlyBmp::SetInTime(int32_t ms) {
    ComeTime = ms;
    // UpdateDuration gives a picture hold + come + go, and a video out-point minus in-point.
    UpdateDuration();
}

void TTaloFlyBmp::SetOutTime(int32_t ms) {
    GoTime = ms;
    UpdateDuration();
}

void TTaloFlyBmp::SetHoldTime(int32_t ms) {
    HoldTime = ms;
    UpdateDuration();
}

namespace {

uint32_t NotBelowZero(int64_t ms) {
    // Negative times become 0, and times past the 32-bit range become UINT32_MAX.
    return uint32_t(std::clamp<int64_t>(ms, 0, UINT32_MAX));
}

} // namespace

void TTaloFlyBmp::SetVideoInPoint(int32_t ms) {
    // The in-point stays at least LeastVideoMs before the out-point, and 0 when the out-point is
    // closer than that to 0.
    const int32_t latest = std::max(0, VideoOut - LeastVideoMs);
    VideoIn = std::clamp(ms, 0, latest);
    // Duration is set from the clip here whether or not the texture holds a video.
    Duration = NotBelowZero(int64_t(VideoOut) - VideoIn);
}

void TTaloFlyBmp::SetVideoOutPoint(int32_t ms) {
    // The out-point is worked out in 64 bits. It is at least in-point + LeastVideoMs and at most
    // INT32_MAX.
    VideoOut = int32_t(
        std::min<int64_t>(std::max<int64_t>(ms, int64_t(VideoIn) + LeastVideoMs), INT32_MAX));
    Duration = NotBelowZero(int64_t(VideoOut) - VideoIn);
}

void TTaloFlyBmp::UpdateDuration() {
    if (Texture->IsVideo)
        Duration = NotBelowZero(int64_t(VideoOut) - VideoIn);
    else
        Duration = NotBelowZero(int64_t(HoldTime) + ComeTime + GoTime);
}

int TTaloFlyBmp::AddKeyFrame(uint32_t time, const FlyKeyFrame& values) {
    // The new frame goes after any frame with the same time and copies the pose of the frame
    // before it. `values` is used only when time precedes every frame. With frames at 0 and 2000,
    // a frame at 500 copies frame 0 and returns index 1.
    const auto at = std::find_if(KeyFrames.begin(), KeyFrames.end(),
                                 [time](const FlyKeyFrame& k) { return k.KeyTime > time; });
    FlyKeyFrame key = at == KeyFrames.begin() ? values : *std::prev(at);
    key.KeyTime = time;
    const auto index = at - KeyFrames.begin();
    KeyFrames.insert(at, key);
    return int(index);
}

FlyKeyFrame* TTaloFlyBmp::GetKeyFrame(int index) {
    if (index < 0 || index >= KeyFrameCount()) return nullptr;
    return &KeyFrames[size_t(index)];
}

void TTaloFlyBmp::DeleteKeyFrame(int index) {
    // An index out of range is ignored.
    if (index < 0 || index >= KeyFrameCount()) return;
    KeyFrames.erase(KeyFrames.begin() + index);
}

namespace {

// Puts each key frame before the first one already placed whose time is not smaller, so of
// equal times the later one comes first; returns the new index of the one at `index` (−1 when
// out of range).
int OrderKeyFrames(std::vector<FlyKeyFrame>& keyFrames, int index) {
    std::vector<FlyKeyFrame> sorted;
    std::vector<int> from; // the old index of each placed key frame
    sorted.reserve(keyFrames.size());
    // This is an insertion sort, and `from` moves in step with `sorted`. Times [0, 1000, 500] sort
    // to [0, 500, 1000] with from = [0, 2, 1], so index 2 returns 1.
    for (size_t i = 0; i < keyFrames.size(); ++i) {
        const auto at = std::find_if(sorted.begin(), sorted.end(), [&](const FlyKeyFrame& k) {
            return k.KeyTime >= keyFrames[i].KeyTime;
        });
        from.insert(from.begin() + (at - sorted.begin()), int(i));
        sorted.insert(at, keyFrames[i]);
    }
    keyFrames = std::move(sorted);
    const auto moved = std::find(from.begin(), from.end(), index);
    return moved == from.end() ? -1 : int(moved - from.begin());
}

} // namespace

int TTaloFlyBmp::SortKeyFrames(int index) {
    const int moved = OrderKeyFrames(KeyFrames, index);
    // The last frame is pinned to Duration, so the flight ends with the clock.
    if (!KeyFrames.empty()) KeyFrames.back().KeyTime = Duration;
    return moved;
}

uint32_t TTaloFlyBmp::ClipStart() const {
    // A negative in-point clips from 0.
    return NotBelowZero(VideoIn);
}

void TTaloFlyBmp::SeekVideo(int32_t offset) {
    // The offset is kept for StartVideo. The clip position is in-point + offset, so in 2000 and
    // offset 500 seek to 2500.
    PlayOffset = offset;
    Painter->Drop();
    Texture->SeekVideo(NotBelowZero(int64_t(offset) + ClipStart()));
}

void TTaloFlyBmp::StartVideo() {
    Texture->PlayVideo(NotBelowZero(int64_t(PlayOffset) + ClipStart()));
}

void TTaloFlyBmp::StopVideo() {
    Texture->StopVideo();
}

void TTaloFlyBmp::LoadFromData(const TTaloFlyBmpData* data) {
    if (!data) return;
    KeyTolerance = data->KeyTolerance;
    KeyColor = data->KeyColor;
    VideoLength = data->VideoLength;
    VideoIn = data->VideoIn;
    VideoOut = data->VideoOut;
    // SetFile builds the texture with the key settings restored just above. The stored phase times
    // are assigned after it because SetFile overwrites them.
    SetFile(data->FlyFile);
    ComeExcFile = data->ComeExcFile;
    GoExcFile = data->GoExcFile;
    ComeEnabled = data->ComeEnabled;
    GoEnabled = data->GoEnabled;
    SetComeExchange(&data->ComeExchange);
    SetGoExchange(&data->GoExchange);
    ComeTime = data->ComeTime;
    GoTime = data->GoTime;
    HoldTime = data->HoldTime;
    PlayOffset = data->PlayOffset;
    // Fewer than two stored frames keep the current ones. Unlike SortKeyFrames, this does not set
    // the last time to Duration.
    if (data->KeyFrames.size() >= 2) {
        // Stored key frames may come in any order; the interpolation needs rising times.
        KeyFrames = data->KeyFrames;
        OrderKeyFrames(KeyFrames, 0);
    }
}

void TTaloFlyBmp::SaveToData(TTaloFlyBmpData& data) const {
    data.FlyFile = FileName;
    data.VideoLength = VideoLength;
    data.VideoIn = VideoIn;
    data.VideoOut = VideoOut;
    data.KeyTolerance = KeyTolerance;
    data.KeyColor = KeyColor;
    data.ComeExcFile = ComeExcFile;
    data.GoExcFile = GoExcFile;
    // A missing transition is saved as a default parameter, so loading always restores one.
    data.ComeExchange = ComeExchange.value_or(TaloPublic::TTaloExchangeParameter{});
    data.GoExchange = GoExchange.value_or(TaloPublic::TTaloExchangeParameter{});
    data.ComeEnabled = ComeEnabled;
    data.GoEnabled = GoEnabled;
    data.ComeTime = ComeTime;
    data.GoTime = GoTime;
    data.HoldTime = HoldTime;
    data.PlayOffset = PlayOffset;
    data.KeyFrames = KeyFrames;
}

bool TTaloFlyBmp::HoldsPicture() const {
    // A picture needs a texture and a positive size.
    return Texture->Texture && Texture->PictureWidth > 0 && Texture->PictureHeight > 0;
}

bool TTaloFlyBmp::Update(uint32_t time) {
    // A call made while another is running returns false, as does a time past Duration.
    if (Busy) return false;
    if (!TTaloBaseAnimate::Update(time)) return false;
    Busy = true;
    const D3DXMATRIX world = FlyWorld(InterpolateKeyFrame(KeyFrames, time));
    // The video was started at the clip time of the play offset, so the clip time of t is
    // in-point + t.
    if (Texture->IsVideo && Texture->Playing)
        Texture->UpdateVideo(NotBelowZero(int64_t(time) + ClipStart()));
    // Destroying is checked after the video update, so no draw starts while the destructor waits.
    if (Destroying) {
        Busy = false;
        return false;
    }
    // Without a picture nothing is drawn, yet the frame still counts as run.
    if (HoldsPicture()) Draw(time, world);
    Busy = false;
    return true;
}

void TTaloFlyBmp::Draw(uint32_t time, const D3DXMATRIX& world) {
    const int64_t t = time;
    // During the come phase progress falls from 1 toward 0: with ComeTime 1000, t = 250 gives
    // 0.75. Come wins when the phases overlap.
    if (t < ComeTime && ComeExchange && ComeEnabled) {
        Painter->DrawExchange(ITaloFlyPainter::sideCome, *ComeExchange, *Texture, world,
                              1 - float(t) / float(ComeTime));
    } else if (int64_t(Duration) - GoTime < t && GoExchange && GoEnabled && GoTime > 0) {
        Painter->DrawExchange(ITaloFlyPainter::sideGo, *GoExchange, *Texture, world,
                              1 - float(int64_t(Duration) - t) / float(GoTime));
    } else {
        // The hold phase, and any phase whose transition is missing or disabled, shows the plain
        // plane.
        Painter->DrawPlane(*Texture, world);
    }
}

} // namespace TaloAnimate
