#include "Leftovers.h"

#include "Log.h"
#include "Paths.h"

#include <QLockFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace talo {
namespace {

// A record is "<pid>-<eight hex digits>" followed by one of these.
constexpr std::string_view kLockEnd = ".lock", kListEnd = ".list", kNewListEnd = ".list.new";
// The list is written again, keeping only the files still there, after this many files.
constexpr size_t kCompactAfter = 64;
// A list longer than this is not from this program; its start is read.
constexpr std::streamsize kMaxListBytes = 16 << 20;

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

// Folders compare without a trailing separator or "." and ".." steps.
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

bool RemoveRegularFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) return false;
    return fs::remove(path, error);
}

int RemoveLeftover(const TLeftover& entry) {
    if (entry.Path.empty()) return 0;
    if (entry.Prefix.empty())
        // Only a temporary's name (see IsTemporaryName) is removed for an entry of a single file.
        return IsTemporaryName(fs::path(entry.Path).filename().string()) &&
                       RemoveRegularFile(entry.Path)
                   ? 1
                   : 0;
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(entry.Path, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with(entry.Prefix) &&
            RemoveRegularFile(it->path()))
            ++removed;
    }
    return removed;
}

std::string ReadList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size_t(kMaxListBytes), '\0');
    in.read(bytes.data(), kMaxListBytes);
    bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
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
        // Kept absolute: the next start may run in another folder.
        std::error_code error;
        const fs::path absolute = fs::absolute(entry.Path, error);
        if (error) return;
        if (!entry.Prefix.empty()) {
            entry.Path = FolderKey(absolute.string());
            if (std::find(names_.begin(), names_.end(), entry) != names_.end()) return;
            names_.push_back(entry);
        } else {
            entry.Path = absolute.lexically_normal().string();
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
    bool Covered(const std::string& file) const {
        const fs::path path(file);
        const std::string folder = FolderKey(path.parent_path().string());
        const std::string name = path.filename().string();
        return std::any_of(names_.begin(), names_.end(), [&](const TLeftover& n) {
            return n.Path == folder && name.starts_with(n.Prefix);
        });
    }

    bool Open() {
        if (opened_) return list_ >= 0;
        opened_ = true;
        const std::string folder = RecordFolder();
        std::error_code error;
        fs::create_directories(folder, error);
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
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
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
        const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && WriteAll(fd, bytes);
        if (fd >= 0) ::close(fd);
        if (!written || std::rename(next.c_str(), list.c_str()) != 0) return;
        ::close(list_);
        list_ = ::open(list.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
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
    return WritableFolder("temp") + "running/";
}

void SetOwnerRecordFolder(const std::string& folder) {
    std::lock_guard lock(folderMutex);
    folderOverride = folder;
}

void RecordTemporary(const std::string& file) {
    if (!file.empty()) Record().Add({file, ""});
}

void RecordTemporaryNames(const std::string& folder, const std::string& prefix) {
    if (!folder.empty() && !prefix.empty()) Record().Add({folder, prefix});
}

int RemoveLeftovers() {
    const std::string folder = RecordFolder();
    std::set<std::string> ids;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string id = name.substr(0, name.find('.'));
        if (IsRecordId(id)) ids.insert(id);
    }
    const std::string own = std::to_string(::getpid()) + "-";
    int removed = 0;
    for (const std::string& id : ids) {
        if (id.starts_with(own)) continue; // this process's, from either copy
        const std::string base = folder + id;
        QLockFile lock(Native(base + std::string(kLockEnd)));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) continue; // its owner runs
        for (const std::string_view end : {kListEnd, kNewListEnd}) {
            for (const TLeftover& entry : ParseLeftovers(ReadList(base + std::string(end))))
                removed += RemoveLeftover(entry);
        }
        // The lists, and what a lock taken over from a dead owner may leave beside itself.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with(id + ".") && name != id + std::string(kLockEnd))
                RemoveRegularFile(it->path());
        }
        lock.unlock();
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
