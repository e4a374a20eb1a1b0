// Its own program: the translations it installs would reach every test that shares the process.
#include "QtTranslations.h"

#include "FileDialogs.h"
#include "TestApp.h"

#include <QAbstractButton>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The desktop's language is English here, as on most desktops: Qt reads it from the environment
// when the system locale is first used, after this.
const bool EnglishDesktop = qputenv("LC_ALL", "en_US.UTF-8");

struct TButtonTexts {
    QString Yes, No, Cancel;
};

TButtonTexts StandardButtonTexts() {
    QMessageBox box(QMessageBox::Question, "Talo5", "?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
            box.button(QMessageBox::Cancel)->text()};
}

// Declared first: gtest runs it before the one that installs the translations.
TEST(QtTranslations, AMissingFileChangesNothing) {
    QApplication& app = testapp::EnsureApp();
    QTemporaryDir empty;
    EXPECT_FALSE(talo::InstallQtTranslations(app, empty.path()));
    const TButtonTexts texts = StandardButtonTexts();
    EXPECT_EQ(texts.Yes, "&Yes");
    EXPECT_EQ(texts.Cancel, "Cancel");
}

TEST(QtTranslations, StandardButtonsAndFileDialogsReadInChinese) {
    QApplication& app = testapp::EnsureApp();
    ASSERT_TRUE(talo::InstallQtTranslations(app)) << "qt6-translations-l10n missing";
    const TButtonTexts texts = StandardButtonTexts();
    for (const auto& [shown, english] : {std::pair{texts.Yes, "&Yes"}, std::pair{texts.No, "&No"},
                                         std::pair{texts.Cancel, "Cancel"}}) {
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_NE(shown, english);
    }
    for (const char* label : {"Look in:", "Open", "Save As"})
        EXPECT_NE(QCoreApplication::translate("QFileDialog", label), label) << label;
}

TEST(QtTranslations, TheChineseLocaleWritesDatesAndSizesInChinese) {
    talo::UseChineseLocale();
    const QLocale locale;
    EXPECT_EQ(locale.language(), QLocale::Chinese);
    EXPECT_TRUE(locale.toString(QDate(2026, 12, 15), QLocale::LongFormat).contains("年"));
    EXPECT_TRUE(locale.toString(QDate(2026, 12, 15), "dddd").startsWith("星期"));
}

// What the file list of the programs' file dialog shows in the "Date Modified" column for `name`
// in `folder`; the dialog is cancelled once it was read.
QString ShownDate(const QString& folder, const QString& name) {
    QString shown;
    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The list fills in the background: asked again until the file is there.
        if (auto* view = dialog->findChild<QTreeView*>(); view && view->model()) {
            const QAbstractItemModel& model = *view->model();
            for (int row = 0; row < model.rowCount(view->rootIndex()); ++row)
                if (model.index(row, 0, view->rootIndex()).data().toString() == name)
                    shown = model.index(row, 3, view->rootIndex()).data().toString();
        }
        if (!shown.isEmpty() || ++ticks > 3000) dialog->reject();
    });
    poll.start(10);
    TFileDialogSpec spec;
    spec.Filter = "Bmp文件|*.Bmp";
    spec.FileName = (folder + "/" + name).toStdString();
    EXPECT_FALSE(talo::ExecuteFileDialog(spec));
    return shown;
}

TEST(QtTranslations, FileDialogsShowDatesInChineseOnAnEnglishDesktop) {
    testapp::EnsureApp();
    ASSERT_TRUE(EnglishDesktop);
    ASSERT_EQ(QLocale::system().language(), QLocale::English);
    talo::UseChineseLocale();
    QTemporaryDir folder;
    QFile file(folder.filePath("a.bmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime when(QDate(2026, 1, 5), QTime(16, 20));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();

    // "2026/1/5 16:20", where the desktop's own locale writes "1/5/26 4:20 PM".
    EXPECT_EQ(ShownDate(folder.path(), "a.bmp").toStdString(),
              QLocale(QLocale::Chinese, QLocale::China)
                  .toString(when, QLocale::ShortFormat)
                  .toStdString());
}

} // namespace
