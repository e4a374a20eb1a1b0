#include "TaloBaseInterface.h"

#include "ItemTestHost.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TestApp.h"
#include "TestBytes.h"
#include "TextCodec.h"
#include "ZonGraphic.h"

#include <gtest/gtest.h>

using testbytes::TBytes;
using ZonFiles::TMemoryStream;

namespace {

// An item of `width` px at `left` px, its times following at 10 px a second.
void Place(TTaloIBaseAnimate& item, int left, int width) {
    item.SetLength(TaloPublic::UnitsToMs(width));
    item.SetLeft(left);
}

} // namespace

// The ruler unit is a view: a start and a length given as times stay those times at every unit
// and the box follows them, drawn at least 15 px wide. Only the mouse (SetLeft, SetWidth) takes
// the time of a pixel.
TEST(TaloItemPlace, TimesStayAsGivenAtEveryRulerUnit) {
    TTestItemHost host;
    const struct {
        int unit, left, width;
    } cases[] = {{1, 100, 123}, {2, 201, 247}, {4, 10, 15}, {5, 1, 15}};
    for (const auto& c : cases) {
        TaloPublic::RulerUnit = static_cast<int16_t>(c.unit);
        TTaloIBaseAnimate item(&host);
        item.SetLeft(50);
        item.SetStart(10040);
        item.SetLength(12345);
        EXPECT_EQ(item.StartTime, 10040) << c.unit;
        EXPECT_EQ(item.Length, 12345) << c.unit;
        EXPECT_EQ(item.EndTime, 22385) << c.unit;
        EXPECT_EQ(item.BoxLeft, c.left) << c.unit;
        EXPECT_EQ(item.BoxWidth, c.width) << c.unit;
        item.SetLeft(c.left + 1); // the mouse moved the item by a pixel
        EXPECT_EQ(item.StartTime, TaloPublic::UnitsToMs(c.left + 1)) << c.unit;
    }
    TaloPublic::RulerUnit = 1;
}

// The shortest item is a time, 1.5 s, at every unit; its box is at least 15 px.
TEST(TaloItemPlace, TheShortestItemIsATimeAtEveryRulerUnit) {
    TTestItemHost host;
    TaloPublic::AviFrameRate = 25; // unit 3, "1帧": a frame a pixel
    for (int unit : {1, 2, 3, 4, 5}) {
        TaloPublic::RulerUnit = static_cast<int16_t>(unit);
        TTaloIBaseAnimate item(&host);
        item.SetLength(5000);
        item.SetLength(0);
        EXPECT_EQ(item.Length, 1500) << unit;
        EXPECT_EQ(item.BoxWidth, std::max(15, TaloPublic::MsToUnits(1500))) << unit;
        item.SetLength(10000);
        EXPECT_EQ(item.Length, 10000) << unit;
        item.SetWidth(0);
        EXPECT_EQ(item.Length, 1500) << unit;
    }
    TaloPublic::RulerUnit = 1;
}

TEST(TaloItemPlace, LengthAndWidthKeepTheMinimumWidth) {
    TTestItemHost host;
    TTaloIBaseAnimate item(&host);
    item.SetLength(5000);
    item.SetLength(0);
    EXPECT_EQ(item.Length, 1500);
    EXPECT_EQ(item.BoxWidth, 15);
    item.SetWidth(40);
    item.SetWidth(3);
    EXPECT_EQ(item.BoxWidth, 15);
    EXPECT_EQ(item.Length, 1500);
    item.SetLength(12345); // the exact length stays
    EXPECT_EQ(item.Length, 12345);
    EXPECT_EQ(item.BoxWidth, 123);
    EXPECT_EQ(item.EndTime, item.StartTime + 12345);
}

