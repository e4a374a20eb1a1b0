#include "FileDialogs.h"

#include "Prompt.h"
#include "TempFolder.h"
#include "TestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Types each name into the open file dialog in turn and presses its accepting button.
class TTyping {
public:
    explicit TTyping(std::vector<std::string> names) : names_(std::move(names)) {
        QTimer::singleShot(0, [this] { TypeNext(); });
        // A dialog the names did not close is closed, so a failing test ends.
        QTimer::singleShot(10000, [] {
            if (QWidget* open = QApplication::activeModalWidget()) open->close();
        });
    }
    size_t Left() const { return names_.size(); }

private:
    void TypeNext() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || names_.empty()) return;
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(names_[0]));
        names_.erase(names_.begin());
        // Pressed as the user presses it: a greyed button does nothing.
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
        if (!names_.empty()) QTimer::singleShot(0, [this] { TypeNext(); });
    }
    std::vector<std::string> names_;
};

// Every save dialog stays open, naming the file, while the file cannot be made there (a missing
// folder, a name longer than the folder takes), and closes with one that can; whether or not
// it asks for an existing path.
TEST(FileDialogs, SaveDialogStaysOpenWhileItsFileCannotBeCreated) {
    testapp::EnsureApp();
    for (const bool pathMustExist : {true, false}) {
        SCOPED_TRACE(pathMustExist);
        talo::TScriptedPrompts prompts;
        talo::TScopedPrompts installed(prompts);
        testsupport::TTempFolder folder("dialogs");
        const std::string missing = folder / "missing/movie.Mpg";
        const std::string tooLong = folder / (std::string(252, 'n') + ".Mpg");
        const std::string wideTooLong = folder / (std::string(234, 'n') + "月亮船月亮船.Mpg");
        const std::string good = folder / "movie.Mpg";
        TTyping typing({missing, tooLong, wideTooLong, good});

        TFileDialogSpec spec;
        spec.Save = true;
        spec.Filter = "Mpeg文件|*.Mpg;*.Mpeg";
        spec.DefaultExt = "Mpg";
        spec.PathMustExist = pathMustExist;
        EXPECT_TRUE(talo::ExecuteFileDialog(spec));
        EXPECT_EQ(typing.Left(), 0u);
        EXPECT_EQ(spec.FileName, good);
        EXPECT_EQ(prompts.Texts(),
                  (std::vector<std::string>{"不能创建文件：" + missing, "不能创建文件：" + tooLong,
                                            "不能创建文件：" + wideTooLong}));
    }
}

} // namespace
