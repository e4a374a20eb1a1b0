#include "DocumentOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <utility>

namespace talo {
namespace {

// The desktop's services first; where the platform has none (a headless or bare session), the
// freedesktop launcher itself. False when neither could start a viewer.
bool OpenWithDesktop(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {file});
}

TDocumentOpener& InstalledOpener() {
    static TDocumentOpener opener = OpenWithDesktop;
    return opener;
}

} // namespace

bool OpenDocument(const std::string& path) {
    return InstalledOpener()(path);
}

TScopedDocumentOpener::TScopedDocumentOpener(TDocumentOpener opener)
    : previous_(std::exchange(InstalledOpener(), std::move(opener))) {}

TScopedDocumentOpener::~TScopedDocumentOpener() {
    InstalledOpener() = std::move(previous_);
}

} // namespace talo
