// Qt's own texts (file dialogs, message-box buttons, context menus) and its numbers, sizes and
// dates in the interface's language: every program installs Qt's Simplified Chinese
// translations and the Chinese locale once at start-up.
#pragma once

#include <QString>

class QCoreApplication;

namespace talo {

// Installs Qt's Simplified Chinese translations from `folder` (empty: Qt's own translation
// folder) into `application`. False, with nothing installed, when the file is missing.
bool InstallQtTranslations(QCoreApplication& application, const QString& folder = QString());
// Makes Chinese (China) the default locale, which file dialogs use for their columns, sizes and
// dates and the logs for their dates.
void UseChineseLocale();
// What every program's main block does first: the Chinese locale and Qt's Chinese translations.
void InstallChineseInterface(QCoreApplication& application);

} // namespace talo
