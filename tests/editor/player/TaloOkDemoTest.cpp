// The karaoke overlay: the lines the lyric holds at the song's time go to the karaoke text, which
// draws them; a lyric file that cannot be read shows nothing.
#include "TaloOkDemo.h"

#include "RecordingDx8.h"
#include "SampleSong.h"
#include "TestApp.h"
#include "TestPictures.h"
#include "TextCodec.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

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
