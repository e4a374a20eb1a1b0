// The flying picture (decoration type 36): a picture or video clip on a plane that moves, turns
// and scales along key frames, brought in and taken away by transitions. It owns its texture,
// its key frames and, through its painter, the transitions and the plane it draws with.
#pragma once

#include "TaloAnimate.h"
#include "TaloAnimateFlyData.h"
#include "TaloPublicRecords.h"
#include "kvD3DX.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TTaloBackFace;
class TTaloExchange;
class TTaloExchangeTexture;

namespace TaloAnimate {

// The key frame at time t of key frames in rising time order: the first before the first key
// frame, the last after the last, and between two each of the nine values on the straight line
// between them. Without key frames, the defaults.
FlyKeyFrame InterpolateKeyFrame(const std::vector<FlyKeyFrame>& keyFrames, uint32_t t);
// Scaling × yaw-pitch-roll × translation (row vectors: the scale applies first).
D3DXMATRIX FlyWorld(const FlyKeyFrame& key);

// What a flying picture draws its frame with. The transitions and the plane are made on first
// use for the picture of the moment and dropped when it changes; tests hand in a recording one.
class ITaloFlyPainter {
public:
    enum TSide { sideCome, sideGo };
    virtual ~ITaloFlyPainter() = default;
    virtual void DrawExchange(TSide side, const TaloPublic::TTaloExchangeParameter& parameter,
                              TTaloExchangeTexture& texture, const D3DXMATRIX& world,
                              float progress) = 0;
    virtual void DrawPlane(TTaloExchangeTexture& texture, const D3DXMATRIX& world) = 0;
    // Forgets what was made for the picture, so the next draw makes it anew.
    virtual void Drop() = 0;
};

// The painter on the device: transitions 50 wide drawn over the scene, and a two-sided plane of
// the same size; the key frames' world places both.
class TTaloFlyPainter : public ITaloFlyPainter {
public:
    static constexpr float Depth = 100, Width = 50;
    static constexpr float ExchangeDepth = 0;
    explicit TTaloFlyPainter(TkvDx8* dx8);
    ~TTaloFlyPainter() override;
    void DrawExchange(TSide side, const TaloPublic::TTaloExchangeParameter& parameter,
                      TTaloExchangeTexture& texture, const D3DXMATRIX& world,
                      float progress) override;
    void DrawPlane(TTaloExchangeTexture& texture, const D3DXMATRIX& world) override;
    void Drop() override;

    std::unique_ptr<TTaloExchange> Come, Go;
    std::unique_ptr<TTaloBackFace> Plane;

private:
    TkvDx8* dx8_;
};

class TTaloFlyBmp : public TTaloBaseAnimate {
public:
    // A new decoration: an empty texture, come and go taking half the duration each, their
    // transitions at the parameter defaults (not enabled), default key frames at 0 and at the
    // duration.
    TTaloFlyBmp(TkvDx8* dx8, uint32_t duration);
    // Waits for a running update (at most DestroyWaitPasses × 1 ms) before freeing anything.
    ~TTaloFlyBmp() override;

    // Loads the picture or video; a video's come and go times become 500 ms, a picture's
    // 5000 ms. A missing or unreadable file leaves the texture empty, and nothing is drawn.
    void SetFile(const std::string& fileName);
    void SetImageMode(int16_t tolerance);
    void SetImageParam(int32_t color);
    // A parameter is copied; none removes that side's transition.
    void SetComeExchange(const TaloPublic::TTaloExchangeParameter* parameter);
    void SetGoExchange(const TaloPublic::TTaloExchangeParameter* parameter);
    void SetInTime(int32_t ms);
    void SetOutTime(int32_t ms);
    void SetHoldTime(int32_t ms);
    // The in-point stays at most a second before the out-point (and never below 0), the
    // out-point at least a second after the in-point; the duration is the range between them.
    void SetVideoInPoint(int32_t ms);
    void SetVideoOutPoint(int32_t ms);
    // A video lasts from its in- to its out-point; a picture its come, hold and go time.
    void UpdateDuration();

    // Inserts a key frame after every key frame at or before `time` with the values of the one
    // before it (the given values when it goes first); returns its index.
    int AddKeyFrame(uint32_t time, const FlyKeyFrame& values);
    int KeyFrameCount() const { return int(KeyFrames.size()); }
    // Null when out of range.
    FlyKeyFrame* GetKeyFrame(int index);
    void DeleteKeyFrame(int index);
    // Orders the key frames by time (of equal times the later one first), pins the last one to
    // the duration and returns the new index of the key frame at `index` (−1 when out of range).
    int SortKeyFrames(int index);

    // The clip from `offset` ms into the decoration: the video is sought to offset + in-point.
    void SeekVideo(int32_t offset);
    void StartVideo();
    void StopVideo();

    // Takes the record's file, key, video range, transitions and times; its key frames when it
    // holds at least two, in time order.
    void LoadFromData(const TTaloFlyBmpData* data);
    void SaveToData(TTaloFlyBmpData& data) const;

    // Draws the frame at t ms since the start: the come transition, the plane or the go
    // transition at the key frames' place. False while an update runs, past the duration, or
    // when the decoration is being freed.
    bool Update(uint32_t time) override;

    static constexpr int DestroyWaitPasses = 1001; // 1 ms waits for a running update
    static constexpr int32_t VideoPhaseMs = 500, PicturePhaseMs = 5000;
    // The least span of a video clip, ms.
    static constexpr int32_t LeastVideoMs = 1000;

    std::string FileName;
    uint32_t VideoLength = 0;
    int32_t VideoIn = 0, VideoOut = 0;
    int16_t KeyTolerance = 0;
    int32_t KeyColor = 0;
    std::string ComeExcFile, GoExcFile;
    std::optional<TaloPublic::TTaloExchangeParameter> ComeExchange, GoExchange;
    uint8_t ComeEnabled = 0, GoEnabled = 0;
    int32_t ComeTime = 0, GoTime = 0, HoldTime = 0;
    int32_t PlayOffset = 0;
    std::vector<FlyKeyFrame> KeyFrames;
    bool Destroying = false;
    bool Busy = false;
    std::unique_ptr<TTaloExchangeTexture> Texture;
    std::unique_ptr<ITaloFlyPainter> Painter;

private:
    void NewTexture();
    // The clip time of the decoration's time 0, ms.
    uint32_t ClipStart() const;
    bool HoldsPicture() const;
    void Draw(uint32_t time, const D3DXMATRIX& world);
};

} // namespace TaloAnimate