// At "10秒" a 10 s item is a pixel of time in a 15 px box: its right edge dragged a pixel
// further makes it 20 s, not the time of the box.
TEST(TaloItemPlace, AnEdgeDragMovesTheItemsTimeNotItsBox) {
    TTestItemHost host;
    TaloPublic::RulerUnit = 5;
    TTaloIBaseAnimate item(&host);
    item.SetLength(10000);
    ASSERT_EQ(item.BoxWidth, 15);
    item.BeginDrag(14, 5);
    ASSERT_EQ(item.DragZone, zoneRight);
    item.DragTo(15, 5);
    EXPECT_EQ(item.Length, 20000);
    item.DragTo(13, 5); // two pixels back: the shortest item
    EXPECT_EQ(item.Length, 1500);
    EXPECT_EQ(item.BoxWidth, 15);
    TaloPublic::RulerUnit = 1;
}

// A move changes an item's start by the time the mouse moved, at every ruler unit: a start off
// the ruler's grid (where packing or a trim left it) stays as far off it. Pushed against the
// surface's left edge, the item starts at 0.
TEST(TaloItemPlace, AMoveChangesTheStartByTheMousesTime) {
    TTestItemHost host;
    const struct {
        int unit, start, fromX, toX, expected;
    } cases[] = {
        {1, 20340, 50, 70, 22340}, // 20 px at 10 px a second
        {4, 20300, 20, 25, 25300}, // "1秒": 5 px
        {5, 20300, 7, 8, 30300},   // "10秒": 1 px
        {5, 20300, 7, 5, 300},     // 2 px back
        {4, 2300, 20, 10, 0},      // against the left edge
    };
    for (const auto& c : cases) {
        TaloPublic::RulerUnit = static_cast<int16_t>(c.unit);
        TTaloIBaseAnimate item(&host);
        item.SetLength(40000);
        item.SetStart(c.start);
        item.BeginDrag(c.fromX, 5);
        ASSERT_EQ(item.DragZone, zoneBody) << c.unit;
        item.DragTo(c.toX, 5);
        EXPECT_EQ(item.StartTime, c.expected) << c.unit << ": " << c.start;
        EXPECT_EQ(item.EndTime, c.expected + 40000) << c.unit << ": " << c.start;
        EXPECT_EQ(item.BoxLeft, TaloPublic::MsToUnits(c.expected)) << c.unit << ": " << c.start;
    }
    TaloPublic::RulerUnit = 1;
}

