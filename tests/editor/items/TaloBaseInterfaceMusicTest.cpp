/*
 * Tests the music item with a media-length reader that the fixture sets to return one fixed
 * length. It covers how SetFile measures and sizes the item, and how edge drags trim the clip
 * while keeping program times at any ruler unit. It also checks that karaoke styles come with .Vok
 * files and survive drops, which browser file names a drop takes, and the byte layout of the
 * item's record.
 */
#include "TaloBaseInterfaceMusic.h"

#include "ItemTestHost.h"
#include "Prompt.h"
#include "TestBytes.h"
#include "TestPictures.h"

#include <fstream>
#include <gtest/gtest.h>

using ZonFiles::TMemoryStream;

namespace {

// Music files of 1000 bytes that the media library "measures" at 60 s.
class MusicItem : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader's value is 10,000 times the item's MediaLength in ms: 600,000,000 gives
        // 60000, and every file measures the same.
        talo::SetMediaLengthReader([](const std::string&) { return int64_t{600'000'000}; });
        TaloPublic::OkFontFile = folder_ / "none.old";
        mp3_ = MakeFile("song.mp3");
        vok_ = MakeFile("lyric.Vok");
        MakeFile("lyric.mp3"); // the lyric's sound file
    }
    // Clearing the reader keeps later tests from seeing this length.
    void TearDown() override { talo::SetMediaLengthReader({}); }

    std::string MakeFile(const std::string& name) {
        const std::string path = folder_ / name;
        // The content is filler; lengths come from the reader set in SetUp.
        std::ofstream(path) << std::string(1000, 'x');
        return path;
    }

    // A 60 s clip trimmed to 10..50 s, laid at pixel 200 (20 s).
    void Trimmed(TTaloIMusic& item) {
        item.SetFile(mp3_);
        item.SetClipIn(10000);
        item.SetClipOut(50000);
        // A width of 400 px equals the 40 s between the in and out points at 10 px a second.
        item.SetWidth(400);
        item.SetLeft(200);
    }

    testpictures::TTempFolder folder_;
    std::string mp3_, vok_;
    TTestItemHost host_;
};

} // namespace

TEST_F(MusicItem, SetFileTakesTheWholeFile) {
    TTaloIMusic item(&host_);
    item.SetFile(mp3_);
    // 60000 ms at 10 px a second gives the 600 px box.
    EXPECT_EQ(item.MediaLength, 60000);
    EXPECT_EQ(item.ClipIn, 0);
    EXPECT_EQ(item.ClipOut, 60000);
    EXPECT_EQ(item.Length, 60000);
    EXPECT_EQ(item.BoxWidth, 600);
    EXPECT_EQ(item.NormalColor, TaloPublic::BackFaceColorMusic);
    EXPECT_EQ(item.Caption, "song.mp3（长度：1:00.0 剪切：0:00.0~~~1:00.0）");
    EXPECT_FALSE(item.OkType);
    // A file that does not exist is refused, and the item keeps its previous file.
    item.SetFile(folder_ / "missing.mp3");
    EXPECT_EQ(item.FileName, mp3_);
}

TEST_F(MusicItem, EdgeDragsTrimTheClipWithinTheFile) {
    // Each px is 100 ms. The left edge moved 50 px in shifts ClipIn 5 s to 15000, while 300 px out
    // would reach −20000 and stops at 0. The right edge moved 502 px out stops at 60000 and 50 px
    // in gives 45000. Far in, it stops at 10000 + 1500, the time of the 15 px minimum width.
    const struct {
        const char* name;
        int downX, toX;
        int clipIn, clipOut;
    } cases[] = {
        {"left edge out stops at the file's start", 2, -300, 0, 50000},
        {"left edge in", 2, 52, 15000, 50000},
        {"right edge out stops at the file's end", 398, 900, 10000, 60000},
        {"right edge in", 398, 348, 10000, 45000},
        // the out point never comes closer to the in point than the minimum width's time
        {"right edge far in", 398, -500, 10000, 11500},
    };
    for (const auto& c : cases) {
        TTaloIMusic item(&host_);
        Trimmed(item);
        item.BeginDrag(c.downX, 5);
        item.DragTo(c.toX, 5);
        EXPECT_EQ(item.ClipIn, c.clipIn) << c.name;
        EXPECT_EQ(item.ClipOut, c.clipOut) << c.name;
        EXPECT_GE(item.ClipOut - item.ClipIn, 1500) << c.name;
        EXPECT_GE(item.BoxWidth, 15) << c.name;
        EXPECT_NEAR(item.Length, item.ClipOut - item.ClipIn, 100) << c.name;
    }
}

