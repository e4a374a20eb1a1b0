/*
 * Tests the flying picture decoration: its default key frames, key frame interpolation and
 * editing, the world matrix, the clip in- and out-points, the phase times, the colour key, loading
 * and saving its record, and which phase Update draws. TFlyFixture builds one on the recording
 * device and swaps in TRecordingPainter, so each draw call lands in a TPaintLog as a name and a
 * progress value, with no pixels involved. TClipFixture adds a fake clip factory and a manual
 * clock for the video path. FlyPixels instead draws on the software device over black and checks
 * the box of non-black pixels.
 */
#include "TaloAnimateFlyBmp.h"

#include "Clock.h"
#include "FakeVideoSource.h"
#include "RecordingDx8.h"
#include "TaloExchangeTexture.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

using namespace TaloAnimate;
using namespace transitionpictures;

namespace {

constexpr float kPi = 3.14159265f;

// Only position and time are set; the other fields keep FlyKeyFrame's defaults. Because the first
// test compares the new decoration's key frames to Key(0, 0), those defaults are also what a new
// decoration starts with.
FlyKeyFrame Key(uint32_t time, float x, float y = 0, float z = 100) {
    FlyKeyFrame k;
    k.PosX = x, k.PosY = y, k.PosZ = z;
    k.KeyTime = time;
    return k;
}

// What the flying picture asked its painter to draw, one line a call.
struct TPaintLog {
    // One entry per painter call, "come", "go" or "plane", in call order.
    std::vector<std::string> draws;
    // Runs in step with draws; a plane call records -1 because it has no progress.
    std::vector<float> progress;
    // Counts Drop calls, which the tests use to see that the plane was made again after the
    // picture changed.
    int drops = 0;
};

// Replaces the real painter so that Update's choice of phase and its progress value can be checked
// without drawing anything.
class TRecordingPainter : public ITaloFlyPainter {
public:
    explicit TRecordingPainter(TPaintLog& log) : log_(log) {}
    void DrawExchange(TSide side, const TaloPublic::TTaloExchangeParameter&, TTaloExchangeTexture&,
                      const D3DXMATRIX&, float progress) override {
        log_.draws.push_back(side == sideCome ? "come" : "go");
        log_.progress.push_back(progress);
    }
    void DrawPlane(TTaloExchangeTexture&, const D3DXMATRIX&) override {
        log_.draws.push_back("plane");
        log_.progress.push_back(-1);
    }
    void Drop() override { ++log_.drops; }

private:
    // A reference, so the log must outlive the painter; the fixture declares log before fly for
    // this reason.
    TPaintLog& log_;
};

// A flying picture of a small marked picture on the recording device, drawing through a
// recording painter.
struct TFlyFixture {
    // The recording painter is installed after SetFile, so any Drop calls during that first load
    // reach the default painter, not the log.
    explicit TFlyFixture(uint32_t duration = 10000) : frame(352, 288), dx8(MakeRecordingDx8()) {
        fly = std::make_unique<TTaloFlyBmp>(dx8.get(), duration);
        fly->SetFile(WriteBmp(folder, "fly.bmp", MarkedPicture(picFirst, 64, 48)));
        fly->Painter = std::make_unique<TRecordingPainter>(log);
    }
    TFrameSize frame;
    testpictures::TTempFolder folder;
    std::unique_ptr<TkvDx8> dx8;
    TPaintLog log;
    // Declared last, so it is destroyed first, while dx8 and log still exist.
    std::unique_ptr<TTaloFlyBmp> fly;
};

// Compares nine values in the order position, pitch/yaw/roll, scale; "value i" in a failure
// message indexes that order. KeyTime is not compared.
void ExpectKey(const FlyKeyFrame& got, const FlyKeyFrame& want, const std::string& name) {
    const float g[] = {got.PosX, got.PosY,   got.PosZ,   got.Pitch, got.Yaw,
                       got.Roll, got.ScaleX, got.ScaleY, got.ScaleZ};
    const float w[] = {want.PosX, want.PosY,   want.PosZ,   want.Pitch, want.Yaw,
                       want.Roll, want.ScaleX, want.ScaleY, want.ScaleZ};
    for (size_t i = 0; i < std::size(g); ++i)
        EXPECT_NEAR(g[i], w[i], 1e-4f) << name << ", value " << i;
}

} // namespace