TEST(TaloItemPlace, HitZones) {
    TTaloIBaseAnimate item(nullptr);
    item.BoxWidth = 100;
    item.BoxHeight = 40;
    item.TopHandle = 5;
    item.BottomHandle = 5;
    const struct {
        int x, y, zone;
    } cases[] = {
        {100, 10, zoneRight}, {101, 10, zoneNone}, {-1, 10, zoneNone}, {50, 41, zoneNone},
        {94, 10, zoneRight},  {93, 10, zoneBody},  {6, 10, zoneLeft},  {7, 10, zoneBody},
        {50, 36, zoneBottom}, {50, 4, zoneTop},    {50, 20, zoneBody}, {100, 40, zoneRight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item.HitTest(c.x, c.y), c.zone) << c.x << "," << c.y;
    item.ClearHandles(); // a packed track-1 item: the left edge is body
    EXPECT_EQ(item.HitTest(2, 20), zoneBody);
    EXPECT_EQ(item.HitTest(100, 20), zoneBody);
}

TEST(TaloItemPlace, ColourSequenceOfNewItems) {
    TTaloIBaseAnimate::RestartColorSequence();
    const uint32_t expected[] = {
        255u | 143u << 8 | 128u << 16,
        136u | 212u << 8 | 163u << 16,
        17u | 25u << 8 | 198u << 16,
        154u | 94u << 8 | 233u << 16,
    };
    for (uint32_t colour : expected) {
        TTaloIBaseAnimate item(nullptr);
        EXPECT_EQ(item.NormalColor, colour);
    }
    TTaloIBaseAnimate::RestartColorSequence();
    EXPECT_EQ(TTaloIBaseAnimate(nullptr).NormalColor, expected[0]);
}

TEST(TaloItemDrag, EdgeAndBodyDragsPerZone) {
    TTestItemHost host;
    host.Width = 1000;
    const struct {
        const char* name;
        int downX, toX, left, width, downXAfter;
    } cases[] = {
        {"body right", 50, 80, 130, 100, 50},
        {"body held at the surface end", 50, 2000, 900, 100, 50},
        {"body held at 0", 50, -500, 0, 100, 50},
        {"left edge in", 2, 40, 138, 62, 2},
        {"left edge held at the minimum width", 2, 200, 185, 15, 2},
        {"left edge held at 0", 2, -500, 0, 200, 2},
        {"right edge out, reference follows", 98, 130, 100, 132, 130},
        {"right edge held at the surface", 98, 5000, 100, 900, 5000},
        {"right edge held at the minimum width", 98, -100, 100, 15, -100},
    };
    for (const auto& c : cases) {
        TTaloIBaseAnimate item(&host);
        Place(item, 100, 100);
        item.BeginDrag(c.downX, 10);
        item.DragTo(c.toX, 10);
        EXPECT_EQ(item.BoxLeft, c.left) << c.name;
        EXPECT_EQ(item.BoxWidth, c.width) << c.name;
        EXPECT_EQ(item.DownX, c.downXAfter) << c.name;
        EXPECT_EQ(item.StartTime, item.BoxLeft * 100) << c.name;
    }
}

TEST(TaloItemDrag, MouseUpAfterAMoveEndsTheEdit) {
    TTestItemHost host;
    TTaloIBaseAnimate item(&host);
    Place(item, 100, 100);
    item.MouseDown(TItemButton::Left, MouseAt(50, 5));
    EXPECT_EQ(host.Selected, &item);
    EXPECT_TRUE(item.Dragging);
    item.MouseMove(MouseAt(60, 5, true));
    item.MouseUp({});
    EXPECT_EQ(host.Edited, 1);
    EXPECT_FALSE(item.Dragging);
    item.MouseDown(TItemButton::Right, {});
    EXPECT_EQ(host.Dialogs, 1);
    EXPECT_FALSE(item.Dragging);
    EXPECT_EQ(item.MouseMove(MouseAt(5, 0, true, true)), TItemMoveResult::StartDragDrop);
}

TEST(TaloItemDrag, WithoutTimelineNothingMoves) {
    TTaloIBaseAnimate item(nullptr);
    item.BoxWidth = 100;
    item.BeginDrag(50, 5);
    EXPECT_FALSE(item.DragTo(80, 5));
    EXPECT_EQ(item.BoxLeft, 0);
}

TEST(TaloItemDrop, ReplaceRules) {
    using namespace talo;
    const struct {
        TMediaKind item;
        std::vector<TMediaKind> accepted;
    } cases[] = {
        {mkPicture, {mkPicture, mkFrame, mkMask, mkVideo, mkExchange}},
        {mkVideo, {mkPicture, mkFrame, mkMask, mkVideo, mkExchange}},
        {mkAudio, {mkAudio}},
        {mkKaraoke, {mkAudio, mkKaraoke}},
        {mkExchange, {mkExchange}},
        {mkAnimate, {}},
        {mkNone, {}},
    };
    const TMediaKind all[] = {mkNone,  mkPicture, mkFrame,    mkMask,   mkVideo,
                              mkAudio, mkKaraoke, mkExchange, mkAnimate};
    for (const auto& c : cases)
        for (TMediaKind dropped : all) {
            const bool expected =
                std::find(c.accepted.begin(), c.accepted.end(), dropped) != c.accepted.end();
            EXPECT_EQ(CanReplace(c.item, dropped), expected) << c.item << " <- " << dropped;
        }
}

TEST(TaloItemDrop, ItemsOfOneClassSwapTheirStarts) {
    TTestItemHost host;
    TTaloIMusic a(&host), b(&host);
    TTaloIPhoto photo(&host);
    Place(a, 100, 50);
    Place(b, 300, 50);
    const TItemDragSource fromB{TItemDragSource::dsItem, "", &b};
    EXPECT_TRUE(a.DragOver(fromB, 1, 1));
    EXPECT_FALSE(photo.DragOver(fromB, 1, 1));
    a.DragDrop(fromB, 1, 1);
    EXPECT_EQ(a.StartTime, 30000);
    EXPECT_EQ(b.StartTime, 10000);
    EXPECT_EQ(host.Selected, &a);
    EXPECT_EQ(host.Edited, 1);
    // the item dragged over itself moves and refuses the drop
    a.BeginDrag(10, 5);
    EXPECT_FALSE(a.DragOver({TItemDragSource::dsItem, "", &a}, 20, 5));
    EXPECT_EQ(a.BoxLeft, 310);
}

TEST(TaloItemRecord, BaseRecordIsByteExactAndRoundTrips) {
    TTestItemHost host;
    TTaloIBaseAnimate item(&host);
    Place(item, 30, 40);
    item.BoxTop = 7;
    item.BoxHeight = 17;
    item.CanMoveY = 1;
    item.Caption = "cap";
    item.FileName = "/nowhere/a.mp3";
    TMemoryStream out;
    item.SaveToStream(out);
    TBytes b;
    b.I32(30).I32(7).I32(40).I32(17).I32(3000).I32(7000).I32(7).I32(7).I32(0).I32(0);
    b.U8(1).U8(1).Str("cap").Str("/nowhere/a.mp3");
    EXPECT_EQ(out.Bytes(), b.Bytes());

    TaloPublic::RulerUnit = 2; // read back at 20 px a second
    TTaloIBaseAnimate read(&host);
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.StartTime, 3000);
    EXPECT_EQ(read.Length, 4000);
    EXPECT_EQ(read.BoxLeft, 60);
    EXPECT_EQ(read.BoxWidth, 80);
    EXPECT_EQ(read.FileName, "/nowhere/a.mp3"); // still missing: the stored path stays
    TaloPublic::RulerUnit = 1;
}

