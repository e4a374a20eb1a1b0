/*
 * Checks the decoration item's stream record: the base fields, then each of three sub-records
 * behind a presence byte. It also checks that a failed load leaves the item's records as they
 * were, and that dragging stays within the vertical bounds.
 */
#include "TaloBaseInterfaceAnimate.h"

#include "ItemTestHost.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

using ZonFiles::TMemoryStream;

TEST(DecorationItem, RecordHasThreePresenceBytesAndRoundTrips) {
    TTestItemHost host;
    TTaloIAnimate item(&host);
    // A new item starts with all three sub-records present.
    ASSERT_TRUE(item.AnimatePar && item.PoemData && item.FlyBmpData);
    item.SetFile("/presets/雪花.Ani");
    EXPECT_EQ(item.Caption, "雪花");
    EXPECT_EQ(item.NormalColor, TaloPublic::BackFaceColorAnimate);
    item.AnimatePar->DecorationType = 16;
    // Dropping PoemData makes its presence byte 0 and writes no poem bytes.
    item.PoemData.reset();
    item.FlyBmpData->HoldTime = 77;
    TMemoryStream out;
    item.SaveToStream(out);

    TMemoryStream base, par, fly;
    item.TTaloIBaseAnimate::SaveToStream(base);
    item.AnimatePar->SaveToStream(par);
    item.FlyBmpData->SaveToStream(fly);
    testbytes::TBytes b;
    // Expected layout: the base record, then 1 and the parameter record, 0 for the absent poem,
    // and 1 with the fly-bitmap record.
    b.Raw(base.Bytes()).U8(1).Raw(par.Bytes()).U8(0).U8(1).Raw(fly.Bytes());
    EXPECT_EQ(out.Bytes(), b.Bytes());

    TTaloIAnimate read(&host);
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.AnimatePar->DecorationType, 16);
    EXPECT_FALSE(read.PoemData); // saved without a poem record: absent after loading
    EXPECT_EQ(read.FlyBmpData->HoldTime, 77);
    EXPECT_EQ(read.Caption, "雪花");
}

TEST(DecorationItem, TruncatedRecordLeavesAllThreeRecords) {
    TTaloIAnimate item(nullptr);
    TMemoryStream out;
    item.SaveToStream(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // Cutting two bytes off the end leaves the last record incomplete.
    bytes.resize(bytes.size() - 2);
    TTaloIAnimate read(nullptr);
    read.PoemData->PoemText = "kept";
    TMemoryStream in(bytes);
    EXPECT_FALSE(read.LoadFromStream(in));
    ASSERT_TRUE(read.PoemData);
    EXPECT_EQ(read.PoemData->PoemText, "kept");
}

TEST(DecorationItem, MovesBothWaysWithinItsVerticalBounds) {
    TTestItemHost host;
    TTaloIAnimate item(&host);
    item.CanMoveY = 1;
    item.SetLength(5000);
    item.BoxHeight = 18;
    // Bounds 23..100 with an 18-tall box: BoxTop clamps to 23 at once and can reach at most 100 −
    // 18 = 82.
    item.SetVerticalBounds(23, 100);
    EXPECT_EQ(item.BoxTop, 23);
    item.BeginDrag(20, 5);
    // A move of 10 px right and 195 px down: the left follows and the top stops at 82, while a
    // drag far up stops at 23.
    item.DragTo(30, 200);
    EXPECT_EQ(item.BoxLeft, 10);
    EXPECT_EQ(item.BoxTop, 82);
    item.DragTo(30, -200);
    EXPECT_EQ(item.BoxTop, 23);
}
