/*
 * Checks TFormSetHoltMenu, which edits the commands text as a row of {name|command} groups.
 * ParseCommands fills ListBox1 and BuildCommands writes the list back out, and the tests compare
 * the two. Adding and editing go through BitBtnAddClick and BitBtnEditClick. Each of them refuses
 * an entry that would not read back, or warns about a command that does not exist, through the
 * scripted prompts. The command's file dialog is swapped for a hook.
 */
#include "TaloSetHoltMenu.h"
#include "FileDialogs.h"
#include "SetFixture.h"
#include "TaloPublic.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

using HoltMenu = SetFixture;

// The default commands hold 7 entries and build back to the same text.
TEST_F(HoltMenu, DefaultsParseAndBuildBackUnchanged) {
    TaloPublic::SetDefaults(TaloPublic::TTaloProgram::TaloSet);
    TFormSetHoltMenu menu;
    menu.ParseCommands(TaloPublic::HoltCommands);
    EXPECT_EQ(menu.ListBox1->count(), 7);
    EXPECT_EQ(menu.BuildCommands(), TaloPublic::HoltCommands);
}

// Parsing keeps the groups before the first group it cannot read and drops the rest. A group
// cannot be read when its name or command is empty. Bars after the first one belong to the
// command, so {甲|/a|x} is kept whole.
TEST_F(HoltMenu, ReadingStopsAtAnUnreadableGroup) {
    const struct {
        const char* text;
        const char* built;
    } cases[] = {
        {"{甲|/a}{|/b}{丙|/c}", "{甲|/a}"},
        {"{甲|/a}{乙|}{丙|/c}", "{甲|/a}"},
        {"{甲|/a|x}{乙|/b}", "{甲|/a|x}{乙|/b}"},
        {"{甲/a}{乙|/b}", ""}, // "}" before the first "|"
        {"", ""},
    };
    for (const auto& c : cases) {
        TFormSetHoltMenu menu;
        menu.ParseCommands(c.text);
        EXPECT_EQ(menu.BuildCommands(), c.built) << c.text;
    }
}

// A refused entry is one with an empty name or command, a name containing {, | or }, or a command
// containing { or }. Every refusal prompts once for Add and once for Edit and leaves the list as
// it was. The tool file exists, so no missing-file warning gets mixed in.
TEST_F(HoltMenu, EntriesThatWouldNotReadBackAreRefused) {
    const std::string tool = (root / "tool").string();
    std::ofstream(tool) << "x";
    const struct {
        std::string name, command;
    } refused[] = {
        {"", tool},    {"名", ""},         {"a{b", tool},      {"a|b", tool},
        {"a}b", tool}, {"名", tool + "{"}, {"名", tool + "}"},
    };
    for (const auto& c : refused) {
        TFormSetHoltMenu menu;
        menu.ParseCommands("{甲|/a}");
        menu.ListBox1->setCurrentRow(0);
        menu.EditName->setText(QString::fromStdString(c.name));
        menu.EditFile->setText(QString::fromStdString(c.command));
        const size_t before = prompts.Requests().size();
        EXPECT_FALSE(menu.BitBtnAddClick()) << c.name << " " << c.command;
        EXPECT_FALSE(menu.BitBtnEditClick()) << c.name << " " << c.command;
        EXPECT_EQ(prompts.Requests().size(), before + 2);
        EXPECT_EQ(menu.BuildCommands(), "{甲|/a}");
    }
}

// A command that does not exist is still added, after a warning that names it. Its bar survives
// because only the first bar splits a group.
TEST_F(HoltMenu, AMissingCommandIsStoredWithAWarning) {
    TFormSetHoltMenu menu;
    menu.EditName->setText("新");
    menu.EditFile->setText("/no/such/tool|x");
    EXPECT_TRUE(menu.BitBtnAddClick());
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], "文件：/no/such/tool|x不存在");
    EXPECT_EQ(menu.BuildCommands(), "{新|/no/such/tool|x}");

    // Selecting the row copies it into both edits. Editing renames the entry in place, and
    // deleting it clears the name edit.
    menu.ListBox1->setCurrentRow(0);
    EXPECT_EQ(menu.EditName->text(), "新");
    EXPECT_EQ(menu.EditFile->text(), "/no/such/tool|x");
    menu.EditName->setText("改");
    EXPECT_TRUE(menu.BitBtnEditClick());
    EXPECT_EQ(menu.BuildCommands(), "{改|/no/such/tool|x}");
    menu.BitBtnDelClick();
    EXPECT_EQ(menu.BuildCommands(), "");
    EXPECT_TRUE(menu.EditName->text().isEmpty());
}

// The dialog starts at the edit's command and offers every file, and the chosen path replaces the
// edit's text.
TEST_F(HoltMenu, ACommandIsFoundInTheProgramsFileDialog) {
    TFormSetHoltMenu menu;
    menu.EditFile->setText("/usr/bin/old");
    TFileDialogSpec asked;
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& spec) {
        asked = spec;
        spec.FileName = "/usr/bin/new";
        return true;
    });
    menu.BitBtnOpenFile->click();
    EXPECT_EQ(asked.FileName, "/usr/bin/old");
    EXPECT_EQ(asked.Filter, "所有文件|*");
    EXPECT_EQ(menu.EditFile->text(), "/usr/bin/new");
}
