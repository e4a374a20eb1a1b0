/*
 * Tests the selection model that a file browser drives through callbacks, plus the scroll and
 * name-colour arithmetic beside it. A fake browser supplies the entry count, paths, column count
 * and mode, and records each entry's last drawn state, so each test can check both the selection
 * strings and what was redrawn. In list mode the anchor and current entry bound a contiguous index
 * range. In thumbnail mode they bound a rectangle of grid cells.
 */
#include "TaloBrowserSelection.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace TaloBrowser;

// The lambdas capture this, so the fake must not be copied or moved once it is constructed.
struct TFakeBrowser {
    int count = 12, columns = 4;
    bool thumbnails = false;
    // Holds only the last state drawn for each index, so a test can see whether an entry was
    // redrawn back to normal.
    std::map<int, TEntryState> drawn;
    TTaloBrowserSelection selection;
    TFakeBrowser() {
        selection.Count = [this] { return count; };
        selection.PathOf = [](int i) { return "/f/" + std::to_string(i) + ".bmp"; };
        selection.Columns = [this] { return columns; };
        selection.Thumbnails = [this] { return thumbnails; };
        selection.Draw = [this](int i, TEntryState s) { drawn[i] = s; };
    }
};

TEST(TaloBrowserSelection, ListRangeIsAnIndexRange) {
    TFakeBrowser b;
    b.selection.SetAnchor(6);
    b.selection.ExtendTo(3);
    EXPECT_EQ(b.selection.Tags, "[3][4][5][6]");
    EXPECT_EQ(b.selection.Paths, "/f/3.bmp\r\n/f/4.bmp\r\n/f/5.bmp\r\n/f/6.bmp\r\n");
    EXPECT_EQ(b.drawn[6], esSelected);
    b.selection.ExtendTo(99); // held to the last entry
    // With 12 entries the range end is clamped to index 11. The new range 6..11 replaces 3..6, so
    // entry 3 is redrawn as normal.
    EXPECT_EQ(b.selection.Current, 11);
    EXPECT_EQ(b.selection.Tags, "[6][7][8][9][10][11]");
    EXPECT_EQ(b.drawn[3], esNormal);
}

TEST(TaloBrowserSelection, ThumbnailRangeIsABlockOfCells) {
    TFakeBrowser b;
    b.thumbnails = true;
    // 4 columns: entry 1 is (column 1, row 0), entry 10 is (column 2, row 2).
    b.selection.SetAnchor(1);
    b.selection.ExtendTo(10);
    // Columns 1..2 over rows 0..2 give indices 1 and 2 in row 0, 5 and 6 in row 1, and 9 and 10 in
    // row 2.
    EXPECT_EQ(b.selection.Tags, "[1][2][5][6][9][10]");
    EXPECT_EQ(b.selection.BoxLeft, 1);
    EXPECT_EQ(b.selection.BoxRight, 2);
    EXPECT_EQ(b.selection.BoxTop, 0);
    EXPECT_EQ(b.selection.BoxBottom, 2);
}

TEST(TaloBrowserSelection, ToggleRemovesOnePathLine) {
    TFakeBrowser b;
    // "/f/1.bmp\r\n" is a suffix of "/f/11.bmp\r\n", so a removal has to match a whole line.
    b.selection.PathOf = [](int i) { return i == 1 ? std::string("/f/1.bmp") : "/f/11.bmp"; };
    b.selection.Select(11);
    b.selection.Select(1);
    b.selection.Toggle(1);
    EXPECT_EQ(b.selection.Paths, "/f/11.bmp\r\n"); // not the tail of "/f/11.bmp"
    EXPECT_EQ(b.selection.Tags, "[11]");
    EXPECT_EQ(b.drawn[1], esNormal);
    // Toggling entry 1 back on appends its path at the end, after the path of entry 11.
    b.selection.Toggle(1);
    EXPECT_EQ(b.selection.Paths, "/f/11.bmp\r\n/f/1.bmp\r\n");
    EXPECT_EQ(b.selection.LastClicked, 1);
    b.selection.Clear();
    EXPECT_EQ(b.selection.Paths, "");
    EXPECT_EQ(b.drawn[11], esNormal);
}

TEST(TaloBrowserSelection, InvalidAndRepeatedSelections) {
    TFakeBrowser b;
    // Index 12 equals the count and -1 is negative, so both are ignored. The repeated 2 adds no
    // second tag.
    b.selection.Select(12);
    b.selection.Select(-1);
    b.selection.Select(2);
    b.selection.Select(2);
    EXPECT_EQ(b.selection.Tags, "[2]");
    // SetAnchor drops the earlier selection and keeps only the anchor.
    b.selection.SetAnchor(5);
    b.selection.SetAnchor(5); // the same anchor changes nothing
    EXPECT_EQ(b.selection.Tags, "[5]");
}

TEST(TaloBrowserSelection, ScrollArithmetic) {
    // Panel 100, thumb 42, content 400: offsets 0..300 map to thumb tops 0..58.
    EXPECT_EQ(ClampOffset(-5, 100, 400), 0);
    EXPECT_EQ(ClampOffset(500, 100, 400), 300);
    // Content shorter than the panel leaves nothing to scroll, so any offset clamps to 0.
    EXPECT_EQ(ClampOffset(50, 100, 80), 0);
    EXPECT_EQ(ThumbTopOf(300, 100, 42, 400), 58);
    EXPECT_EQ(ThumbTopOf(100, 100, 42, 400), 19); // 100 × 58 div 300
    // ImageTopOf inverts the thumb mapping and negates it, giving how far the image is shifted up.
    EXPECT_EQ(ImageTopOf(58, 100, 42, 400), -300);
    EXPECT_EQ(ImageTopOf(19, 100, 42, 400), -98); // 19 × 300 div 58
    EXPECT_EQ(ImageTopOf(10, 100, 42, 90), 0);    // nothing scrolls
}

TEST(TaloBrowserSelection, NameColourByState) {
    const std::string mask = ".BMP;.JPG"; // length 9
    EXPECT_EQ(NameColor(esHot, ".bmp", mask, 0x111111, 0x222222), 0x111111u);
    EXPECT_EQ(NameColor(esSelected, ".bmp", mask, 0x111111, 0x222222), 0x222222u);
    // A normal name gets 0xFF0000 plus (p - 1) × 255 / mask length, where p is the 1-based
    // position of the extension in the mask.
    EXPECT_EQ(NameColor(esNormal, ".bmp", mask, 0, 0), 0xFF0000u);               // p = 1
    EXPECT_EQ(NameColor(esNormal, ".jpg", mask, 0, 0), 0xFF0000u + 5 * 255 / 9); // p = 6
    EXPECT_EQ(NameColor(esNormal, ".gif", mask, 0, 0), 0xFF0000u + 8 * 255 / 9); // p = length
}

} // namespace
