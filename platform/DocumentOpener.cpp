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
    const QString target = QString::fromStdString(path);
    const bool web = target.startsWith(QStringLiteral("http://")) ||
                     target.startsWith(QStringLiteral("https://"));
    if (QDesktopServices::openUrl(web ? QUrl(target) : QUrl::fromLocalFile(target))) return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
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
