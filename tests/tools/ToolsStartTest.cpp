// What the three tools share at start and on their help button: they read the settings without
// writing them, and they open the program folder's help page with the desktop's viewer.
#include "Clock.h"
#include "DocumentOpener.h"
#include "Registry.h"
#include "TaloExcFiles.h"
#include "TaloHelpPage.h"
#include "TaloOPENFILS.h"
#include "TaloParameter.h"
#include "TaloPublic.h"
#include "set/SetFixture.h"

#include <QPushButton>

#include <cstdlib>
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

// Sets PATH while it lives.
class TScopedPath {
public:
    explicit TScopedPath(const std::string& path)
        : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", path.c_str(), 1);
    }
    ~TScopedPath() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

// With the desktop's own opener: without a launcher (no xdg-open on PATH) each tool's help says
// that it could not be opened and where the page is; with one, the launcher gets the page and
// nothing is said.
TEST_F(ToolsStart, HelpThatCannotBeOpenedSaysWhereItsPageIs) {
    const std::string page = program + TaloPublic::HelpPageName;
    std::ofstream(page) << "<html></html>";
    const std::filesystem::path bin = root / "bin";
    std::filesystem::create_directories(bin);
    for (const TTool& tool : Tools) {
        QPushButton* help = nullptr;
        const auto form = tool.start(help);
        {
            TScopedPath path(bin.string());
            prompts = talo::TScriptedPrompts();
            help->click();
            EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloPublic::HelpNotOpened + page})
                << tool.name;
        }
    }
    // A launcher on PATH takes the page, and nothing is said.
    const std::string launched = (root / "launched.txt").string();
    const std::string launcher = (bin / "xdg-open").string();
    std::ofstream(launcher) << "#!/bin/sh\necho \"$1\" > '" << launched << "'\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    TScopedPath path(bin.string() + ":/usr/bin:/bin");
    prompts = talo::TScriptedPrompts();
    EXPECT_TRUE(TaloPublic::OpenHelpPage(program));
    EXPECT_TRUE(prompts.Texts().empty());
    for (int wait = 0; wait < 200 && FileText(launched).empty(); ++wait)
        talo::Sleep(10);
    EXPECT_NE(FileText(launched).find(TaloPublic::HelpPageName), std::string::npos);
}

} // namespace