// A trim moves the clip's start and its in point (or its end and its out point) by the same
// time at every ruler unit, off the ruler's grid as the start may be: every note keeps its time
// in the program, so the sound stays where it was against the pictures.
TEST_F(MusicItem, ATrimKeepsEveryNotesProgramTimeAtCoarseRulerUnits) {
    // Unit 4 maps 1 px to 1 s: 5 px in gives 15000 and 3 px out gives 7000. Unit 5 maps 1 px to 10
    // s: 2 px in gives 30000 and 1 px out reaches 0. At unit 5, 8 px in would pass the out point
    // and stops at 50000 − 1500 = 48500, and the right edge 1 px out gives 60000.
    const struct {
        const char* name;
        int unit, downX, toX;
        int clipIn, clipOut;
    } cases[] = {
        {"1 s: left edge 5 px in", 4, 2, 7, 15000, 50000},
        {"1 s: left edge 3 px out", 4, 2, -1, 7000, 50000},
        {"1 s: left edge out past the file's start", 4, 2, -30, 0, 50000},
        {"1 s: right edge 3 px in", 4, 39, 36, 10000, 47000},
        {"10 s: left edge 2 px in", 5, 1, 3, 30000, 50000},
        {"10 s: left edge 1 px out", 5, 1, 0, 0, 50000},
        // the in point stays the shortest item's time before the out point
        {"10 s: left edge far in", 5, 1, 9, 48500, 50000},
        {"10 s: right edge 1 px out", 5, 13, 14, 10000, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaloPublic::RulerUnit = static_cast<int16_t>(c.unit);
        TTaloIMusic item(&host_);
        item.SetFile(mp3_);
        item.SetClipIn(10000);
        item.SetClipOut(50000);
        // The box is as wide as the clip's time at this ruler unit.
        item.SetWidth(item.TimeWidth());
        item.SetStart(20300); // where packing left it, off the ruler's grid
        // This offset is 10300 here, and both edges must keep it.
        const int offset = item.StartTime - item.ClipIn; // the program time of the file's start
        item.BeginDrag(c.downX, 5);
        item.DragTo(c.toX, 5);
        EXPECT_EQ(item.ClipIn, c.clipIn);
        EXPECT_EQ(item.ClipOut, c.clipOut);
        EXPECT_EQ(item.StartTime - item.ClipIn, offset);
        EXPECT_EQ(item.EndTime - item.ClipOut, offset);
        EXPECT_EQ(item.Length, item.ClipOut - item.ClipIn);
    }
    // Restores the unit the host constructor set, so later tests run at 1.
    TaloPublic::RulerUnit = 1;
}

TEST_F(MusicItem, RepeatedRightDragsNeverInvertTheClip) {
    TTaloIMusic item(&host_);
    Trimmed(item);
    item.BeginDrag(398, 5);
    // Each step pulls the right edge further in. The out point holds at the 1500 ms minimum,
    // 11500, and never passes ClipIn.
    for (int x = 390; x > -400; x -= 10)
        item.DragTo(x, 5);
    EXPECT_EQ(item.ClipOut, 11500);
    EXPECT_GT(item.Length, 0);
    EXPECT_EQ(item.Caption, "song.mp3（长度：1:00.0 剪切：0:10.0~~~0:11.5）");
}

TEST_F(MusicItem, KaraokeFileGetsStylesAndMusicDropsKeepThem) {
    TTaloIMusic karaoke(&host_);
    karaoke.SetFile(vok_);
    ASSERT_TRUE(karaoke.OkType);
    EXPECT_EQ(karaoke.MediaLength, 60000);
    karaoke.OkType->Styles[0]->State = 4;
    // A browser drag source carries names as text, each followed by CR LF.
    const TItemDragSource mp3{TItemDragSource::dsBrowser, mp3_ + "\r\n", nullptr};
    EXPECT_TRUE(karaoke.DragOver(mp3, 1, 1));
    // Dropping plain music on a karaoke item swaps the file but keeps the styles, State 4
    // included.
    karaoke.DragDrop(mp3, 1, 1);
    EXPECT_EQ(karaoke.FileName, mp3_);
    ASSERT_TRUE(karaoke.OkType);
    EXPECT_EQ(karaoke.OkType->Styles[0]->State, 4);

    TTaloIMusic music(&host_);
    music.SetFile(mp3_);
    const TItemDragSource vok{TItemDragSource::dsBrowser, vok_ + "\r\n", nullptr};
    // A karaoke file is refused on a plain music item: DragOver says no and a drop changes
    // nothing.
    EXPECT_FALSE(music.DragOver(vok, 1, 1));
    music.DragDrop(vok, 1, 1);
    EXPECT_EQ(music.FileName, mp3_);
}

TEST_F(MusicItem, ABrowserDropTakesOnlyANameTheProjectFileCanHold) {
    // All four files exist before the loop starts. A refused name leaves the file as it was and
    // counts no edit. It also prompts once with UnstorableNamesText, CR LF and the name.
    const struct {
        const char* name;
        std::string file;
        bool taken;
    } cases[] = {
        {"neither UTF-8 nor GBK", MakeFile("\xFF\xFE.mp3"), false},
        {"GBK bytes", MakeFile("\xC0\xD6\xC7\xFA.mp3"), true}, // "乐曲"
        {"UTF-8", MakeFile("歌曲.mp3"), true},
        // read back, its GBK bytes would name the file above
        {"GBK bytes of another file's name", MakeFile("\xB8\xE8\xC7\xFA.mp3"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted prompts capture the prompt text instead of showing it.
        talo::TScriptedPrompts prompts;
        talo::TScopedPrompts scoped(prompts);
        TTaloIMusic item(&host_);
        item.SetFile(mp3_);
        const int edits = host_.Edited;
        item.DragDrop({TItemDragSource::dsBrowser, c.file + "\r\n", nullptr}, 1, 1);
        EXPECT_EQ(item.FileName, c.taken ? c.file : mp3_);
        EXPECT_EQ(host_.Edited, edits + (c.taken ? 1 : 0));
        EXPECT_EQ(prompts.Texts(),
                  c.taken ? std::vector<std::string>{}
                          : std::vector<std::string>{UnstorableNamesText + ("\r\n" + c.file)});
    }
}

TEST_F(MusicItem, RecordIsByteExactAndRoundTrips) {
    TTaloIMusic item(&host_);
    item.SetFile(vok_);
    item.SetClipIn(1000);
    item.LeftVolume = 127;
    item.RightVolume = 126;
    item.FadeIn = 3;
    item.FadeOut = 15;
    item.Channel = 1;
    TMemoryStream out;
    item.SaveToStream(out);

    // A bare base item with the same box, times, caption and file gives the bytes the music record
    // starts with.
    TTaloIBaseAnimate base(nullptr);
    base.BoxLeft = item.BoxLeft;
    base.BoxTop = item.BoxTop;
    base.BoxWidth = item.BoxWidth;
    base.BoxHeight = item.BoxHeight;
    base.StartTime = item.StartTime;
    base.EndTime = item.EndTime;
    base.Caption = item.Caption;
    base.FileName = item.FileName;
    TMemoryStream baseBytes, okBytes;
    base.SaveToStream(baseBytes);
    item.OkType->SaveToStream(okBytes);
    testbytes::TBytes b;
    // After the base record come ClipIn 1000, two fields of 60000, volumes 127 and 126, fades 3
    // and 15, and channel 1. A presence byte of 1 and the style record follow.
    b.Raw(baseBytes.Bytes()).I32(1000).I32(60000).I32(60000).I32(127).I32(126).I32(3).I32(15);
    b.I32(1).U8(1).Raw(okBytes.Bytes());
    EXPECT_EQ(out.Bytes(), b.Bytes());

    TTaloIMusic read(&host_);
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.ClipIn, 1000);
    EXPECT_EQ(read.Channel, 1);
    // Loading restores styles equal to the saved ones.
    EXPECT_EQ(read.OkType, item.OkType);
    EXPECT_EQ(read.Caption, item.Caption);
    EXPECT_EQ(read.NormalColor, TaloPublic::BackFaceColorMusic);
}

TEST_F(MusicItem, MissingStylesInTheRecordKeepTheItemsOwn) {
    TTaloIMusic plain(&host_);
    plain.SetFile(mp3_);
    TMemoryStream out;
    plain.SaveToStream(out);
    TTaloIMusic read(&host_);
    read.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    TMemoryStream in(out.Bytes());
    // A record saved without styles leaves the styles the reading item already had.
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_TRUE(read.OkType);
}

TEST_F(MusicItem, UnmeasurableFileGivesAMinimumItem) {
    // A negative length counts as unmeasurable: MediaLength and Length become 0, and the box takes
    // the 15 px minimum.
    talo::SetMediaLengthReader([](const std::string&) { return int64_t{-1}; });
    TTaloIMusic item(&host_);
    item.SetFile(mp3_);
    EXPECT_EQ(item.MediaLength, 0);
    EXPECT_EQ(item.Length, 0);
    EXPECT_EQ(item.BoxWidth, 15);
}
