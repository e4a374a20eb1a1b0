/*
 * Tests how folder listings choose, order and cap their entries. MaskTakes accepts an extension
 * when its upper-cased form occurs in the mask. ListFolder gathers matching files from disk, and
 * AddEntry places each entry into a TListing, which also carries the HasStripFiles and Overflow
 * flags.
 */
#include "TaloFileInfo.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace TaloBrowser;

// Writes one byte, so each touched file has size 1, as the listing test expects.
void Touch(const std::string& path) {
    std::ofstream(path) << "x";
}

TEST(TaloFileInfo, MaskTakesByUpperCaseSubstring) {
    const struct {
        const char* mask;
        const char* ext;
        bool taken;
    } cases[] = {
        {".MP3;.WAV;.MPA", ".MP", true},  // the start of ".MP3" occurs in the mask
        {".MP3;.WAV;.MPA", ".mp3", true}, // letter case of the file does not matter
        {".BMP;.JPG", ".JPEG", false},    // a longer extension does not occur
        {".BMP;.JPG", ".Jpg", true},      {".BMP;.JPG", "", false}, // no extension never matches
        {".BMP;.JPG", ".", false},                                  // nor a bare dot
        {".EXC", ".exc", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskTakes(c.mask, c.ext), c.taken) << c.mask << " " << c.ext;
}

TEST(TaloFileInfo, FolderListing) {
    testpictures::TTempFolder folder;
    // Only names whose upper-cased extension occurs in the mask are kept. This drops c.jpeg, noext
    // and d.txt.
    for (const char* name : {"b.JPG", "A.bmp", ".hidden.bmp", "c.jpeg", "noext", "d.txt", "C.Bmp"})
        Touch(folder / name);
    std::filesystem::create_directories(folder / "sub.bmp"); // folders are not entries
    const TListing sorted = ListFolder(folder / "", ".BMP;.JPG", true);
    std::vector<std::string> names;
    for (const auto& e : sorted.Entries)
        names.push_back(e.Name);
    // The order ignores letter case (A, b, C), and the leading dot puts ".hidden.bmp" first.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.bmp", "A.bmp", "b.JPG", "C.Bmp"}));
    EXPECT_EQ(sorted.Entries[1].Extension, ".bmp");
    EXPECT_EQ(sorted.Entries[1].Size, 1);
    EXPECT_NE(sorted.Entries[1].Time, 0);
    EXPECT_FALSE(sorted.HasStripFiles);
    // A folder that does not exist gives an empty listing rather than a failure.
    EXPECT_TRUE(ListFolder(folder / "missing", ".BMP", true).Entries.empty());
}

TEST(TaloFileInfo, SortedInsertKeepsEqualNamesInArrivalOrder) {
    TListing listing;
    for (const char* name : {"b.exc", "a.exc", "B.exc", "c.exc"})
        AddEntry(listing, {name, ".exc"}, ".EXC", true);
    std::vector<std::string> names;
    for (const auto& e : listing.Entries)
        names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.exc", "b.exc", "B.exc", "c.exc"}));
    EXPECT_TRUE(listing.HasStripFiles);
}

TEST(TaloFileInfo, AtMost1024Entries) {
    testpictures::TTempFolder folder;
    for (int i = 0; i < MaxEntries + 1; ++i)
        Touch(folder / ("f" + std::to_string(i) + ".bmp"));
    // The one file past MaxEntries is left out, and Overflow is set.
    const TListing listing = ListFolder(folder / "", ".BMP", false);
    EXPECT_EQ(listing.Entries.size(), size_t(MaxEntries));
    EXPECT_TRUE(listing.Overflow);
    EXPECT_EQ(TooManyFilesText(), "最多只能浏览1024个文件\n\r请将文件分开目录保存");
}

} // namespace
