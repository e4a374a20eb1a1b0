// The "{name|command}" groups of the tools-menu setting.
#include "TaloHoltCommands.h"

namespace TaloHoltCommands {

// Each round looks only at the first '{', '|' and '}' of the remaining text, then drops everything
// up to that '}'.
std::vector<TEntry> Parse(std::string text) {
    std::vector<TEntry> entries;
    while (text.find('{') != std::string::npos) {
        // Positions counted from 1, 0 when missing, as the stored format was written.
        auto position = [&](char c) {
            const size_t at = text.find(c);
            return at == std::string::npos ? 0 : int(at) + 1;
        };
        const int p1 = position('{'), p2 = position('|'), p3 = position('}');
        // With "{ab|cd}x", p1 = 1, p2 = 4 and p3 = 7. The name is substr(1, 2) = "ab", the command
        // is substr(4, 2) = "cd", and erasing 7 characters leaves "x". Each pair of marks must
        // have at least one character between them.
        if (p2 < 1 || p2 < p1 + 2 || p3 < 1 || p3 < p2 + 2) break;
        entries.push_back({text.substr(p1, p2 - p1 - 1), text.substr(p2, p3 - p2 - 1)});
        text.erase(0, p3);
    }
    return entries;
}

std::string Build(const std::vector<TEntry>& entries) {
    std::string text;
    for (const TEntry& entry : entries)
        text += "{" + entry.Name + "|" + entry.Command + "}";
    return text;
}

bool CanStore(const TEntry& entry) {
    return !entry.Name.empty() && !entry.Command.empty() &&
           entry.Name.find_first_of("{|}") == std::string::npos &&
           entry.Command.find_first_of("{}") == std::string::npos;
}

} // namespace TaloHoltCommands
