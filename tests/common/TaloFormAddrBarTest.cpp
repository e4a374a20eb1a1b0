/*
 * Tests of the address-bar form, one fresh form per test, through its public widgets and slots.
 * The cases cover filter text split into description and extension boxes, extension choice that
 * ignores letter case, album mode listing sibling folders, folder mode with a clickable directory
 * tree, the OK and Cancel flag, and layout after a resize. The fixture builds a temporary tree
 * with three album folders, one of which holds a deeper folder.
 */
#include "TaloFormAddrBar.h"

#include "TempFolder.h"
#include "TestApp.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One filter text with the items expected in each combo box; entry i of descriptions pairs with
// entry i of extensions.
struct TFilterCase {
    const char* text;
    std::vector<std::string> descriptions, extensions;
};

// Collects the item texts in order, so a whole combo box can be compared with one vector.
std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

class TaloFormAddrBarTest : public ::testing::Test, public testapp::TWithApp {
protected:
    void SetUp() override {
        // create_directories also makes each missing parent, so 旅行 exists as a sibling even though
        // only 旅行/海边 is named.
        for (const char* sub : {"albums/婚礼", "albums/生日", "albums/旅行/海边"})
            fs::create_directories(root_ / sub);
    }
    // Declared before root_ because members start in declaration order, and root_ reads the
    // folder's path.
    testsupport::TTempFolder temp_{"addrbar"};
    const fs::path root_ = temp_.Path();
};

TEST_F(TaloFormAddrBarTest, FilterLines) {
    const TFilterCase cases[] = {
        {"所有图象|.bmp;.jpg\r\n*.bmp图象文件|.bmp",
         {"所有图象", "*.bmp图象文件"},
         {".bmp;.jpg", ".bmp"}},
        {"no bar at all", {"no bar at all"}, {""}},
        {"a|.x\r\n", {"a"}, {".x"}}, // a trailing line break adds nothing
        {"", {}, {}},
    };
    // A new form for each case, so items from an earlier SetFilter cannot remain in the boxes.
    for (const auto& c : cases) {
        TFormAddrBar bar;
        bar.SetFilter(c.text);
        EXPECT_EQ(Items(bar.ComboBoxFilter), c.descriptions) << c.text;
        EXPECT_EQ(Items(bar.ComboBoxExt), c.extensions) << c.text;
    }
}

TEST_F(TaloFormAddrBarTest, ExtensionsChosenIgnoringCase) {
    TFormAddrBar bar;
    EXPECT_EQ(bar.GetExtensions(), ""); // no filter lines: callers keep their mask
    bar.SetFilter("所有图象|.bmp;.jpg;.gif\r\n*.bmp|.bmp\r\n*.jpg|.bmp;.jpg");
    EXPECT_EQ(bar.GetExtensions(), ".bmp;.jpg;.gif");
    // The match ignores letter case and picks the line whose whole extension list matches, here
    // the third line ".bmp;.jpg" rather than the second line ".bmp".
    bar.SelectExtensions(".BMP;.JPG");
    EXPECT_EQ(bar.GetExtensions(), ".bmp;.jpg");
    bar.SelectExtensions(".png"); // unknown: the choice stays
    EXPECT_EQ(bar.GetExtensions(), ".bmp;.jpg");
}

TEST_F(TaloFormAddrBarTest, AlbumModeGivesTheChosenSibling) {
    TFormAddrBar bar;
    bar.SetAlbumMode(true);
    bar.SetPath((root_ / "albums/婚礼").string());
    std::vector<std::string> listed;
    for (int i = 0; i < bar.FileListBox1->count(); ++i)
        listed.push_back(bar.FileListBox1->item(i)->text().toStdString());
    // Only the folders beside 婚礼 are listed, each in brackets; 旅行's own sub-folder 海边 does not
    // appear.
    EXPECT_EQ(listed, (std::vector<std::string>{"[婚礼]", "[旅行]", "[生日]"}));
    EXPECT_EQ(bar.GetFolder(), (root_ / "albums/婚礼").string()); // the given folder is chosen
    // Row 2 is "[生日]", so GetFolder gives that name without brackets, joined to the shared parent.
    bar.FileListBox1->setCurrentRow(2);
    EXPECT_EQ(bar.GetFolder(), (root_ / "albums/生日").string());
}

TEST_F(TaloFormAddrBarTest, FolderModeOpensTheFolderAndItsSubFolders) {
    TFormAddrBar bar;
    bar.SetPath((root_ / "albums").string());
    EXPECT_EQ(bar.GetFolder(), (root_ / "albums").string());
    // The tree ends with the sub-folders; a click opens one.
    const int last = bar.DirectoryListBox1->count() - 1;
    // Stops the test if the tree is too short, so item(last) is never asked for a bad row.
    ASSERT_GE(last, 2);
    bar.DirectoryListBox1Click(bar.DirectoryListBox1->item(last));
    EXPECT_EQ(bar.GetFolder(), (root_ / "albums/生日").string());
    // A folder whose parent is missing leaves everything where it was.
    bar.SetPath((root_ / "missing/deeper").string());
    EXPECT_EQ(bar.GetFolder(), (root_ / "albums/生日").string());
}

TEST_F(TaloFormAddrBarTest, OkAndCancel) {
    TFormAddrBar bar;
    EXPECT_FALSE(bar.Accepted());
    bar.ButtonOKClick();
    EXPECT_TRUE(bar.Accepted());
    bar.ButtonCancelClick();
    EXPECT_FALSE(bar.Accepted());
}

TEST_F(TaloFormAddrBarTest, LayoutFollowsTheSize) {
    TFormAddrBar bar;
    bar.resize(300, 400);
    bar.FormResize();
    // With a 300 × 400 form the Cancel button ends 6 px above the bottom, OK's right edge keeps
    // Cancel's left margin, the drive box keeps equal side margins, and the file list ends 6 px
    // above Cancel.
    EXPECT_EQ(bar.ButtonCancel->y(), 400 - bar.ButtonCancel->height() - 6);
    EXPECT_EQ(bar.ButtonOK->x() + bar.ButtonOK->width(), 300 - bar.ButtonCancel->x());
    EXPECT_EQ(bar.DriveComboBox1->width(), 300 - 2 * bar.DriveComboBox1->x());
    EXPECT_EQ(bar.FileListBox1->y() + bar.FileListBox1->height(), bar.ButtonCancel->y() - 6);
}

} // namespace