// Expects two key frames at 0 and at the duration, both at position (0, 0, 100) and scale x 2.
// Come and go each get half of 10000. The exchange parameters exist but are disabled, and an index
// outside 0..1 gives null.
TEST(TTaloFlyBmp, ANewDecorationHasTwoDefaultKeyFramesAndHalfTheDurationEachWay) {
    auto dx8 = MakeRecordingDx8();
    TTaloFlyBmp fly(dx8.get(), 10000);
    EXPECT_EQ(fly.Duration, 10000u);
    ASSERT_EQ(fly.KeyFrameCount(), 2);
    EXPECT_EQ(fly.GetKeyFrame(0)->KeyTime, 0u);
    EXPECT_EQ(fly.GetKeyFrame(1)->KeyTime, 10000u);
    for (int i = 0; i < 2; ++i)
        ExpectKey(*fly.GetKeyFrame(i), Key(0, 0), "default " + std::to_string(i));
    EXPECT_EQ(fly.GetKeyFrame(0)->ScaleX, 2);
    EXPECT_EQ(fly.GetKeyFrame(0)->ScaleZ, 1);
    EXPECT_EQ(fly.ComeTime, 5000);
    EXPECT_EQ(fly.GoTime, 5000);
    EXPECT_TRUE(fly.ComeExchange && fly.GoExchange);
    EXPECT_FALSE(fly.ComeEnabled || fly.GoEnabled || fly.Destroying || fly.Busy);
    EXPECT_FALSE(fly.GetKeyFrame(2));
    EXPECT_FALSE(fly.GetKeyFrame(-1));
}

TEST(TTaloFlyBmp, InterpolationHoldsTheEndsAndRunsStraightBetween) {
    // The aggregate order is position, pitch, yaw, roll, scale, then KeyTime.
    FlyKeyFrame a{-20, 10, 80, 0.1f, 0.2f, 0.3f, 1, 2, 3, 1000};
    FlyKeyFrame b{20, -10, 120, 0.5f, -0.2f, 1.3f, 3, 4, 1, 3000};
    // The halfway values: for example z (80 + 120) / 2 = 100, roll (0.3 + 1.3) / 2 = 0.8 and scale
    // z (3 + 1) / 2 = 2.
    FlyKeyFrame mean{0, 0, 100, 0.3f, 0, 0.8f, 2, 3, 2, 0};
    const struct {
        uint32_t t;
        FlyKeyFrame want;
    } cases[] = {{0, a}, {1000, a}, {2000, mean}, {3000, b}, {9000, b}};
    for (const auto& c : cases)
        ExpectKey(InterpolateKeyFrame({a, b}, c.t), c.want, "t " + std::to_string(c.t));
    // With no key frames the result is a value-initialised key frame.
    ExpectKey(InterpolateKeyFrame({}, 500), FlyKeyFrame{}, "no key frames");
    // Two key frames at the same time (edited in place): the later holds, no division by 0.
    ExpectKey(InterpolateKeyFrame({a, Key(1000, 7)}, 1000), a, "same time, at it");
    // When the key frames are out of order, the expected result at 1500 is the second element's
    // values (x = 7), not a blend.
    ExpectKey(InterpolateKeyFrame({Key(2000, 5), Key(1000, 7)}, 1500), Key(0, 7), "out of order");
}

