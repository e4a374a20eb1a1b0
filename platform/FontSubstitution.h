// The faces that files and forms name ("宋体", "黑体", "楷体_GB2312", ...) mapped to installed
// CJK fonts. Stored names are kept as they are; only drawing goes through this table. A
// minimal table for now; the text layer takes it over.
#pragma once

#include <QFont>
#include <QStringList>

#include <string>

namespace talo {

// The families to try for a stored face name, the name itself first.
QStringList SubstituteFamilies(const std::string& face);
// A font of that face at a pixel height.
QFont SubstitutedFont(const std::string& face, int pixelHeight);

} // namespace talo
