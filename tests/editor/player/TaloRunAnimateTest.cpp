/*
 * Tests the run object of a flying-picture decoration whose picture is a video clip. The clip is
 * sought to its in point plus the time the run starts into the item, and its texture advances with
 * the play time. Destroying the run stops the clip. A fake clip factory and a manual clock let the
 * tests count seek, play and stop calls, and a run without a record draws nothing.
 */
#include "TaloRunAnimate.h"

#include "Clock.h"
#include "FakeVideoSource.h"
#include "RecordingDx8.h"
#include "TaloAnimateFlyBmp.h"
#include "TaloVideoRecorderSource.h"
#include "TransitionPictures.h"
#include "VideoFixtures.h"
#include "VideoTextureIndex.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace TaloAnimate;
using namespace transitionpictures;

namespace {

// Only the decoration type is set; FlyOf expects a run built from these parameters to hold a
// TTaloFlyBmp.
TaloPublic::TTaloAnimatePar FlyingPicture() {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 36;
    return par;
}

TTaloFlyBmp& FlyOf(TTaloRunAnimate& run) {
    auto* fly = dynamic_cast<TTaloFlyBmp*>(run.Animate.get());
    EXPECT_TRUE(fly);
    return *fly;
}

} // namespace

TEST(TTaloRunAnimate, AFlyingClipShowsTheClipAtItsInPointPlusTheTime) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    InstallVideoRecorderSource();
    const struct {
        const char* name;
        const char* muxer;
    } clips[] = {{"clip.mpg", "mpeg"}, {"clip.m1v", "mpeg1video"}};
    // The same checks run on a clip in an MPEG container and on a bare MPEG-1 video stream.
    for (const auto& c : clips) {
        const std::string clip = folder / c.name;
        ASSERT_EQ(fixtures::WriteIndexedClip(clip, {.Frames = 50, .Muxer = c.muxer}), "");
        TTaloFlyBmpData data;
        data.FlyFile = clip;
        data.VideoIn = 400;
        data.VideoOut = 2000;
        const TaloPublic::TTaloAnimatePar par = FlyingPicture();
        auto dx8 = MakeRecordingDx8();
        // The item starts at 5 s; the run begins 800 ms into it, so the clip is sought to
        // 400 + 800 ms, its picture 30 at 25 a second.
        TTaloRunAnimate run(dx8.get(), 5800, 5000, 1600, &par, nullptr, &data);
        TTaloFlyBmp& fly = FlyOf(run);
        ASSERT_TRUE(fly.Texture->IsVideo) << c.name;
        ASSERT_TRUE(fly.Texture->Texture) << c.name;
        EXPECT_NEAR(fly.VideoLength, 2000, 120) << c.name;
        // Traced: 400 ms in point + (5800 − 5000) ms into the item = 1200 ms, which at 40 ms a
        // picture is picture 30.
        EXPECT_EQ(TextureIndex(*fly.Texture), 30) << c.name;
        EXPECT_TRUE(fly.Texture->Playing) << c.name;
        const struct {
            int32_t playTime;
            int index;
        } frames[] = {{5800, 30}, {5840, 31}, {6000, 35}, {6200, 40}};
        for (const auto& f : frames) {
            dx8->BeginFrame();
            run.Run(f.playTime);
            dx8->EndScene();
            EXPECT_EQ(TextureIndex(*fly.Texture), f.index) << c.name << " at " << f.playTime;
        }
    }
    // Clears the factory that InstallVideoRecorderSource set, so later tests do not open clips
    // through it.
    SetVideoSourceFactory(nullptr);
}

TEST(TTaloRunAnimate, TheFlyingClipStopsBeforeTheDecorationIsFreed) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    TFakeClipFactory clips;
    std::ofstream(folder / "clip.mpg") << "read by the fake";
    TTaloFlyBmpData data;
    data.FlyFile = folder / "clip.mpg";
    data.VideoIn = 1000;
    data.VideoOut = 6000;
    const TaloPublic::TTaloAnimatePar par = FlyingPicture();
    auto dx8 = MakeRecordingDx8();
    {
        talo::TManualClock clock; // the texture's settling wait after a seek
        talo::TScopedClock installed(clock);
        auto run =
            std::make_unique<TTaloRunAnimate>(dx8.get(), 2500, 2000, 5000, &par, nullptr, &data);
        EXPECT_EQ(run->Layer, 3);
        ASSERT_TRUE(clips.Last);
        // 1500 = VideoIn 1000 + (2500 − 2000) ms that the run starts into the item.
        EXPECT_EQ(clips.Last->seeks, (std::vector<uint32_t>{1500}));
        EXPECT_EQ(clips.Last->plays, (std::vector<uint32_t>{1500}));
        EXPECT_EQ(clips.Stops, 0);
        // The run is destroyed inside the block, while the manual clock is still installed, so the
        // stop count can be checked afterwards.
        run.reset();
    }
    EXPECT_EQ(clips.Stops, 1);

    // Without a record the flying picture has no picture and draws nothing.
    TTaloRunAnimate empty(dx8.get(), 0, 0, 1000, &par, nullptr, nullptr);
    ASSERT_TRUE(empty.Animate);
    // Clears the draws recorded so far, so that only this run's draws are checked.
    Recorder(*dx8).Forget();
    empty.Run(500);
    EXPECT_TRUE(Recorder(*dx8).Draws().empty());
}
