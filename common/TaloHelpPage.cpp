/*
 * Opens a folder's help page. A missing page returns false without a message; a page no viewer
 * opens shows HelpNotOpened with its path.
 */
#include "TaloHelpPage.h"

#include "DocumentOpener.h"
#include "Paths.h"
#include "Prompt.h"
#include "ZonFiles.h"

namespace TaloPublic {

bool OpenHelpPage(const std::string& folder) {
    const std::string page = talo::FindExistingFile(ZonFiles::AddBackslash(folder) + HelpPageName);
    if (page.empty()) return false;
    if (talo::OpenDocument(page)) return true;
    talo::ShowMessage(HelpNotOpened + page);
    return false;
}

} // namespace TaloPublic
