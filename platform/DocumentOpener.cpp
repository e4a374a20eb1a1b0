#include "DocumentOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <utility>

namespace talo {
namespace {

bool OpenWithDesktop(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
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