// Scale, then turn, then move. In the other order the marker would end up somewhere else.
TEST(TTaloFlyBmp, WorldScalesThenTurnsThenMoves) {
    FlyKeyFrame key = Key(0, 10, 20, 100);
    key.ScaleX = 2, key.ScaleY = 3, key.ScaleZ = 1;
    key.Roll = kPi / 2; // a quarter turn about z: x goes to y
    const D3DXMATRIX world = FlyWorld(key);
    const D3DXVECTOR3 marker{1, 1, 0};
    D3DXVECTOR4 at;
    D3DXVec3Transform(&at, &marker, &world);
    // Scaled to (2, 3), turned to (−3, 2), moved to (7, 22).
    EXPECT_NEAR(at.x, 7, 1e-4f);
    EXPECT_NEAR(at.y, 22, 1e-4f);
    EXPECT_NEAR(at.z, 100, 1e-4f);

    FlyKeyFrame tilted = Key(0, 0, 0, 50);
    tilted.ScaleX = tilted.ScaleY = tilted.ScaleZ = 1;
    // A quarter turn takes (4, 0, 0) to (0, 0, −4), and the move of z 50 then gives z 46.
    tilted.Yaw = kPi / 2; // about y: x goes to −z
    const D3DXMATRIX turned = FlyWorld(tilted);
    const D3DXVECTOR3 right{4, 0, 0};
    D3DXVec3Transform(&at, &right, &turned);
    EXPECT_NEAR(at.x, 0, 1e-4f);
    EXPECT_NEAR(at.z, 46, 1e-4f);
}

// The new key frame copies the values of the frame before it and takes its own time. At time 0 it
// goes after the frame already at 0 (index 1, x = −20). At 10000 it goes after the last frame
// (index 2, x = 20). At 20000, past the duration, it also goes to index 2.
TEST(TTaloFlyBmp, AddKeyFrameGoesAfterKeyFramesOfItsTimeWithTheValuesBeforeIt) {
    const FlyKeyFrame given = Key(0, 9, 9, 9);
    const struct {
        uint32_t time;
        int index;
        float posX; // of the key frame before
    } cases[] = {{0, 1, -20}, {4000, 1, -20}, {10000, 2, 20}, {20000, 2, 20}};
    for (const auto& c : cases) {
        auto dx8 = MakeRecordingDx8();
        TTaloFlyBmp fly(dx8.get(), 10000);
        fly.KeyFrames = {Key(0, -20), Key(10000, 20)};
        EXPECT_EQ(fly.AddKeyFrame(c.time, given), c.index) << c.time;
        ASSERT_EQ(fly.KeyFrameCount(), 3);
        EXPECT_EQ(fly.GetKeyFrame(c.index)->KeyTime, c.time);
        EXPECT_EQ(fly.GetKeyFrame(c.index)->PosX, c.posX) << c.time;
    }
    auto dx8 = MakeRecordingDx8();
    TTaloFlyBmp fly(dx8.get(), 10000);
    // Deleting index 0 leaves only the frame at 10000, and an index past the end changes nothing.
    fly.DeleteKeyFrame(0);
    fly.DeleteKeyFrame(5); // past the end: nothing
    ASSERT_EQ(fly.KeyFrameCount(), 1);
    // At 3000 the new frame lands before the frame at 10000, so there is no frame before it to
    // copy, and the given values are used.
    EXPECT_EQ(fly.AddKeyFrame(3000, given), 0); // first: the given values
    EXPECT_EQ(fly.GetKeyFrame(0)->PosX, 9);
    EXPECT_EQ(fly.GetKeyFrame(0)->KeyTime, 3000u);
}

// The return value is the new index of the element first at `index`. For example, x = 1 (index 0)
// moves to 2 and x = 3 (index 2) moves to 1, and an index out of range gives -1. Whatever the
// index, the last key frame's time is set to the duration, here from 8000 to 10000.
TEST(TTaloFlyBmp, SortKeyFramesReturnsTheMovedIndexAndPinsTheLastToTheDuration) {
    const struct {
        int index, moved;
    } cases[] = {{0, 2}, {1, 0}, {2, 1}, {3, 3}, {4, -1}, {-1, -1}};
    for (const auto& c : cases) {
        auto dx8 = MakeRecordingDx8();
        TTaloFlyBmp fly(dx8.get(), 10000);
        // Of the two at 5000 the later one (x = 3) comes first.
        fly.KeyFrames = {Key(5000, 1), Key(0, 2), Key(5000, 3), Key(8000, 4)};
        EXPECT_EQ(fly.SortKeyFrames(c.index), c.moved) << c.index;
        std::vector<float> order;
        for (const FlyKeyFrame& k : fly.KeyFrames)
            order.push_back(k.PosX);
        EXPECT_EQ(order, (std::vector<float>{2, 3, 1, 4}));
        EXPECT_EQ(fly.KeyFrames.back().KeyTime, 10000u);
    }
}