// A record read at a coarse ruler unit keeps its times off that unit's grid, and writes them
// back as they were.
TEST(TaloItemRecord, TimesOffTheRulersGridLoadAsTheyAre) {
    TTestItemHost host;
    TTaloIBaseAnimate item(&host);
    item.SetStart(88560);
    item.SetLength(12345);
    TMemoryStream out;
    item.SaveToStream(out);
    for (int unit : {1, 4, 5}) {
        TaloPublic::RulerUnit = static_cast<int16_t>(unit);
        TTaloIBaseAnimate read(&host);
        TMemoryStream in(out.Bytes());
        ASSERT_TRUE(read.LoadFromStream(in));
        EXPECT_EQ(read.StartTime, 88560) << unit;
        EXPECT_EQ(read.EndTime, 100905) << unit;
        EXPECT_EQ(read.Length, 12345) << unit;
        EXPECT_EQ(read.BoxLeft, TaloPublic::MsToUnits(88560)) << unit;
        EXPECT_GE(read.BoxWidth, 15) << unit;
    }
    TaloPublic::RulerUnit = 1;
}

TEST(TaloItemRecord, TruncatedRecordLeavesTheItem) {
    TTaloIBaseAnimate item(nullptr);
    item.FileName = "x";
    TMemoryStream out;
    item.SaveToStream(out);
    std::vector<uint8_t> bytes = out.Bytes();
    bytes.pop_back();
    TTaloIBaseAnimate read(nullptr);
    read.Caption = "kept";
    TMemoryStream in(bytes);
    EXPECT_FALSE(read.LoadFromStream(in));
    EXPECT_EQ(read.Caption, "kept");
    EXPECT_EQ(read.FileName, "");
}

