// Its own program: the translations it installs would reach every test that shares the process.
#include "QtTranslations.h"

#include "TestApp.h"

#include <QAbstractButton>
#include <QDate>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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

} // namespace
