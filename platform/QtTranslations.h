// Qt's own texts (file dialogs, message-box buttons, context menus) in the interface's language:
// every program installs Qt's Simplified Chinese translations once at start-up.
#pragma once

#include <QString>

class QCoreApplication;

namespace talo {

// Installs Qt's Simplified Chinese translations from `folder` (empty: Qt's own translation
// folder) into `application`. False, with nothing installed, when the file is missing.
bool InstallQtTranslations(QCoreApplication& application, const QString& folder = QString());

} // namespace talo