TEST(TaloItemRecord, StoredTimesAndHeightsAreHeldToWhatTheTimelineShows) {
    testapp::EnsureApp();
    TTestItemHost host;
    const struct {
        const char* what;
        int32_t start, end, height;
        int32_t wantStart, wantLength, wantHeight;
    } cases[] = {
        {"ends at the last millisecond", 0, INT32_MAX, 17, 0, MaxProgramMs, 17},
        {"end before start overflows", INT32_MAX, INT32_MIN, 17, MaxProgramMs, 0, 17},
        {"negative start", -5000, 1000, 17, 0, 1000, 17},
        {"huge height", 1000, 3000, 2000000000, 1000, 2000, MaxItemHeight},
        {"ordinary", 1000, 3000, 17, 1000, 2000, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBytes b;
        b.I32(0).I32(0).I32(0).I32(c.height).I32(c.start).I32(c.end).I32(7).I32(7).I32(0).I32(0);
        b.U8(1).U8(0).Str("cap").Str("");
        TMemoryStream in(b.Bytes());
        TTaloIBaseAnimate item(&host);
        ASSERT_TRUE(item.LoadFromStream(in));
        EXPECT_EQ(item.StartTime, c.wantStart);
        EXPECT_EQ(item.Length, c.wantLength);
        EXPECT_EQ(item.BoxHeight, c.wantHeight);
        item.Show(); // a bitmap of the held box, quickly
        if (c.wantLength > 0) {
            EXPECT_EQ(item.Bitmap.Height(), c.wantHeight);
        }
    }
}

TEST(TaloItemRecord, ABoxTooLargeForAPictureIsDrawnAsNothing) {
    testapp::EnsureApp();
    TTestItemHost host;
    TTaloIBaseAnimate item(&host);
    Place(item, 0, 60);
    item.BoxWidth = 1000000;
    item.BoxHeight = MaxItemHeight;
    item.Show();
    EXPECT_TRUE(item.Bitmap.Empty());
}

TEST(TaloItemPaint, RidgesCornersAndHighlight) {
    testapp::EnsureApp();
    TTestItemHost host;
    TaloPublic::FormColor = 0x102030;
    TaloPublic::HeighLightColor = 0x00FFFF;
    TTaloIBaseAnimate item(&host);
    item.SetColor(0x808080);
    item.NormalColor = 0x808080;
    Place(item, 0, 60);
    item.BoxHeight = 20;
    item.Show();
    ASSERT_EQ(item.Bitmap.Width(), 60);
    EXPECT_EQ(item.Bitmap.Pixel(0, 10), 0xC0C0C0u);  // light ridge
    EXPECT_EQ(item.Bitmap.Pixel(1, 10), 0x404040u);  // dark ridge
    EXPECT_EQ(item.Bitmap.Pixel(59, 10), 0xC0C0C0u); // light at the right end
    EXPECT_EQ(item.Bitmap.Pixel(30, 10), 0x808080u);
    EXPECT_EQ(item.Bitmap.Pixel(0, 0), 0x102030u); // corner in the window colour
    EXPECT_EQ(item.Bitmap.Pixel(4, 0), 0x102030u);
    item.Highlight();
    EXPECT_EQ(item.Bitmap.Pixel(30, 10), 0x00FFFFu);
    EXPECT_EQ(item.Bitmap.Pixel(4, 0), ZonGraphic::SubColor(0x00FFFF, 0x404040)); // c = 2
    item.Unhighlight();
    EXPECT_EQ(item.Bitmap.Pixel(30, 10), 0x808080u);
}

// A file whose name on disk is raw GBK bytes shows its name decoded on the timeline; the item
// keeps the bytes that open it, and the project file keeps the name as it is on disk.
TEST(TaloItemRecord, ARawGbkNameIsShownDecodedAndKeptAsItIs) {
    TTestItemHost host;
    TTaloIBaseAnimate item(&host);
    const std::string onDisk = "/photos/\xB8\xE8\xC7\xFA.jpg"; // "歌曲.jpg" in GBK
    item.SetFile(onDisk);
    EXPECT_EQ(item.Caption, "歌曲.jpg");
    EXPECT_EQ(item.FileName, onDisk);

    TMemoryStream out;
    item.SaveToStream(out);
    TTaloIBaseAnimate read(&host);
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.Caption, "歌曲.jpg");
    EXPECT_EQ(talo::TextToFileBytes(read.FileName), onDisk);
}