// The in-point is kept at least a second before the out-point, and the out-point at least a second
// after the in-point. For example, in 9500 with out 10000 becomes 9000, leaving 1000. Out 2000
// against in 3000 becomes 4000. Duration is out minus in, and an out-point shorter than a second
// or equal to 0 keeps the in-point at 0.
TEST(TTaloFlyBmp, VideoRangeKeepsASecondAndNeverGoesNegative) {
    const struct {
        const char* name;
        int32_t in, out;
        bool setIn; // else the out-point
        int32_t value;
        int32_t wantIn, wantOut;
        uint32_t duration;
    } cases[] = {
        {"in close to the out-point", 0, 10000, true, 9500, 9000, 10000, 1000},
        {"in well before", 0, 10000, true, 2500, 2500, 10000, 7500},
        {"out before in + 1 s", 0, 5000, false, 500, 0, 1000, 1000},
        {"out raised past in", 3000, 5000, false, 2000, 3000, 4000, 1000},
        {"in past a short out-point", 0, 500, true, 800, 0, 500, 500},
        {"in with no out-point", 0, 0, true, 300, 0, 0, 0},
        {"negative in", 0, 5000, true, -200, 0, 5000, 5000},
    };
    for (const auto& c : cases) {
        auto dx8 = MakeRecordingDx8();
        TTaloFlyBmp fly(dx8.get(), 10000);
        fly.VideoIn = c.in;
        fly.VideoOut = c.out;
        if (c.setIn)
            fly.SetVideoInPoint(c.value);
        else
            fly.SetVideoOutPoint(c.value);
        EXPECT_EQ(fly.VideoIn, c.wantIn) << c.name;
        EXPECT_EQ(fly.VideoOut, c.wantOut) << c.name;
        EXPECT_EQ(fly.Duration, c.duration) << c.name;
    }
}

TEST(TTaloFlyBmp, APictureLastsItsComeHoldAndGoTime) {
    TFlyFixture f;
    EXPECT_EQ(f.fly->ComeTime, 5000); // a picture's phases
    // Come 1000 + hold 3000 + go 2000 gives 6000.
    f.fly->SetInTime(1000);
    f.fly->SetOutTime(2000);
    f.fly->SetHoldTime(3000);
    EXPECT_EQ(f.fly->Duration, 6000u);
    // 1000 + 2000 − 9000 is negative, and the duration stops at 0.
    f.fly->SetHoldTime(-9000);
    EXPECT_EQ(f.fly->Duration, 0u);
}

TEST(TTaloFlyBmp, TheColourKeyTurnsItsColourTransparent) {
    TFlyFixture f;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            image.setPixel(x, y, qRgb(0, 255, 0)); // the right half is keyed
    f.fly->SetFile(WriteBmp(f.folder, "key.bmp", image));
    auto alpha = [&](int column) {
        // Reads row 0 and assumes 4 bytes per pixel with alpha last. Column 12 is in the green
        // half and column 2 in the red half.
        return f.fly->Texture->Texture->Bits()[size_t(column) * 4 + 3];
    };
    ASSERT_TRUE(f.fly->Texture->Texture);
    EXPECT_EQ(alpha(12), 255);
    const int dropsBefore = f.log.drops;
    f.fly->SetImageParam(0x0000FF00); // 0x00BBGGRR: green
    // Setting the tolerance reloads the picture with the colour key; the key colour set just
    // before is already in place.
    f.fly->SetImageMode(30);
    EXPECT_EQ(f.fly->KeyTolerance, 30);
    EXPECT_EQ(f.fly->KeyColor, 0x0000FF00);
    EXPECT_EQ(alpha(12), 0);
    EXPECT_EQ(alpha(2), 255);
    EXPECT_GT(f.log.drops, dropsBefore); // the plane is made again for the reloaded picture
}

