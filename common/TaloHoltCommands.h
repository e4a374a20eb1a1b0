// The tools-menu text of the settings: "{name|command}" groups one after another. The one
// reader and writer of that text, shared by the editor's tools menu and the settings tool's
// menu editor.
#pragma once

#include <string>
#include <vector>

namespace TaloHoltCommands {

struct TEntry {
    std::string Name;
    std::string Command;
    bool operator==(const TEntry&) const = default;
};

// The groups in order. Reading ends at the first group without "{", "|" or "}", with an empty
// name or an empty command, or with "}" before its "|"; what follows is not read.
std::vector<TEntry> Parse(std::string text);
// "{" name "|" command "}" for every entry, in order.
std::string Build(const std::vector<TEntry>& entries);
// Whether the entry reads back as itself: a name and a command, no "{", "|" or "}" in the name
// and no "{" or "}" in the command.
bool CanStore(const TEntry& entry);

} // namespace TaloHoltCommands
