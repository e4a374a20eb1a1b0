/*
 * Maps the paths the programs store or need onto this system: the program folder or a test
 * override, the XDG data and configuration folders, and stored names that may be Windows-style,
 * differ from the disk in ASCII letter case, or be GBK bytes read back as UTF-8. The name helpers
 * split on '/' alone for a path beginning with '/', and otherwise on '\' too. Temporaries for
 * whole-file writes are made beside their target by mkstemp and recorded through RecordTemporary.
 * RemoveStaleTemporaries later finds them again by deriving the same fitted prefix, since NameHash
 * gives the same value in every run.
 */
#include "Paths.h"

#include "Leftovers.h"
#include "TextCodec.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace talo {
namespace {

std::mutex programFolderMutex;
std::string programFolderOverride;

// An empty folder stays empty, so SetProgramFolder("") clears the override.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

// An empty variable counts as unset: with XDG_DATA_HOME unset and HOME "/home/u", the data folder
// is "/home/u/.local/share/Talo/".
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    std::string base = value && *value ? value : HomeFolder() + fallback;
    return WithSlash(base) + "Talo/";
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Any path but this system's own (IsOwnPath) may be a stored Windows path, where '\\' and
// (after a drive letter) ':' separate as well.
std::string_view FolderSeparators(std::string_view path) {
    return IsOwnPath(path) ? "/" : "/\\";
}
std::string_view NameSeparators(std::string_view path) {
    return IsOwnPath(path) ? "/" : "/\\:";
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

// Position just past the root of `path`: "/" , "C:\" , "C:" or "\\server\share\".
size_t RootLength(std::string_view path) {
    // "C:\x" gives 3, "C:x" gives 2, a leading '/' or '\' gives 1, and a relative path gives 0.
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    if (!path.empty() && IsSeparator(path[0])) return 1;
    return 0;
}

} // namespace

// The override is read under the lock, which is released before the file system is asked. Without
// one, the executable's folder is used, or the current folder when /proc/self/exe cannot be read.
std::string ProgramFolder() {
    {
        std::lock_guard lock(programFolderMutex);
        if (!programFolderOverride.empty()) return programFolderOverride;
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return WithSlash(fs::current_path().string());
    return WithSlash(exe.parent_path().string());
}

void SetProgramFolder(const std::string& folder) {
    std::lock_guard lock(programFolderMutex);
    programFolderOverride = WithSlash(folder);
}

std::string UserDataFolder() {
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string UserConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

bool IsFolderWritable(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec) && access(folder.c_str(), W_OK) == 0;
}

// Fails for a name that is empty (a path ending in '/'), "." or "..", an existing folder, an
// over-long name, or a path of PATH_MAX bytes or more; a bare name is checked against the folder
// ".".
bool CanCreateFile(const std::string& path) {
    const fs::path file(path);
    const std::string name = file.filename().string();
    if (name.empty() || name == "." || name == "..") return false;
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    if (!IsFolderWritable(folder)) return false;
    std::error_code ec;
    if (fs::is_directory(file, ec)) return false;
    return name.size() <= NameLimitBeside(path) && path.size() < PATH_MAX;
}

std::string WritableFolder(std::string_view subFolder) {
    std::string program = ProgramFolder();
    std::string base = IsFolderWritable(program) ? program : UserDataFolder();
    return WithSlash(base + std::string(subFolder));
}

bool IsOwnPath(std::string_view path) {
    return !path.empty() && path[0] == '/';
}

// Without a backslash, only a letter followed by ':' makes a path Windows-style: "c:/x" is one,
// "a/b" is not.
bool IsWindowsPath(std::string_view path) {
    if (IsOwnPath(path)) return false;
    if (path.find('\\') != std::string_view::npos) return true;
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The drive letter is dropped, so "D:\a" and "E:\a" both map to "/a".
std::string MapWindowsPath(std::string_view path) {
    if (!IsWindowsPath(path)) return std::string(path);
    std::string mapped(path);
    if (mapped.size() >= 2 && mapped[1] == ':') mapped.erase(0, 2);
    std::replace(mapped.begin(), mapped.end(), '\\', '/');
    // "\\server\share" and "D:x" both end up rooted: stored paths are absolute.
    while (mapped.size() >= 2 && mapped[0] == '/' && mapped[1] == '/')
        mapped.erase(0, 1);
    if (mapped.empty() || mapped[0] != '/') mapped.insert(0, "/");
    return mapped;
}

// The whole mapped path is tried first. Otherwise it is rebuilt one component at a time from "/"
// or ".", and any component that no rule finds makes the result nullopt.
std::optional<std::string> ResolveAnyCase(std::string_view path) {
    if (path.empty()) return std::nullopt;
    std::string local = MapWindowsPath(path);
    std::error_code ec;
    if (fs::exists(local, ec)) return local;

    fs::path current = local[0] == '/' ? fs::path("/") : fs::path(".");
    for (const fs::path& part : fs::path(local).relative_path()) {
        std::string name = part.string();
        if (name.empty()) continue;
        fs::path exact = current / name;
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        // A name stored in a file is read back as UTF-8; on disk it may be the GBK bytes the
        // file holds (TextToFileBytes).
        if (const std::string gbk = Utf8ToGbk(name); gbk != name) {
            if (fs::path bytes = current / gbk; fs::exists(bytes, ec)) {
                current = bytes;
                continue;
            }
        }
        std::optional<fs::path> match;
        // The first case-insensitive match in directory order wins; an unreadable folder yields no
        // match.
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            if (EqualsIgnoringCase(it->path().filename().string(), name)) {
                match = it->path();
                break;
            }
        }
        if (!match) return std::nullopt;
        current = *match;
    }
    std::string found = current.string();
    // For a relative input, "./a/B.jpg" comes back as "a/B.jpg".
    if (local[0] != '/' && found.rfind("./", 0) == 0) found.erase(0, 2);
    return found;
}

std::string FindExistingFile(std::string_view path) {
    return ResolveAnyCase(path).value_or("");
}

bool FileExistsAnyCase(std::string_view path) {
    return ResolveAnyCase(path).has_value();
}

// equivalent() also accepts a different spelling of the same file, such as one found in another
// letter case.
bool NameSurvivesFileText(const std::string& path) {
    const std::string found = FindExistingFile(GbkToUtf8(TextToFileBytes(path)));
    std::error_code ec;
    return !found.empty() && (found == path || fs::equivalent(found, path, ec));
}

// "/x" gives "/", "C:\x" gives "C:\", and "c.x", with no separator, gives "".
std::string ExtractFileDir(std::string_view path) {
    size_t root = RootLength(path);
    size_t last = path.find_last_of(FolderSeparators(path));
    if (last == std::string_view::npos || last < root) return std::string(path.substr(0, root));
    if (last + 1 == root) return std::string(path.substr(0, root));
    return std::string(path.substr(0, last));
}

// Outside '/' paths ':' ends a name too, so "C:x.jpg" gives "x.jpg".
std::string ExtractFileName(std::string_view path) {
    size_t last = path.find_last_of(NameSeparators(path));
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

// The last dot counts only when no separator follows it: "a.b/c" gives "", and ".cfg" is all
// extension.
std::string ExtractFileExt(std::string_view path) {
    size_t dot = path.find_last_of(".");
    size_t last = path.find_last_of(NameSeparators(path));
    if (dot == std::string_view::npos || (last != std::string_view::npos && dot < last)) return "";
    return std::string(path.substr(dot));
}

// With no extension, `ext` is simply appended: "a/b" and ".y" give "a/b.y".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    std::string current = ExtractFileExt(path);
    return std::string(path.substr(0, path.size() - current.size())) + std::string(ext);
}

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

namespace {

constexpr std::string_view kTemporaryMark = ".~talo-";
constexpr std::string_view kTemporaryUnique = "XXXXXX"; // what mkstemp fills in

// FNV-1a: a hash that stays the same in every build and process, so a later run derives the
// same fitted name as the run that made it.
uint32_t NameHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

// pathconf returns -1 for a missing folder or an unknown limit.
size_t NameLimitBeside(const std::string& path) {
    const fs::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// A 300-byte name, the 13-byte suffix ".~talo-XXXXXX" and limit 255 give keep = 255 - 13 - 9 =
// 233, so the result is exactly 255 bytes. A limit that would leave no byte of the name returns it
// unfitted.
std::string FitDerivedName(std::string_view name, std::string_view suffix, size_t limit) {
    if (name.size() + suffix.size() <= limit) return std::string(name) + std::string(suffix);
    constexpr size_t tagBytes = 9; // "~" and eight hex digits
    if (limit < suffix.size() + tagBytes + 1) return std::string(name) + std::string(suffix);
    size_t keep = limit - suffix.size() - tagBytes;
    // A cut inside a character leaves a name no program can show; step back to its start.
    for (int i = 0; i < 3 && keep > 1 && IsUtf8Continuation(name[keep]); ++i)
        --keep;
    char tag[tagBytes + 1];
    std::snprintf(tag, sizeof tag, "~%08x", NameHash(name));
    return std::string(name.substr(0, keep)) + tag + std::string(suffix);
}

namespace {

// The name of a temporary of `path` up to its six unique characters.
std::string TemporaryPrefix(const std::string& path) {
    // Fits the name with all of ".~talo-XXXXXX" so the name mkstemp completes stays within the
    // limit, then drops the six X's; the result carries no folder.
    const std::string suffix = std::string(kTemporaryMark) + std::string(kTemporaryUnique);
    std::string name =
        FitDerivedName(fs::path(path).filename().string(), suffix, NameLimitBeside(path));
    name.resize(name.size() - kTemporaryUnique.size());
    return name;
}

} // namespace

// mkstemp fills the six X's into `name` in place, so `name` is the created path; a path without a
// folder makes the file in the current one.
std::string CreateTemporaryBeside(const std::string& path) {
    const fs::path target(path);
    const std::string prefix = TemporaryPrefix(path);
    std::string name =
        (target.has_parent_path() ? (target.parent_path() / prefix).string() : prefix) +
        std::string(kTemporaryUnique);
    const int fd = mkstemp(name.data());
    if (fd < 0) return "";
    // mkstemp makes it for the owner only; the finished file gets the usual permissions.
    fchmod(fd, 0644);
    close(fd);
    RecordTemporary(name);
    return name;
}

// "a.jpg.~talo-Ab12Cd" passes; ".~talo-Ab12Cd", with nothing before the mark, fails, and so does
// "a.~talo-Ab_2Cd".
bool IsTemporaryName(std::string_view fileName) {
    const size_t tail = kTemporaryMark.size() + kTemporaryUnique.size();
    if (fileName.size() <= tail) return false;
    const std::string_view end = fileName.substr(fileName.size() - tail);
    return end.starts_with(kTemporaryMark) &&
           std::all_of(end.begin() + long(kTemporaryMark.size()), end.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes only names exactly six longer than the prefix that pass IsTemporaryName, so temporaries
// of other targets, which differ in prefix, stay. An unreadable folder ends the scan, and failed
// removals are ignored.
void RemoveStaleTemporaries(const std::string& path) {
    const fs::path target(path);
    const std::string prefix = TemporaryPrefix(path);
    std::error_code error;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() == prefix.size() + kTemporaryUnique.size() && name.starts_with(prefix) &&
            IsTemporaryName(name)) {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
}

} // namespace talo