// The first load has a single key frame (x = 1 at 4000). It keeps the two defaults, and the second
// default stays at 10000.
TEST(TTaloFlyBmp, LoadFromDataKeepsTheDefaultsForOneKeyFrameAndSortsStoredOnes) {
    TFlyFixture f;
    TTaloFlyBmpData data;
    data.FlyFile = f.folder / "other.bmp";
    WriteBmp(f.folder, "other.bmp", MarkedPicture(picSecond, 32, 32));
    data.KeyTolerance = 4;
    data.KeyColor = 0x00FF00;
    data.ComeEnabled = 1;
    data.ComeExchange.Family = 6;
    data.ComeTime = 700;
    data.GoTime = 800;
    data.HoldTime = 900;
    data.PlayOffset = 100;
    data.KeyFrames = {Key(4000, 1)};
    f.fly->LoadFromData(&data);
    EXPECT_EQ(f.fly->FileName, data.FlyFile);
    EXPECT_EQ(f.fly->Texture->PictureWidth, 32);
    EXPECT_EQ(f.fly->Texture->KeyTolerance, 4);
    EXPECT_EQ(f.fly->ComeExchange->Family, 6);
    EXPECT_EQ(f.fly->ComeTime, 700); // the record's times, not the picture's 5000
    EXPECT_EQ(f.fly->GoTime, 800);
    ASSERT_EQ(f.fly->KeyFrameCount(), 2); // one stored key frame: the defaults stay
    EXPECT_EQ(f.fly->GetKeyFrame(1)->KeyTime, 10000u);

    // Three stored key frames are sorted by time to x = 1, 2, 3. Unlike SortKeyFrames, the last
    // one is not moved to the duration.
    data.KeyFrames = {Key(6000, 3), Key(0, 1), Key(3000, 2)};
    f.fly->LoadFromData(&data);
    ASSERT_EQ(f.fly->KeyFrameCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.fly->GetKeyFrame(i)->PosX, float(i + 1));
    EXPECT_EQ(f.fly->KeyFrames.back().KeyTime, 6000u); // ordered, not stretched

    // Saving returns the record as it was loaded, except that its key frames are now in time
    // order, which is why data is sorted before comparing.
    TTaloFlyBmpData saved;
    f.fly->SaveToData(saved);
    std::sort(data.KeyFrames.begin(), data.KeyFrames.end(),
              [](const FlyKeyFrame& a, const FlyKeyFrame& b) { return a.KeyTime < b.KeyTime; });
    EXPECT_EQ(saved, data);
    f.fly->LoadFromData(nullptr); // nothing
    EXPECT_EQ(f.fly->KeyFrameCount(), 3);
}

// With 10000 ms, come covers 0 to 2000 and go covers 6000 to 10000, so 2000 and 6000 both draw the
// plane. Come's progress runs down: 1 − 500/2000 = 0.75 at 500, and 1/2000 = 0.0005 at 1999. Go's
// runs up: (7000 − 6000)/4000 = 0.25.
TEST(TTaloFlyBmp, ComeThenPlaneThenGo) {
    TFlyFixture f;
    f.fly->ComeEnabled = f.fly->GoEnabled = 1;
    f.fly->ComeTime = 2000;
    f.fly->GoTime = 4000;
    for (uint32_t t : {0u, 500u, 1999u, 2000u, 5000u, 6000u, 7000u, 10000u})
        EXPECT_TRUE(f.fly->Update(t)) << t;
    EXPECT_EQ(f.log.draws, (std::vector<std::string>{"come", "come", "come", "plane", "plane",
                                                     "plane", "go", "go"}));
    const float want[] = {1, 0.75f, 0.0005f, -1, -1, -1, 0.25f, 1};
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_NEAR(f.log.progress[i], want[i], 1e-4f) << i;
    // Past the duration, Update returns false and adds no draw.
    EXPECT_FALSE(f.fly->Update(10001)); // past the duration
    EXPECT_EQ(f.log.draws.size(), 8u);
}

