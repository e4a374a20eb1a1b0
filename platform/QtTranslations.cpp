/*
 * Sets up Qt's own interface texts in Simplified Chinese and makes Chinese (China) the default
 * locale. InstallChineseInterface sets the locale first, then loads the translations.
 */
#include "QtTranslations.h"

#include "Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace talo {

bool InstallQtTranslations(QCoreApplication& application, const QString& folder) {
    // An empty folder means Qt's own translation folder.
    const QString from =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // The translator lives as long as the application that uses it.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), from) ||
        !QCoreApplication::installTranslator(translator)) {
        // Whether loading or installing failed, the translator is deleted, so it is not left
        // attached to the application.
        delete translator;
        LogLine("Qt's Chinese translations not found in " + from.toStdString());
        return false;
    }
    return true;
}

void UseChineseLocale() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void InstallChineseInterface(QCoreApplication& application) {
    UseChineseLocale();
    InstallQtTranslations(application);
}

} // namespace talo
