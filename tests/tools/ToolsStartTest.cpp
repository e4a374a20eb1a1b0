// What the three tools share at start and on their help button: they read the settings without
// writing them, and they open the program folder's help page with the desktop's viewer.
#include "DocumentOpener.h"
#include "Registry.h"
#include "TaloExcFiles.h"
#include "TaloHelpPage.h"
#include "TaloOPENFILS.h"
#include "TaloParameter.h"
#include "TaloPublic.h"
#include "set/SetFixture.h"

#include <QPushButton>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tool's form, started as its program starts it; `help` is its help button.
template <class TForm> std::shared_ptr<QWidget> Started(QPushButton*& help) {
    auto form = std::make_shared<TForm>();
    form->FormCreate();
    help = form->BitBtnHelp;
    return form;
}

struct TTool {
    const char* name;
    std::shared_ptr<QWidget> (*start)(QPushButton*& help);
};

const TTool Tools[] = {
    {"TaloMakeOk", Started<TFormOpenFiles>},
    {"TaloSet", Started<TFormParameter>},
    {"TaloExcFilesP", Started<TFormExcFiles>},
};

using ToolsStart = SetFixture;

TEST_F(ToolsStart, TheSettingsAreReadAndTheStoreIsLeftAsItWas) {
    {
        talo::TRegistry store;
        ASSERT_TRUE(store.OpenKey(TaloPublic::SettingsKey, true));
        store.WriteString("WorkDirectory", "/editor/");
        store.WriteInteger("RulerUnit", 4);
    }
    const std::string before = FileText(storeFile);
    ASSERT_FALSE(before.empty());
    for (const TTool& tool : Tools) {
        QPushButton* help = nullptr;
        const auto form = tool.start(help);
        EXPECT_EQ(TaloPublic::RulerUnit, 4) << tool.name;
        EXPECT_EQ(FileText(storeFile), before) << tool.name;
    }
    std::filesystem::remove(storeFile);
    for (const TTool& tool : Tools) {
        QPushButton* help = nullptr;
        const auto form = tool.start(help);
        EXPECT_FALSE(std::filesystem::exists(storeFile)) << tool.name << " made a store";
    }
}

TEST_F(ToolsStart, HelpOpensTheProgramFoldersPageOnlyWhenItExists) {
    std::vector<std::string> opened;
    const talo::TScopedDocumentOpener opener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    const std::string page = program + TaloPublic::HelpPageName;
    for (const TTool& tool : Tools) {
        QPushButton* help = nullptr;
        const auto form = tool.start(help);
        ASSERT_NE(help, nullptr) << tool.name;
        std::filesystem::remove(page);
        opened.clear();
        help->click();
        EXPECT_TRUE(opened.empty()) << tool.name << " opened a missing page";
        std::ofstream(page) << "<html></html>";
        help->click();
        EXPECT_EQ(opened, std::vector<std::string>{page}) << tool.name;
    }
}

} // namespace