TEST(TTaloFlyBmp, ADisabledOrMissingTransitionShowsThePlane) {
    const struct {
        const char* name;
        bool comeEnabled, comeThere, goEnabled, goThere;
        const char* atStart;
        const char* atEnd;
    } cases[] = {
        {"both", true, true, true, true, "come", "go"},
        {"come disabled", false, true, true, true, "plane", "go"},
        {"no come parameter", true, false, true, true, "plane", "go"},
        {"go disabled", true, true, false, true, "come", "plane"},
        {"no go parameter", true, true, true, false, "come", "plane"},
    };
    for (const auto& c : cases) {
        TFlyFixture f;
        f.fly->ComeEnabled = c.comeEnabled;
        f.fly->GoEnabled = c.goEnabled;
        if (!c.comeThere) f.fly->SetComeExchange(nullptr);
        if (!c.goThere) f.fly->SetGoExchange(nullptr);
        // The default come and go times are 5000, so 100 falls in come and 9900 in go. A disabled
        // or null exchange draws the plane in its place.
        f.fly->Update(100);
        f.fly->Update(9900);
        EXPECT_EQ(f.log.draws, (std::vector<std::string>{c.atStart, c.atEnd})) << c.name;
    }
}

TEST(TTaloFlyBmp, BusyAndDestroyingStopTheUpdate) {
    TFlyFixture f;
    f.fly->Busy = true;
    EXPECT_FALSE(f.fly->Update(100));
    EXPECT_TRUE(f.log.draws.empty());
    f.fly->Busy = false;
    // Update returns true and leaves Busy false again.
    EXPECT_TRUE(f.fly->Update(100));
    EXPECT_EQ(f.log.draws.size(), 1u);
    EXPECT_FALSE(f.fly->Busy);

    // The destructor waits at most 1001 × 1 ms for an update that never ends.
    talo::TManualClock clock;
    talo::TScopedClock installed(clock);
    // With the manual clock, each wait pass advances the tick count. The count after the reset
    // therefore equals the number of passes the destructor waited.
    f.fly->Busy = true;
    f.fly.reset();
    EXPECT_EQ(clock.TickCount(), uint32_t(TTaloFlyBmp::DestroyWaitPasses));
}

TEST(TTaloFlyBmp, NothingIsDrawnWithoutAPicture) {
    TFlyFixture f;
    f.fly->SetFile(f.folder / "missing.bmp");
    // A failed load drops the previous texture, so no stale picture is drawn.
    EXPECT_FALSE(f.fly->Texture->Texture); // the picture before is gone too
    EXPECT_TRUE(f.fly->Update(5000));
    std::ofstream(f.folder / "broken.jpg") << "no picture";
    f.fly->SetFile(f.folder / "broken.jpg");
    // Update still returns true with no picture; it just draws nothing.
    EXPECT_TRUE(f.fly->Update(5000));
    EXPECT_TRUE(f.log.draws.empty());
    EXPECT_GE(f.log.drops, 2); // made anew for each picture
}

namespace {

// Members of this struct are made after the base fixture and before the body runs. So the fake
// factory and the clock are installed when SetFile opens the clip, and Last is the clip that call
// created.
struct TClipFixture : TFlyFixture {
    TClipFixture() {
        std::ofstream(folder / "clip.m1v") << "read by the fake";
        fly->SetFile(folder / "clip.m1v");
        clip = clips.Last;
    }
    talo::TManualClock clock; // the texture's settling wait after a seek
    talo::TScopedClock installed{clock};
    TFakeClipFactory clips;
    TFakeClip* clip = nullptr;
};

} // namespace

TEST(TTaloFlyBmp, AClipPlaysFromItsInPointPlusTheTimeOfTheDecoration) {
    TClipFixture f;
    ASSERT_TRUE(f.clip);
    EXPECT_TRUE(f.fly->Texture->IsVideo);
    // The length 8000 comes from the fake clip; a clip's come time is 500, not a picture's 5000.
    EXPECT_EQ(f.fly->VideoLength, 8000u);
    EXPECT_EQ(f.fly->ComeTime, 500); // a clip's phases
    f.fly->VideoIn = 3000;
    f.fly->VideoOut = 7000;
    f.fly->UpdateDuration();
    EXPECT_EQ(f.fly->Duration, 4000u);
    f.fly->SeekVideo(1000); // a run started a second into the item
    f.fly->StartVideo();
    // The seek goes to in-point 3000 + 1000 = 4000.
    EXPECT_EQ(f.clip->seeks, (std::vector<uint32_t>{4000}));
    EXPECT_EQ(f.clip->plays, (std::vector<uint32_t>{4000}));
    f.fly->Update(1000);
    f.fly->Update(1040);
    f.fly->Update(2000);
    // Relative to where the clip started: the clip's time is in-point + t.
    EXPECT_EQ(f.clip->wanted, (std::vector<uint32_t>{0, 40, 1000}));
    f.fly->StopVideo();
    EXPECT_EQ(f.clips.Stops, 1);
}

