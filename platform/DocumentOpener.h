// Opening a document or a web address with the desktop's default viewer (the shell's default
// action): one opener for every program, which a test replaces with a scripted one.
#pragma once

#include <functional>
#include <string>

namespace talo {

// Opens the file at a path, or a web address ("https://..."); true when the viewer was started.
using TDocumentOpener = std::function<bool(const std::string& path)>;

// Opens `path` (a file or a web address) with the installed opener: the desktop's default viewer
// (through xdg-open where the desktop's services cannot) unless a test installed another.
bool OpenDocument(const std::string& path);

// Installs `opener` while it lives; the opener before it comes back afterwards.
class TScopedDocumentOpener {
public:
    explicit TScopedDocumentOpener(TDocumentOpener opener);
    ~TScopedDocumentOpener();
    TScopedDocumentOpener(const TScopedDocumentOpener&) = delete;
    TScopedDocumentOpener& operator=(const TScopedDocumentOpener&) = delete;

private:
    TDocumentOpener previous_;
};

} // namespace talo
