#include "FileDialogs.h"

#include "Prompt.h"
#include "QtTranslations.h"
#include "TempFolder.h"
#include "TestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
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
// folder, a name longer than the folder takes, a folder whose name it cannot keep), and closes with
// one that can; whether or not it asks for an existing path.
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
        // A writable folder whose name is raw GBK bytes ("歌曲"): the dialog reads the name
        // without its bytes, so its file is named by the folder, as the browser shows it.
        const std::string gbkFolder = folder / "\xB8\xE8\xC7\xFA";
        ASSERT_TRUE(std::filesystem::create_directory(gbkFolder));
        const std::string inGbkFolder = gbkFolder + "/movie.Mpg";
        TTyping typing({missing, tooLong, inGbkFolder, wideTooLong, good});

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
                                            "这个文件夹的名字不能在这里使用：" + folder / "歌曲",
                                            "不能创建文件：" + wideTooLong}));
    }
}

// The size, type and date columns open wide enough for what they show: a date in the programs'
// own format and a size such as "998.50 MiB" are not cut.
TEST(FileDialogs, DetailColumnsFitWhatTheyShow) {
    testapp::EnsureApp();
    const QLocale locale;
    talo::UseChineseLocale(); // as the programs start

    testsupport::TTempFolder folder("columns");
    // Qt keeps the columns' widths of the last dialog among its settings: a new user's dialog.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder / "config"));
    std::filesystem::create_directory(folder / "照片");
    { std::ofstream(folder / "movie.mpg").put('x'); }
    // Wider than the size Qt makes room for ("128.88 GB"); sparse.
    std::filesystem::resize_file(folder / "movie.mpg", 1'046'999'040); // "998.50 MiB"

    std::vector<std::string> cut;
    int shownRows = 0;
    QTimer poll;
    poll.setInterval(20);
    int turns = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* view = dialog->findChild<QTreeView*>("treeView");
        const QModelIndex root = view->rootIndex();
        QAbstractItemModel* model = view->model();
        // Both entries listed with their details, then a few turns for the columns to follow.
        bool listed = model->rowCount(root) == 2;
        for (int row = 0; listed && row < 2; ++row)
            listed = !model->index(row, 3, root).data().toString().isEmpty();
        if (!listed || ++turns < 5) return;
        shownRows = model->rowCount(root);
        for (int column = 1; column <= 3; ++column)
            for (int row = 0; row < shownRows; ++row) {
                const QString text = model->index(row, column, root).data().toString();
                QStyleOptionViewItem option;
                option.initFrom(view);
                const int needed =
                    view->itemDelegate()->sizeHint(option, model->index(row, column, root)).width();
                if (view->header()->sectionSize(column) < needed)
                    cut.push_back(text.toStdString() + " in " +
                                  std::to_string(view->header()->sectionSize(column)) + " px");
            }
        dialog->reject();
    });
    poll.start();
    QTimer::singleShot(10000, [] {
        if (QWidget* open = QApplication::activeModalWidget()) open->close();
    });

    TFileDialogSpec spec;
    spec.Filter = "所有文件|*";
    spec.FileName = folder / "movie.mpg";
    talo::ExecuteFileDialog(spec);
    QLocale::setDefault(locale);
    EXPECT_EQ(shownRows, 2);
    EXPECT_TRUE(cut.empty()) << cut.front();
}

} // namespace
