// The karaoke overlay: the lines the lyric holds at the song's time go to the karaoke text, which
// draws them; a lyric file that cannot be read shows nothing.
#include "TaloOkDemo.h"

#include "MakingClock.h"
#include "RecordingDx8.h"
#include "SampleSong.h"
#include "TaloBaseRun.h"
#include "TestApp.h"
#include "TestPictures.h"
#include "TextCodec.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using namespace transitionpictures;
using TaloAnimate::olLower;
using TaloAnimate::olTitle;
using TaloAnimate::olUpper;

std::string Gbk(const char* utf8) {
    return talo::Utf8ToGbkOnly(utf8);
}

TEST(TTaloOkDemo, DrawsTheLinesOfTheSongsTime) {
    testapp::EnsureApp(); // the lyric's fonts
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    ASSERT_TRUE(MakeSampleSong(folder / ""));
    auto dx8 = MakeRecordingDx8();
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    // The item plays the song from 1 s on.
    TTaloOkDemo overlay(dx8.get(), styles, 1000, folder / samplesong::LyricFile);
    ASSERT_TRUE(overlay.Text);
    EXPECT_EQ(overlay.Lines.size(), 5u);
    const int32_t wiping =
        samplesong::LineStart(1) + 2 * samplesong::BeatMs + samplesong::HoldMs / 2;
    const struct {
        int32_t t; // since the item's start
        std::string title, upper, lower;
        int upperCount, lowerCount;
        float lowerProgress;
    } cases[] = {
        {0, Gbk("月亮船"), "", "", 0, 0, 0},
        {600, "", Gbk("男:月亮弯弯像小船"), Gbk("女:载着星星过山川"), -5, 0, 1},
        {wiping - 1000, "", Gbk("风儿轻轻唱着歌"), Gbk("女:载着星星过山川"), 0, 3, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Recorder(*dx8).Forget();
        dx8->BeginFrame();
        overlay.Show(c.t);
        dx8->EndScene();
        EXPECT_EQ(overlay.LastTime, c.t);
        const auto& lines = overlay.Text->Lines;
        EXPECT_EQ(lines[olTitle].Text, c.title);
        EXPECT_EQ(lines[olUpper].Text, c.upper);
        EXPECT_EQ(lines[olLower].Text, c.lower);
        EXPECT_EQ(lines[olUpper].SungCount, c.upperCount);
        EXPECT_EQ(lines[olLower].SungCount, c.lowerCount);
        EXPECT_FLOAT_EQ(lines[olLower].Progress, c.lowerProgress);
        EXPECT_FALSE(Recorder(*dx8).Draws().empty()) << "the lines are drawn";
    }
}

// A frame size for the length of a test, with the texture sides the settings derive from it.
struct TFrameSettings {
    TFrameSettings(int width, int height)
        : frame(width, height), saved{TaloPublic::TextureWidth, TaloPublic::TextureHeight} {
        TaloPublic::TextureWidth = int(std::bit_ceil(unsigned(width)));
        TaloPublic::TextureHeight = int(std::bit_ceil(unsigned(height)));
    }
    ~TFrameSettings() {
        TaloPublic::TextureWidth = saved[0];
        TaloPublic::TextureHeight = saved[1];
    }
    TFrameSize frame;
    int saved[2];
};

struct TOnFrame {
    float x, y;
};
// Where a vertex lands on the frame, -1 to 1 across and up.
TOnFrame OnFrame(const TkvRecordedDraw& draw, const TkvRecordedVertex& v) {
    D3DXMATRIX worldView, all;
    D3DXMatrixMultiply(&worldView, &draw.State.World, &draw.State.View);
    D3DXMatrixMultiply(&all, &worldView, &draw.State.Projection);
    const D3DXVECTOR3 position{v.x, v.y, v.z};
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &position, &all);
    return {clip.x / clip.w, clip.y / clip.w};
}

bool SameVertices(const std::vector<TkvRecordedVertex>& a,
                  const std::vector<TkvRecordedVertex>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z && p.u == q.u && p.v == q.v;
    });
}