TEST(TTaloFlyBmp, FreeingTheDecorationDuringTheVideoStepStopsTheUpdateBeforeDrawing) {
    TClipFixture f;
    ASSERT_TRUE(f.clip);
    f.fly->SeekVideo(0);
    f.fly->StartVideo();
    // Destroying is set while Update waits on the clip. Update then returns false and clears Busy
    // without drawing.
    f.clip->onWait = [&] { f.fly->Destroying = true; };
    EXPECT_FALSE(f.fly->Update(100));
    EXPECT_FALSE(f.fly->Busy);
    EXPECT_TRUE(f.log.draws.empty());
}

// ---- On the software device ----

namespace {

constexpr QRgb kClear = qRgb(0, 0, 0);

// The box of the pixels that are not the clear colour: left, top, right, bottom (inclusive).
struct TBox {
    // An empty image leaves right at -1, which tests use to mean "nothing drawn".
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
TBox DrawnBox(const QImage& frame) {
    TBox box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if ((frame.pixel(x, y) & 0xFFFFFF) != (kClear & 0xFFFFFF)) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Flying pictures drawn on the software device at 352 × 288 over black.
class FlyPixels : public ::testing::Test {
protected:
    FlyPixels() : frame(352, 288), dx8(MakeSoftwareDx8()) {}
    // Asserting in SetUp stops each test before it runs on a device that failed to start.
    void SetUp() override { ASSERT_TRUE(dx8->Ready); }
    // The first marked picture at `width` × `height`, written for a flying picture to show.
    std::string MarkedFile(int width, int height) {
        return WriteBmp(folder, "fly.bmp", MarkedPicture(picFirst, width, height));
    }
    QImage Draw(TTaloFlyBmp& fly, uint32_t t) {
        // Opaque black, to match kClear.
        dx8->ClearColor = 0xFF000000;
        dx8->BeginFrame();
        fly.Update(t);
        dx8->EndScene();
        return dx8->Device->FrameImage();
    }
    void SaveOnFailure(const QImage& image, const std::string& name) {
        // Writes the frame to the working directory only when the current test already failed, and
        // adds a failure naming the file.
        if (!::testing::Test::HasFailure()) return;
        const std::string path = "failed-fly-" + name + ".png";
        image.save(QString::fromStdString(path));
        ADD_FAILURE() << "frame saved to " << path;
    }
    TFrameSize frame;
    testpictures::TTempFolder folder;
    std::unique_ptr<TkvDx8> dx8;
};

} // namespace

TEST_F(FlyPixels, AtTheDefaultKeyFrameThePictureIsUprightAndCentred) {
    TTaloFlyBmp fly(dx8.get(), 10000);
    fly.SetFile(MarkedFile(352, 288));
    fly.ComeEnabled = fly.GoEnabled = 1;
    const QImage image = Draw(fly, 5000); // between the phases
    // At depth 100 and twice its 50 units, the picture nearly fills the view.
    const TBox box = DrawnBox(image);
    // Equal margins on both sides within 2 px means the picture is centred.
    EXPECT_NEAR(box.left, 352 - 1 - box.right, 2);
    EXPECT_NEAR(box.top, 288 - 1 - box.bottom, 2);
    EXPECT_LT(box.left, 10);
    EXPECT_LT(box.top, 10);
    // The marker sits in the picture's top left corner. Finding it at the drawn box's top left,
    // and not at its top right or bottom left, means the picture is neither mirrored nor flipped.
    EXPECT_TRUE(IsMarker(picFirst, image.pixel(box.left + 20, box.top + 20))) << "upright";
    EXPECT_FALSE(IsMarker(picFirst, image.pixel(box.right - 20, box.top + 20))) << "mirrored";
    EXPECT_FALSE(IsMarker(picFirst, image.pixel(box.left + 20, box.bottom - 20))) << "upside down";
    EXPECT_TRUE(IsFirst(image.pixel(176, 144)));
    SaveOnFailure(image, "default");
}

TEST_F(FlyPixels, HalfwayBetweenTwoPlacesThePictureIsBetweenThem) {
    TTaloFlyBmp fly(dx8.get(), 4000);
    fly.SetFile(MarkedFile(64, 48));
    // Scale 1 keeps the 64 × 48 picture well inside the frame at both places.
    FlyKeyFrame left = Key(1000, -20), right = Key(3000, 20);
    left.ScaleX = left.ScaleY = right.ScaleX = right.ScaleY = 1;
    fly.KeyFrames = {left, right};
    const struct {
        uint32_t t;
        int centre; // x of the picture's centre in the frame
    } cases[] = {{2000, 176}, {0, 176 - 70}, {4000, 176 + 70}};
    for (const auto& c : cases) {
        const QImage image = Draw(fly, c.t);
        const TBox box = DrawnBox(image);
        ASSERT_GE(box.right, 0) << c.t;
        // 20 units at depth 100 are 20 / (100 × tan(π/8) × 1.2222) of half the frame width.
        EXPECT_NEAR((box.left + box.right) / 2.0, c.centre, 3) << c.t;
        // 143.5 is the middle of rows 0 to 287.
        EXPECT_NEAR((box.top + box.bottom) / 2.0, 143.5, 2) << c.t;
        EXPECT_TRUE(IsMarker(picFirst, image.pixel(box.left + 3, box.top + 3))) << c.t;
        SaveOnFailure(image, "halfway-" + std::to_string(c.t));
    }
}

TEST_F(FlyPixels, TheTransitionsShowThePictureWhereThePlaneIs) {
    TTaloFlyBmp fly(dx8.get(), 10000);
    fly.SetFile(MarkedFile(64, 48));
    fly.ComeEnabled = fly.GoEnabled = 1;
    fly.ComeTime = fly.GoTime = 2000;
    fly.ComeExchange->Family = fly.GoExchange->Family = 0; // the cross fade
    fly.ComeExchange->Kind = fly.GoExchange->Kind = 1;
    FlyKeyFrame turned = Key(0, -15, 5, 100);
    turned.Yaw = 0.6f, turned.Roll = 0.3f, turned.ScaleX = turned.ScaleY = 1.2f;
    // Both key frames are the same, so the plane stays still and the box measured at 5000 applies
    // at every time.
    fly.KeyFrames = {turned, turned};
    fly.KeyFrames.back().KeyTime = 10000;
    const TBox plane = DrawnBox(Draw(fly, 5000));
    ASSERT_GE(plane.right, 0);
    // The come transition at its end and the go transition at its start, where nearly all of
    // the picture shows, cover the plane's place.
    for (uint32_t t : {1990u, 8010u}) {
        const QImage image = Draw(fly, t);
        const TBox box = DrawnBox(image);
        EXPECT_NEAR(box.left, plane.left, 2) << t;
        EXPECT_NEAR(box.right, plane.right, 2) << t;
        EXPECT_NEAR(box.top, plane.top, 2) << t;
        EXPECT_NEAR(box.bottom, plane.bottom, 2) << t;
        SaveOnFailure(image, "phase-" + std::to_string(t));
    }
}

TEST_F(FlyPixels, AMissingFileDrawsNothing) {
    TTaloFlyBmp fly(dx8.get(), 10000);
    fly.SetFile(folder / "missing.bmp");
    fly.ComeEnabled = 1;
    // 100 falls in the enabled come phase and 5000 in the plane; neither may draw without a
    // picture.
    for (uint32_t t : {100u, 5000u}) {
        const QImage image = Draw(fly, t);
        EXPECT_EQ(DrawnBox(image).right, -1) << t;
    }
}
