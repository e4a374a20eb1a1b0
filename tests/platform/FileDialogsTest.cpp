#include "FileDialogs.h"

#include "Prompt.h"
#include "TempFolder.h"
#include "TestApp.h"

#include <QApplication>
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
        QMetaObject::invokeMethod(dialog, "accept"); // as its Save button does
        if (!names_.empty()) QTimer::singleShot(0, [this] { TypeNext(); });
    }
    std::vector<std::string> names_;
};

// A save dialog whose path must exist stays open, naming the file, while the file cannot be
// made there, and closes with one that can.
TEST(FileDialogs, SaveDialogStaysOpenWhileItsFileCannotBeCreated) {
    testapp::EnsureApp();
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    testsupport::TTempFolder folder("dialogs");
    const std::string missing = folder / "missing/movie.Mpg";
    const std::string tooLong = folder / (std::string(256, 'n') + ".Mpg");
    const std::string good = folder / "movie.Mpg";
    TTyping typing({missing, tooLong, good});

    TFileDialogSpec spec;
    spec.Save = true;
    spec.Filter = "Mpeg文件|*.Mpg;*.Mpeg";
    spec.DefaultExt = "Mpg";
    spec.PathMustExist = true;
    EXPECT_TRUE(talo::ExecuteFileDialog(spec));
    EXPECT_EQ(typing.Left(), 0u);
    EXPECT_EQ(spec.FileName, good);
    EXPECT_EQ(prompts.Texts(),
              (std::vector<std::string>{"不能创建文件：" + missing, "不能创建文件：" + tooLong}));
}

} // namespace
