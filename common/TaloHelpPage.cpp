#include "TaloHelpPage.h"

#include "DocumentOpener.h"
#include "Paths.h"
#include "ZonFiles.h"

namespace TaloPublic {

bool OpenHelpPage(const std::string& folder) {
    const std::string page = talo::FindExistingFile(ZonFiles::AddBackslash(folder) + HelpPageName);
    return !page.empty() && talo::OpenDocument(page);
}

} // namespace TaloPublic