// A movie with the karaoke item from 36 s on, made at 25, 29.97 and 30 frames a second at a PAL
// and an NTSC size of each width: every frame from the item's start to its first countdown dot
// shows the title, inside the frame; the NTSC frame draws what the PAL frame of its width draws,
// title, countdown and wipe alike, at the same times.
TEST(TTaloOkDemo, TheTitleShowsAtTheSameTimesAtEveryRateAndSize) {
    testapp::EnsureApp();
    testpictures::TTempFolder folder;
    ASSERT_TRUE(MakeSampleSong(folder / ""));
    const std::string lyric = folder / samplesong::LyricFile;
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    constexpr int32_t itemStart = 36000;
    // The title stands until the first of the five countdown dots, one a beat before the first
    // line; the frames run on into the wipe of that line.
    const int32_t titleEnd = samplesong::LineStart(0) - 5 * samplesong::BeatMs;
    const int32_t lastTime = samplesong::LineStart(0) + 2 * samplesong::BeatMs;
    const TaloHelp::TFrameRate rates[] = {{25, 1}, {30000, 1001}, {30, 1}};
    const struct {
        int width, palHeight, ntscHeight;
    } widths[] = {{352, 288, 240}, {720, 576, 480}};

    for (const TaloHelp::TFrameRate rate : rates) {
        for (const auto& w : widths) {
            SCOPED_TRACE(std::to_string(rate.Num) + "/" + std::to_string(rate.Den) + " fps, " +
                         std::to_string(w.width) + " wide");
            std::vector<std::vector<TkvRecordedVertex>> drawn[2];
            for (const int height : {w.palHeight, w.ntscHeight}) {
                SCOPED_TRACE(height);
                TFrameSettings settings(w.width, height);
                auto dx8 = MakeRecordingDx8(w.width, height);
                TTaloOkDemo overlay(dx8.get(), styles, 0, lyric);
                ASSERT_TRUE(overlay.Text);
                auto& frames = drawn[height == w.ntscHeight];
                int titleFrames = 0;
                for (int32_t n = 0;; ++n) {
                    const int32_t t = TTaloDemoer::MakingTime(itemStart, n, rate) - itemStart;
                    if (t > lastTime) break;
                    Recorder(*dx8).Forget();
                    dx8->BeginFrame();
                    overlay.Show(t);
                    dx8->EndScene();
                    const auto& draws = Recorder(*dx8).Draws();
                    ASSERT_EQ(draws.size(), 1u) << t;
                    frames.push_back(draws[0].Vertices);

                    const auto& title = overlay.Text->Lines[TaloAnimate::olTitle];
                    ASSERT_EQ(title.Text.empty(), t >= titleEnd) << t;
                    if (t >= titleEnd) continue;
                    ++titleFrames;
                    // The title's three glyphs come first, each in its atlas cell.
                    ASSERT_EQ(title.GlyphCount, 3);
                    ASSERT_GE(draws[0].Vertices.size(), 18u) << t;
                    for (int g = 0; g < 3; ++g)
                        ASSERT_GE(title.Unsung[size_t(g)].CellOwner, 0) << t;
                    for (size_t v = 0; v < 18; ++v) {
                        const TOnFrame at = OnFrame(draws[0], draws[0].Vertices[v]);
                        EXPECT_LT(std::abs(at.x), 1) << t;
                        EXPECT_LT(std::abs(at.y), 1) << t;
                    }
                }
                // Every frame that starts before the first dot: 1.5 s of frames, rounded up.
                EXPECT_EQ(titleFrames,
                          (int64_t(titleEnd) * rate.Num + 1000 * rate.Den - 1) / (1000 * rate.Den));
            }
            ASSERT_EQ(drawn[0].size(), drawn[1].size());
            for (size_t n = 0; n < drawn[0].size(); ++n)
                EXPECT_TRUE(SameVertices(drawn[0][n], drawn[1][n])) << "frame " << n;
        }
    }
}

TEST(TTaloOkDemo, ALyricThatCannotBeReadShowsNothing) {
    testapp::EnsureApp();
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    const std::string damaged = folder / "damaged.Vok";
    std::ofstream(damaged) << "not a lyric";
    auto dx8 = MakeRecordingDx8();
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    for (const std::string& file : {folder / "missing.Vok", damaged}) {
        SCOPED_TRACE(file);
        TTaloOkDemo overlay(dx8.get(), styles, 0, file);
        EXPECT_TRUE(overlay.Lines.empty());
        dx8->BeginFrame();
        overlay.Show(5000);
        dx8->EndScene();
        EXPECT_EQ(overlay.Shown, TTaloOkDemoer::THighlight{});
        for (const auto& line : overlay.Text->Lines)
            EXPECT_EQ(line.Text, "");
    }
}

} // namespace
