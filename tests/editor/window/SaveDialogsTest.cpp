// The save dialogs of the programs, each opened as its form opens it, with a name its folder
// cannot take: each stays open and says why, in the same words.
#include "TaloAnimateProperty.h"
#include "TaloDisplay.h"
#include "TaloFacePar.h"
#include "TaloFlyBmpPar.h"
#include "TaloOPENFILS.h"
#include "TaloPictureEditer.h"
#include "TaloPoemPar.h"

#include "FileDialogs.h"
#include "Prompt.h"
#include "TaloPublic.h"
#include "TempFolder.h"
#include "TestApp.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Types `name` into the next file dialog and presses its Save button as the user does (a greyed
// button does nothing), then closes the dialog with Cancel if it stayed open.
class TTypeOnce {
public:
    explicit TTypeOnce(std::string name) : name_(std::move(name)) {
        QTimer::singleShot(0, [this] { Type(); });
        // A box or dialog left open by a failing case is closed, so the test ends.
        watchdog_.setInterval(5000);
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            if (QWidget* open = QApplication::activeModalWidget()) open->close();
        });
        watchdog_.start();
    }
    bool Typed() const { return typed_; }
    bool StayedOpen() const { return stayedOpen_; }

private:
    void Type() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // The form may ask something first; try again once that is answered.
            if (++tries_ < 200) QTimer::singleShot(10, [this] { Type(); });
            return;
        }
        typed_ = true;
        // The typed name replaces the one offered, as it does when typed into the focused box.
        for (auto* view : dialog->findChildren<QAbstractItemView*>())
            view->clearSelection();
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name_));
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
        stayedOpen_ = dialog->isVisible();
        if (stayedOpen_) dialog->reject();
    }

    std::string name_;
    QTimer watchdog_;
    bool typed_ = false, stayedOpen_ = false;
    int tries_ = 0;
};

TEST(SaveDialogs, ANameTheFolderCannotTakeIsToldInTheSameWordsByEveryOne) {
    testapp::EnsureApp();
    TaloPublic::SetDefaults();
    testsupport::TTempFolder folder("save-dialogs");
    const std::string picture = folder / "photo.bmp";
    QImage(8, 6, QImage::Format_RGB888).save(QString::fromStdString(picture), "BMP");

    const struct {
        const char* dialog;
        std::function<void(talo::TScriptedPrompts&)> open;
    } cases[] = {
        {"project",
         [](talo::TScriptedPrompts&) {
             TFormDisplay display;
             talo::ExecuteFileDialog(display.SaveDialog1);
         }},
        {"movie",
         [](talo::TScriptedPrompts&) {
             TFormDisplay display;
             talo::ExecuteFileDialog(display.SaveDialogRecord);
         }},
        {"picture editor",
         [&](talo::TScriptedPrompts& prompts) {
             TFormPictureEditer form;
             form.LoadPicture(picture);
             form.BitBtn180->click();
             prompts.Answer(talo::TPromptAnswer::Yes); // save the turned picture
             form.AskSave();
         }},
        {"decoration preset",
         [](talo::TScriptedPrompts&) {
             TFormAnimateProperty form;
             form.ButtonSaveFileClick();
         }},
        {"transition preset",
         [](talo::TScriptedPrompts&) {
             TFormFacePar form(nullptr, nullptr, "", "");
             form.EditSaveDblClick();
         }},
        {"subtitle preset",
         [](talo::TScriptedPrompts&) {
             TaloPublic::TTaloAnimatePar par;
             par.DecorationType = 35;
             TFormPoemPar form(nullptr, &par, nullptr);
             form.BitBtnSaveClick();
         }},
        {"flying picture preset",
         [](talo::TScriptedPrompts&) {
             TFormFlyBmpPar form(nullptr, nullptr);
             form.BitBtnSaveClick();
         }},
        {"lyrics",
         [](talo::TScriptedPrompts&) {
             TFormOpenFiles form;
             form.BitBtnSaveClick();
         }},
        {"recording",
         [](talo::TScriptedPrompts&) {
             TFormOpenFiles form;
             form.BitBtnSetRecordClick();
         }},
    };
    // 256 bytes, one more than the folder takes.
    const std::string tooLong = folder / (std::string(252, 'n') + ".xyz");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        talo::TScriptedPrompts prompts;
        talo::TScopedPrompts installed(prompts);
        TTypeOnce typing(tooLong);
        c.open(prompts);
        EXPECT_TRUE(typing.Typed());
        EXPECT_TRUE(typing.StayedOpen());
        const std::vector<std::string> texts = prompts.Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "不能创建文件：" + tooLong), texts.end());
    }
}

// The movie dialog as the user meets it: a type chosen in 文件类型, then a name typed without an
// extension and 保存 pressed; the chosen type's extension is added, whichever was chosen before.
TEST(SaveDialogs, TheMovieTypeChosenGivesTheNameItsExtension) {
    testapp::EnsureApp();
    TaloPublic::SetDefaults();
    testsupport::TTempFolder folder("movie-type");
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    TFormDisplay display;
    display.SaveDialogRecord.FileName = folder / "Default";

    const struct {
        int chosen; // 0: the type the dialog opens with
        const char* typed;
        const char* made;
    } cases[] = {
        {0, "first", "first.Mpg"}, {2, "typetest", "typetest.Avi"}, {0, "again", "again.Avi"},
        {1, "back", "back.Mpg"},   {2, "named.Mpg", "named.Mpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bool typed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            typed = true;
            if (c.chosen) {
                auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
                // As a pick from the list does.
                types->setCurrentIndex(c.chosen - 1);
                emit types->activated(c.chosen - 1);
                emit types->textActivated(types->currentText());
            }
            for (auto* view : dialog->findChildren<QAbstractItemView*>())
                view->clearSelection();
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
            auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
            if (dialog->isVisible()) dialog->reject();
        });
        EXPECT_TRUE(talo::ExecuteFileDialog(display.SaveDialogRecord));
        EXPECT_TRUE(typed);
        EXPECT_EQ(display.SaveDialogRecord.FileName, folder / c.made);
    }
    EXPECT_TRUE(prompts.Texts().empty());
}

} // namespace
