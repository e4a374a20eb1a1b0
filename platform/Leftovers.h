// What a process of these programs leaves behind when it ends without clearing up after itself
// (killed, or crashed): the temporaries it made. While it runs, a process keeps an owner record
// in one shared folder: a lock it holds for its whole life (QLockFile) and the list of the
// temporaries it made. The editor's next start removes what the records of ended owners list,
// and those records; the records of owners still running, another editor's among them, are
// left alone. The programs and the media library each hold a copy of this unit, so a process
// may keep two records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talo {

// The folder of the owner records: "temp/running" under the program folder when no one but this
// user can write there, otherwise under the user's data folder.
std::string OwnerRecordFolder();
// Points this copy's record (made later) and RemoveLeftovers at another folder, for tests; ""
// goes back to OwnerRecordFolder's.
void SetOwnerRecordFolder(const std::string& folder);

// Notes a temporary this process made beside its target (CreateTemporaryBeside): should the
// process end before it renames or removes it, the next start removes it.
void RecordTemporary(const std::string& file);
// The name of this process's composed picture `number` in a temporary folder:
// "Tmp<process id>-<number>.bmp".
std::string ComposedPictureName(int number);
// Notes that this process makes its composed pictures (ComposedPictureName) in `folder`. A
// temporary noted this way is not noted again by RecordTemporary.
void RecordComposedPictures(const std::string& folder);

// Removes what the ended owners of records left behind, then their records; a record is kept
// while a process of its owner's id runs (this one, the owner, or one that took the id since).
// Only records this user made are read: the folder must be this user's alone, and each record a
// regular file of this user's, never a pipe, device or symbolic link. What they name is removed
// only when it is a regular file of this user's whose folder is reached from "/" through no
// symbolic link and no ".." step (owners note real paths): for a single file, a temporary's name
// (IsTemporaryName); for a folder, the composed pictures of the record's own process. The number
// of files removed.
int RemoveLeftovers();

// ---- The list of a record ----

// One entry: a single file (Prefix empty), or the composed pictures in the folder Path, Prefix
// being their names' start ("Tmp<process id>-").
struct TLeftover {
    std::string Path, Prefix;
    bool operator==(const TLeftover&) const = default;
};
// The bytes of one entry as a record's list holds it: 'F' and the path, or 'N', the folder and
// the prefix, each field ended by a zero byte. A list is its entries one after another.
std::string LeftoverBytes(const TLeftover& entry);
// The entries of a list. A list cut short (its owner was killed while writing) loses its last
// entry; anything that is no entry ends the list.
std::vector<TLeftover> ParseLeftovers(std::string_view bytes);

} // namespace talo
