// Paths on this platform: the program folder, the user's data and configuration folders, stored
// Windows-style paths (drive letters, backslashes) mapped to local ones, and the one resolver
// that finds a file whose stored name differs from the real one only in letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talo {

// Folder of the running program, ending in '/'. Tests may point it elsewhere.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);

// $XDG_DATA_HOME/Talo/ (or ~/.local/share/Talo/): where written folders go when the program
// folder is not writable.
std::string UserDataFolder();
// $XDG_CONFIG_HOME/Talo/ (or ~/.config/Talo/).
std::string UserConfigFolder();
// True when files can be made in `folder` (an existing folder this process may write).
bool IsFolderWritable(const std::string& folder);
// True when a file can be made at `path`: a name no longer than its folder takes, in a folder
// this process may write, and not the name of a folder.
bool CanCreateFile(const std::string& path);
// What the user is told, with the file, of a file that cannot be created where it was asked for.
inline constexpr const char* CannotCreateFileText = "不能创建文件：";
// The program folder's sub-folder when the program folder is writable, else the same
// sub-folder under the user's data folder. Ends in '/'.
std::string WritableFolder(std::string_view subFolder);

// True for a path of this system's own: it begins with '/', and only '/' separates its names,
// so a backslash or a colon in it is part of a name.
bool IsOwnPath(std::string_view path);
// True for "C:\x", "c:/x", "\\server\share" and any other path holding a backslash, except
// a path beginning with '/': that is this system's own, and a backslash in it is part of a name.
bool IsWindowsPath(std::string_view path);
// "D:\old\x.jpg" -> "/old/x.jpg"; backslashes become '/'; local paths pass unchanged.
std::string MapWindowsPath(std::string_view path);

// The existing path that matches `path` ignoring ASCII letter case, component by component
// (the exact name wins when it exists, then its GBK bytes: a raw GBK name read back from a file
// as UTF-8). Windows-style paths are mapped first.
std::optional<std::string> ResolveAnyCase(std::string_view path);
// ResolveAnyCase's result, or "" when nothing matches.
std::string FindExistingFile(std::string_view path);
bool FileExistsAnyCase(std::string_view path);
// True when the existing file `path`, written into a file of the system and read back, is found
// again as this same file. False for a name with a part that is neither UTF-8 nor GBK bytes, or
// whose GBK bytes read back as the name of another file beside it.
bool NameSurvivesFileText(const std::string& path);

// Name helpers that accept both separators, as stored paths may carry either; in a path that
// begins with '/' only '/' separates.
std::string ExtractFileDir(std::string_view path);  // "a/b/c.x" -> "a/b"; root stays root
std::string ExtractFileName(std::string_view path); // "a/b/c.x" -> "c.x"
std::string ExtractFileExt(std::string_view path);  // "a/b/c.x" -> ".x"; "" when none
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string AsciiUpper(std::string_view text);

// The longest file name the folder holding `path` takes, in bytes (255 when it cannot be asked).
size_t NameLimitBeside(const std::string& path);
// A name derived from `name` by adding `suffix`, kept within `limit` bytes: `name` + `suffix` when
// that fits; otherwise the start of `name` (cut between UTF-8 characters), '~', eight hex digits
// of a hash of the whole of `name`, then `suffix`. Names that share a long start still derive
// different names, and the user's own name is never the one cut.
std::string FitDerivedName(std::string_view name, std::string_view suffix, size_t limit);

// Files written under a temporary name beside their target and renamed over it only when
// complete. Creates a new empty file beside `path` and returns its name; "" when the folder is
// not writable. The temporary is the target's file name + ".~talo-XXXXXX" (mkstemp's six
// characters), its name fitted to the folder's name limit by FitDerivedName, so every
// temporary's name ends in the mark and six characters whatever the target's length.
std::string CreateTemporaryBeside(const std::string& path);
// True for a file name CreateTemporaryBeside makes: it ends in ".~talo-" and six letters or
// digits.
bool IsTemporaryName(std::string_view fileName);
// Removes the temporaries of `path` that a killed writer left behind; called once a write of
// `path` has succeeded.
void RemoveStaleTemporaries(const std::string& path);

} // namespace talo
