#include "Leftovers.h"

#include "Log.h"
#include "Paths.h"

#include <QLockFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace talo {
namespace {

// A record is "<pid>-<eight hex digits>" followed by one of these.
constexpr std::string_view kLockEnd = ".lock", kListEnd = ".list", kNewListEnd = ".list.new";
// The list is written again, keeping only the files still there, after this many files.
constexpr size_t kCompactAfter = 64;
// A list longer than this is not from this program; its start is read.
constexpr size_t kMaxListBytes = 16 << 20;
// Folders the clean-up keeps open at once: records may name thousands, and a process may hold
// only so many descriptors (often 1,024); one reached again after they were closed is walked
// again.
constexpr size_t kOpenFolders = 16;
// Composed pictures are "Tmp<process id>-<number>" with this ending.
constexpr std::string_view kPictureStart = "Tmp", kPictureEnd = ".bmp";

std::mutex folderMutex;
std::string folderOverride;

std::string RecordFolder() {
    std::lock_guard lock(folderMutex);
    if (folderOverride.empty()) return OwnerRecordFolder();
    return folderOverride.back() == '/' ? folderOverride : folderOverride + '/';
}

QString Native(const std::string& path) {
    return QString::fromLocal8Bit(path);
}

// The record folder's path without a trailing separator or "." and ".." steps.
std::string FolderKey(const std::string& folder) {
    std::string key = fs::path(folder).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

bool IsRecordId(std::string_view id) {
    const size_t dash = id.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == id.size()) return false;
    return std::all_of(id.begin(), id.begin() + long(dash),
                       [](char c) { return c >= '0' && c <= '9'; }) &&
           std::all_of(id.begin() + long(dash) + 1, id.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The start of the names of the composed pictures of process `owner`: "Tmp<owner>-".
std::string PicturePrefix(std::string_view owner) {
    return std::string(kPictureStart) + std::string(owner) + "-";
}

// The process id in a composed picture's name ("Tmp<id>-<number>.bmp"); empty for any other name.
std::string_view PictureOwner(std::string_view name) {
    if (!name.starts_with(kPictureStart) || !name.ends_with(kPictureEnd)) return {};
    name.remove_prefix(kPictureStart.size());
    name.remove_suffix(kPictureEnd.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || !IsDigits(name.substr(dash + 1))) return {};
    const std::string_view owner = name.substr(0, dash);
    return IsDigits(owner) ? owner : std::string_view();
}

class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The folder a record names, reached from "/" one step at a time through no symbolic link and
// no ".." step. Owners record real paths (RealPath), so a link or a ".." on one was put there
// afterwards and could lead anywhere. The descriptor only reaches the files in the folder.
TFd OpenRecordedFolder(const std::string& folder) {
    if (!IsOwnPath(folder)) return TFd();
    TFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (size_t start = 1; at && start < folder.size();) {
        const size_t end = std::min(folder.find('/', start), folder.size());
        const std::string step = folder.substr(start, end - start);
        start = end + 1;
        if (step.empty() || step == ".") continue;
        if (step == "..") return TFd();
        at = TFd(::openat(at.get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at;
}

bool OnlyUserWrites(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The record folder, when it is a folder that no one but this user can write; made (for this
// user alone) when `make` is set and it is missing.
TFd OpenRecordFolder(const std::string& folder, bool make) {
    const std::string key = FolderKey(folder);
    if (make) {
        std::error_code error;
        fs::create_directories(fs::path(key).parent_path(), error);
        ::mkdir(key.c_str(), 0700);
    }
    // The folder itself, never a symbolic link in its place.
    TFd fd(::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd) return fd;
    if (::fstat(fd.get(), &st) != 0) return TFd();
    if (OnlyUserWrites(st)) return fd;
    // A folder of this user's that the group may write (made under a group-sharing umask) is
    // closed to others from now on; what they could have put there is not read this time.
    if (st.st_uid == ::geteuid() && ::fchmod(fd.get(), st.st_mode & S_IRWXU) == 0 && make)
        return fd;
    LogLine("temporaries: " + key + " is not this user's alone; its records are not used");
    return TFd();
}

// Calls `visit` with the name of every entry of the open folder.
void ForEachName(int folder, const std::function<void(std::string_view)>& visit) {
    // Opened again for reading: `folder` may only reach the files in it (O_PATH).
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* list = ::fdopendir(copy);
    if (!list) {
        ::close(copy);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") visit(name);
    }
    ::closedir(list);
}

bool IsOwnRegular(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// A regular file of this user's in the open folder, or missing (`missing` says which); never a
// pipe, device or symbolic link.
bool IsOwnRegularFile(int folder, const std::string& name, bool* missing = nullptr) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (missing) *missing = errno == ENOENT;
        return false;
    }
    if (missing) *missing = false;
    return IsOwnRegular(st);
}

// `name` in the open folder opened with `flags` (never following a symbolic link), kept only
// when what was opened is a regular file of this user's: it may have been swapped since it was
// looked at. `st` receives what was opened.
TFd OpenOwnFile(int folder, const std::string& name, int flags, struct stat& st, mode_t mode = 0) {
    TFd fd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd || ::fstat(fd.get(), &st) != 0 || !IsOwnRegular(st)) return TFd();
    return fd;
}

// Removes `name` from the open folder when it is a regular file of this user's; a symbolic link
// is neither followed nor removed.
bool RemoveOwnFile(int folder, const std::string& name) {
    return IsOwnRegularFile(folder, name) && ::unlinkat(folder, name.c_str(), 0) == 0;
}

// What the entries of the records name, each folder reached (OpenRecordedFolder) and read once
// however many entries name it.
class TRecordedFolders {
public:
    // A single file's entry: only a temporary's name (see IsTemporaryName).
    int RemoveTemporary(const std::string& path) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return 0;
        const std::string name = path.substr(slash + 1);
        if (!IsTemporaryName(name)) return 0;
        const TFolder& f = Reach(slash == 0 ? "/" : path.substr(0, slash));
        return f.Fd && RemoveOwnFile(f.Fd.get(), name) ? 1 : 0;
    }

    // A folder's entry: the composed pictures of process `owner` in it.
    int RemovePictures(const std::string& folder, std::string_view owner) {
        TFolder& f = Reach(folder);
        if (!f.Fd) return 0;
        if (!f.Listed) {
            f.Listed = true;
            ForEachName(f.Fd.get(), [&](std::string_view name) {
                const std::string_view pictureOwner = PictureOwner(name);
                if (!pictureOwner.empty()) f.ByOwner[std::string(pictureOwner)].emplace_back(name);
            });
        }
        const auto pictures = f.ByOwner.find(owner);
        if (pictures == f.ByOwner.end()) return 0;
        int removed = 0;
        for (const std::string& name : pictures->second)
            removed += RemoveOwnFile(f.Fd.get(), name) ? 1 : 0;
        f.ByOwner.erase(pictures);
        return removed;
    }

private:
    struct TFolder {
        bool Reached = false;
        TFd Fd; // once reached: the folder, or none when it cannot be reached
        bool Listed = false;
        // The composed pictures in it by the process id in their names, once listed.
        std::map<std::string, std::vector<std::string>, std::less<>> ByOwner;
    };

    TFolder& Reach(const std::string& folder) {
        TFolder& f = folders_[folder];
        if (f.Reached) return f;
        if (open_ == kOpenFolders) {
            for (auto& [path, other] : folders_) {
                other.Fd = TFd();
                other.Reached = false;
            }
            open_ = 0;
        }
        f.Reached = true;
        f.Fd = OpenRecordedFolder(folder);
        open_ += f.Fd ? 1 : 0;
        return f;
    }

    std::map<std::string, TFolder> folders_;
    size_t open_ = 0; // folders open now
};

// Whether a process of this id runs now: the record's owner, or a process that took its id since.
bool ProcessRuns(std::string_view id) {
    long pid = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), pid);
    if (error != std::errc() || end != id.data() + id.size() || pid <= 0 || pid > INT32_MAX)
        return true; // no process id of this system: the record is not touched
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The lock `name` of a record in the open record folder, taken as its owner took it: QLockFile
// holds flock on it for the owner's whole life, so it is free only once the owner has ended. A
// missing lock is made. None when it is held (by the owner, or by another start clearing up),
// or when it is no regular file of this user's. Unlike QLockFile this writes and syncs nothing.
TFd TakeEndedLock(int folder, const std::string& name) {
    bool missing = false;
    if (!IsOwnRegularFile(folder, name, &missing) && !missing) {
        LogLine("temporaries: " + name + " is no lock of this user's; its record is left");
        return TFd();
    }
    struct stat st;
    // Open for writing: on a network folder (NFS) an exclusive flock is a write lock, refused on
    // a file open only for reading. A lock this user may not write is opened for reading, which
    // a local folder's flock takes.
    constexpr int lockFlags = O_NONBLOCK | O_NOCTTY;
    TFd fd = missing ? OpenOwnFile(folder, name, O_RDWR | O_CREAT | O_EXCL, st, 0600)
                     : OpenOwnFile(folder, name, O_RDWR | lockFlags, st);
    if (!fd && !missing && errno == EACCES)
        fd = OpenOwnFile(folder, name, O_RDONLY | lockFlags, st);
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return TFd();
    return fd;
}

// The list `name` in the open record folder, read only when it is a regular file of this
// user's, opened so that nothing can block, and read by its own length (up to kMaxListBytes).
std::string ReadList(int folder, const std::string& name) {
    bool missing = false;
    std::string bytes;
    if (!IsOwnRegularFile(folder, name, &missing)) {
        if (!missing) LogLine("temporaries: " + name + " is no list of this user's; not read");
        return bytes;
    }
    struct stat st;
    const TFd fd = OpenOwnFile(folder, name, O_RDONLY | O_NONBLOCK, st);
    if (!fd) return bytes;
    bytes.resize(std::min(size_t(std::max<off_t>(st.st_size, 0)), kMaxListBytes));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bytes.resize(done);
    return bytes;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// This copy's owner record, made with the first temporary it notes.
class TOwnerRecord {
public:
    ~TOwnerRecord() {
        std::lock_guard guard(mutex_);
        if (list_ >= 0) ::close(list_);
        std::error_code error;
        fs::remove(base_ + std::string(kListEnd), error);
        fs::remove(base_ + std::string(kNewListEnd), error);
        lock_.reset(); // the lock goes last: a list without one is an ended owner's
    }

    void Add(TLeftover entry) {
        std::lock_guard guard(mutex_);
        entry.Path = RealPath(entry.Path, entry.Prefix.empty());
        if (entry.Path.empty()) return;
        if (!entry.Prefix.empty()) {
            if (std::find(names_.begin(), names_.end(), entry) != names_.end()) return;
            names_.push_back(entry);
        } else {
            if (Covered(entry.Path)) return;
            files_.push_back(entry.Path);
        }
        if (!Open()) return;
        if (!WriteAll(list_, LeftoverBytes(entry))) {
            LogLine("temporaries: cannot add to " + base_ + std::string(kListEnd));
            return;
        }
        if (files_.size() > kCompactAfter) Compact();
    }

private:
    // The path as the next start reaches it (OpenRecordedFolder): absolute, as that start may run
    // in another folder, and through no symbolic link, resolved now. For a file, its folder's
    // path. Empty when it cannot be resolved: nothing of it is there to leave behind.
    static std::string RealPath(const std::string& path, bool file) {
        std::error_code error;
        const fs::path absolute = fs::absolute(path, error);
        const fs::path real = fs::canonical(file ? absolute.parent_path() : absolute, error);
        if (error) {
            LogLine("temporaries: cannot resolve " + path + "; not noted");
            return "";
        }
        return file ? (real / absolute.filename()).string() : real.string();
    }

    bool Covered(const std::string& file) const {
        const fs::path path(file);
        const std::string folder = path.parent_path().string();
        const std::string name = path.filename().string();
        return std::any_of(names_.begin(), names_.end(), [&](const TLeftover& n) {
            return n.Path == folder && name.starts_with(n.Prefix);
        });
    }

    bool Open() {
        if (opened_) return list_ >= 0;
        opened_ = true;
        const std::string folder = RecordFolder();
        if (!OpenRecordFolder(folder, true)) {
            LogLine("temporaries: no owner record in " + folder +
                    "; what a killed run leaves stays behind");
            return false;
        }
        std::random_device device;
        for (int attempt = 0; attempt < 4 && !lock_; ++attempt) {
            char id[32];
            std::snprintf(id, sizeof id, "%ld-%08x", long(::getpid()), unsigned(device()));
            base_ = folder + id;
            lock_ = std::make_unique<QLockFile>(Native(base_ + std::string(kLockEnd)));
            lock_->setStaleLockTime(0); // held for the process's whole life
            if (!lock_->tryLock(0)) lock_.reset();
        }
        if (lock_)
            list_ = ::open((base_ + std::string(kListEnd)).c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (list_ < 0) {
            LogLine("temporaries: no owner record in " + folder +
                    "; what a killed run leaves stays behind");
            lock_.reset();
            return false;
        }
        return true;
    }

    // Written again under a new name and renamed over the list, so a kill leaves either list.
    void Compact() {
        files_.erase(std::remove_if(files_.begin(), files_.end(),
                                    [](const std::string& file) {
                                        std::error_code error;
                                        return !fs::exists(fs::symlink_status(file, error));
                                    }),
                     files_.end());
        std::string bytes;
        for (const TLeftover& n : names_)
            bytes += LeftoverBytes(n);
        for (const std::string& file : files_)
            bytes += LeftoverBytes({file, ""});
        const std::string list = base_ + std::string(kListEnd);
        const std::string next = base_ + std::string(kNewListEnd);
        const int fd =
            ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && WriteAll(fd, bytes);
        if (fd >= 0) ::close(fd);
        if (!written || std::rename(next.c_str(), list.c_str()) != 0) return;
        ::close(list_);
        list_ = ::open(list.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (list_ < 0) LogLine("temporaries: cannot open " + list + " again");
    }

    std::mutex mutex_;
    bool opened_ = false;
    std::string base_; // the record's folder and id
    std::unique_ptr<QLockFile> lock_;
    int list_ = -1; // the list, open for appending
    std::vector<TLeftover> names_;
    std::vector<std::string> files_;
};

TOwnerRecord& Record() {
    static TOwnerRecord record;
    return record;
}

} // namespace

std::string OwnerRecordFolder() {
    // The records say what a start removes, so they are kept where no one else can write: in the
    // program folder only when it is this user's alone, otherwise (a shared or read-only
    // install) in the user's data folder.
    const std::string program = ProgramFolder();
    struct stat st;
    const bool own = ::stat(program.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                     OnlyUserWrites(st) && IsFolderWritable(program);
    return (own ? program : UserDataFolder()) + "temp/running/";
}

void SetOwnerRecordFolder(const std::string& folder) {
    std::lock_guard lock(folderMutex);
    folderOverride = folder;
}

void RecordTemporary(const std::string& file) {
    if (!file.empty()) Record().Add({file, ""});
}

std::string ComposedPictureName(int number) {
    return PicturePrefix(std::to_string(::getpid())) + std::to_string(number) +
           std::string(kPictureEnd);
}

void RecordComposedPictures(const std::string& folder) {
    if (!folder.empty()) Record().Add({folder, PicturePrefix(std::to_string(::getpid()))});
}

int RemoveLeftovers() {
    const std::string folder = RecordFolder();
    const TFd records = OpenRecordFolder(folder, false);
    if (!records) return 0;
    // One pass over the folder: the files of each record.
    std::map<std::string, std::vector<std::string>> recordFiles;
    ForEachName(records.get(), [&](std::string_view name) {
        const std::string_view id = name.substr(0, name.find('.'));
        if (IsRecordId(id)) recordFiles[std::string(id)].emplace_back(name);
    });
    const std::string own = std::to_string(::getpid()) + "-";
    TRecordedFolders named;
    int removed = 0;
    for (const auto& [id, files] : recordFiles) {
        if (id.starts_with(own)) continue; // this process's, from either copy
        // Its owner runs; or another process has its id, and may be making pictures of the
        // same names: the record waits for a later start.
        const std::string_view owner = std::string_view(id).substr(0, id.find('-'));
        if (ProcessRuns(owner)) continue;
        const std::string lockName = id + std::string(kLockEnd);
        const TFd lock = TakeEndedLock(records.get(), lockName);
        if (!lock) continue;
        for (const std::string_view end : {kListEnd, kNewListEnd}) {
            const std::string list = id + std::string(end);
            if (std::find(files.begin(), files.end(), list) == files.end()) continue;
            for (const TLeftover& entry : ParseLeftovers(ReadList(records.get(), list))) {
                if (entry.Prefix.empty())
                    removed += named.RemoveTemporary(entry.Path);
                else if (entry.Prefix == PicturePrefix(owner))
                    removed += named.RemovePictures(entry.Path, owner);
            }
        }
        // The lists, what an earlier take-over of the lock may have left beside it, the lock.
        for (const std::string& name : files)
            if (name != lockName) RemoveOwnFile(records.get(), name);
        RemoveOwnFile(records.get(), lockName);
    }
    if (removed > 0)
        LogLine("removed " + std::to_string(removed) + " temporaries that ended runs left");
    return removed;
}

std::string LeftoverBytes(const TLeftover& entry) {
    std::string bytes(1, entry.Prefix.empty() ? 'F' : 'N');
    bytes += entry.Path;
    bytes += '\0';
    if (!entry.Prefix.empty()) {
        bytes += entry.Prefix;
        bytes += '\0';
    }
    return bytes;
}

std::vector<TLeftover> ParseLeftovers(std::string_view bytes) {
    std::vector<TLeftover> entries;
    size_t at = 0;
    // The next field, up to its zero byte; false when the list ends inside it.
    auto field = [&](std::string& out) {
        const size_t zero = bytes.find('\0', at);
        if (zero == std::string_view::npos) return false;
        out.assign(bytes.substr(at, zero - at));
        at = zero + 1;
        return true;
    };
    while (at < bytes.size()) {
        const char kind = bytes[at++];
        TLeftover entry;
        if (kind == 'F') {
            if (!field(entry.Path)) break;
        } else if (kind == 'N') {
            if (!field(entry.Path) || !field(entry.Prefix) || entry.Prefix.empty()) break;
        } else {
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace talo
