#include "Registry.h"

#include "Log.h"
#include "Paths.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QSysInfo>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace talo {
namespace {

// How long a writer waits for another program's save before it gives up, and how often it looks
// at the lock again meanwhile: often, as a program saving one value after another takes the lock
// again soon after it let go of it, and a writer that looks seldom may miss every turn.
constexpr auto LockWait = std::chrono::milliseconds(10000);
constexpr auto LockLookInterval = std::chrono::milliseconds(2);

struct TStoreKey {
    std::string Name;
    std::map<std::string, TRegValue> Values; // by upper-cased name
};
using TStore = std::map<std::string, TStoreKey>; // by upper-cased full path

enum class TLoad { Ok, Missing, Damaged };

const char* RootName(TRegRoot root) {
    switch (root) {
    case TRegRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case TRegRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    default:
        return "HKEY_CURRENT_USER";
    }
}

// "\Software\\Quelvo\" -> "Software\Quelvo": no empty names between separators.
std::string NormalKey(const std::string& key) {
    std::string result, name;
    for (size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\') {
            if (!name.empty()) result += (result.empty() ? "" : "\\") + name;
            name.clear();
        } else {
            name += key[i];
        }
    }
    return result;
}

const char* TypeName(TRegDataType type) {
    switch (type) {
    case TRegDataType::String:
        return "string";
    case TRegDataType::Integer:
        return "dword";
    case TRegDataType::Binary:
        return "binary";
    default:
        return "";
    }
}

std::optional<TRegValue> ValueFromJson(const QString& name, const QJsonValue& json) {
    QJsonObject object = json.toObject();
    QString type = object.value("type").toString();
    QJsonValue data = object.value("data");
    TRegValue value;
    value.Name = name.toStdString();
    if (type == "string" && data.isString()) {
        value.Type = TRegDataType::String;
        value.Text = data.toString().toStdString();
    } else if (type == "dword" && data.isDouble()) {
        double number = data.toDouble();
        if (number < 0 || number > 4294967295.0) return std::nullopt;
        value.Type = TRegDataType::Integer;
        value.Number = static_cast<uint32_t>(number);
    } else if (type == "binary" && data.isString()) {
        auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        value.Type = TRegDataType::Binary;
        value.Bytes.assign(decoded.decoded.begin(), decoded.decoded.end());
    } else {
        return std::nullopt;
    }
    return value;
}

QJsonObject ValueToJson(const TRegValue& value) {
    QJsonObject object;
    object["type"] = TypeName(value.Type);
    switch (value.Type) {
    case TRegDataType::String:
        object["data"] = QString::fromStdString(value.Text);
        break;
    case TRegDataType::Integer:
        object["data"] = static_cast<double>(value.Number);
        break;
    default: {
        QByteArray bytes(reinterpret_cast<const char*>(value.Bytes.data()),
                         static_cast<qsizetype>(value.Bytes.size()));
        object["data"] = QString::fromLatin1(bytes.toBase64());
        break;
    }
    }
    return object;
}

TLoad LoadStore(const QString& path, TStore& store) {
    store.clear();
    QFile file(path);
    if (!file.exists()) return TLoad::Missing;
    if (!file.open(QIODevice::ReadOnly)) return TLoad::Damaged;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return TLoad::Damaged;
    QJsonObject keys = document.object();
    for (auto key = keys.begin(); key != keys.end(); ++key) {
        std::string name = NormalKey(key.key().toStdString());
        TStoreKey& stored = store[AsciiUpper(name)];
        if (stored.Name.empty()) stored.Name = name;
        QJsonObject values = key.value().toObject();
        for (auto value = values.begin(); value != values.end(); ++value) {
            if (auto read = ValueFromJson(value.key(), value.value()))
                stored.Values[AsciiUpper(read->Name)] = std::move(*read);
        }
    }
    return TLoad::Ok;
}

bool SaveStore(const QString& path, const TStore& store) {
    QJsonObject keys;
    for (const auto& [upper, key] : store) {
        QJsonObject values;
        for (const auto& [valueUpper, value] : key.Values)
            values[QString::fromStdString(value.Name)] = ValueToJson(value);
        keys[QString::fromStdString(key.Name)] = values;
    }
    const QByteArray text = QJsonDocument(keys).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A full disk shows only as a short write, which QSaveFile would still commit: the store
    // is replaced only when all of it was written.
    if (file.write(text) != text.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A store file that cannot be read is moved aside, never overwritten, so nothing in it is lost.
void KeepDamagedStore(const QString& path) {
    QString aside =
        path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz");
    if (QFile::rename(path, aside))
        LogLine("settings store " + path.toStdString() + " is damaged; kept as " +
                aside.toStdString());
}

std::function<void()>& LockWaitObserver() {
    static std::function<void()> observer;
    return observer;
}

// Whether a lock in an earlier build's form ("pid\nprogram\nhost\n...", as QLockFile writes it),
// found free, is one its writer has just let go of and is about to remove: it names a process
// that still runs that program here, and it was written no longer ago than a save may wait. Any
// other is left by a killed writer.
bool EarlierWriterLetsGo(const QString& lockPath, const struct stat& lock) {
    qint64 pid = 0;
    QString host, program;
    if (!QLockFile(lockPath).getLockInfo(&pid, &host, &program) || pid <= 0 || pid == ::getpid())
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return false;
    const auto written = std::chrono::system_clock::from_time_t(lock.st_mtim.tv_sec);
    if (std::chrono::system_clock::now() - written > LockWait) return false;
    // A process gone, a zombie, or another program that took the id since gives no name here.
    QString running = QFileInfo(QFile::symLinkTarget(QString("/proc/%1/exe").arg(pid))).fileName();
    if (running.endsWith(" (deleted)")) running.chop(10); // its program file was replaced since
    return !running.isEmpty() && running == QFileInfo(program).fileName();
}

// The store's lock: the kernel's lock (flock) on a lock file beside the store that stays where it
// is. The kernel lets go of it when its holder ends, however it ends, so a lock is never judged
// stale and taken from a live writer. An earlier build, which may still run beside this one, takes
// the same flock on the same file (QLockFile) but makes the file for each save and removes it
// after: a lock no longer at its name, or one such a writer has let go of but not yet removed, is
// not taken.
class TStoreLock {
public:
    TStoreLock() = default;
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;
    ~TStoreLock() { Close(); }

    // Waits for another program's save up to LockWait; false when it is still held then, or when
    // the lock cannot be made (the failure is logged).
    bool Take(const QString& lockPath) {
        const auto deadline = std::chrono::steady_clock::now() + LockWait;
        for (;;) {
            const TTry tried = TryOnce(lockPath);
            if (tried == TTry::Taken) return true;
            if (tried == TTry::Failed) return false;
            if (std::chrono::steady_clock::now() >= deadline) {
                LogLine("settings store: another program held the lock " + lockPath.toStdString() +
                        " for too long");
                return false;
            }
            if (tried == TTry::Gone) continue; // a new file is at the name: look at once
            if (LockWaitObserver()) LockWaitObserver()();
            std::this_thread::sleep_for(LockLookInterval);
        }
    }

private:
    enum class TTry { Taken, Held, Gone, Failed };

    // The file stays open while this waits, so each look is one call.
    TTry TryOnce(const QString& lockPath) {
        const QByteArray name = QFile::encodeName(lockPath);
        if (fd_ < 0) {
            // Open for writing: on a network folder an exclusive flock is a write lock.
            constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
            fd_ = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0666);
            if (fd_ < 0 && errno == EACCES) fd_ = ::open(name.constData(), O_RDONLY | flags);
            if (fd_ < 0) {
                LogLine("settings store: cannot open the lock " + lockPath.toStdString() + ": " +
                        std::strerror(errno));
                return TTry::Failed;
            }
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK || errno == EINTR) return TTry::Held;
            LogLine("settings store: cannot lock " + lockPath.toStdString() + ": " +
                    std::strerror(errno));
            Close();
            return TTry::Failed;
        }
        // An earlier build removes a lock it holds; one no longer at its name locks nothing.
        struct stat held {};
        struct stat atPath {};
        if (::fstat(fd_, &held) != 0 || ::stat(name.constData(), &atPath) != 0 ||
            held.st_ino != atPath.st_ino || held.st_dev != atPath.st_dev) {
            Close();
            return TTry::Gone;
        }
        if (held.st_size > 0) {
            if (EarlierWriterLetsGo(lockPath, held)) {
                Close(); // it is about to remove the lock: look again
                return TTry::Held;
            }
            // Left by a killed writer: emptied, so a reused process id never makes it look live.
            (void)!::ftruncate(fd_, 0);
        }
        return TTry::Taken;
    }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

} // namespace

void SetStoreLockWaitObserver(std::function<void()> observer) {
    LockWaitObserver() = std::move(observer);
}

std::string RegistryFile() {
    const char* named = std::getenv("TALO_REGISTRY");
    if (named && *named) return named;
    return UserConfigFolder() + "registry.json";
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    return Open(key, canCreate, true);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    return Open(key, false, false);
}

bool TRegistry::Open(const std::string& key, bool canCreate, bool writable) {
    CloseKey();
    keyPath_ = std::string(RootName(RootKey)) + "\\" + NormalKey(key);
    TStore store;
    QString path = QString::fromStdString(RegistryFile());
    if (LoadStore(path, store) == TLoad::Damaged)
        LogLine("settings store " + path.toStdString() + " cannot be read");
    auto found = store.find(AsciiUpper(keyPath_));
    if (found == store.end() && !canCreate) return false;
    if (found != store.end()) values_ = std::move(found->second.Values);
    created_ = found == store.end();
    writable_ = writable;
    open_ = true;
    return true;
}

bool TRegistry::CloseKey() {
    bool saved = true;
    if (open_ && writable_ && (created_ || !changes_.empty())) {
        QString path = QString::fromStdString(RegistryFile());
        QDir().mkpath(QFileInfo(path).absolutePath());
        TStoreLock lock;
        saved = lock.Take(path + ".lock");
        if (saved) {
            TStore store;
            if (LoadStore(path, store) == TLoad::Damaged) KeepDamagedStore(path);
            TStoreKey& key = store[AsciiUpper(keyPath_)];
            if (key.Name.empty()) key.Name = keyPath_;
            for (auto& [upper, value] : changes_)
                key.Values[upper] = std::move(value);
            saved = SaveStore(path, store);
        }
        if (!saved) LogLine("settings could not be saved to " + path.toStdString());
    }
    open_ = writable_ = created_ = false;
    values_.clear();
    changes_.clear();
    return saved;
}

const TRegValue* TRegistry::Find(const std::string& name) const {
    if (!open_) return nullptr;
    auto found = values_.find(AsciiUpper(name));
    return found == values_.end() ? nullptr : &found->second;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return Find(name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
    const TRegValue* value = Find(name);
    return value ? value->Type : TRegDataType::None;
}

std::optional<std::string> TRegistry::ReadString(const std::string& name) const {
    const TRegValue* value = Find(name);
    if (!value || value->Type != TRegDataType::String) return std::nullopt;
    return value->Text;
}

std::optional<uint32_t> TRegistry::ReadInteger(const std::string& name) const {
    const TRegValue* value = Find(name);
    if (!value || value->Type != TRegDataType::Integer) return std::nullopt;
    return value->Number;
}

std::optional<bool> TRegistry::ReadBool(const std::string& name) const {
    auto number = ReadInteger(name);
    if (!number) return std::nullopt;
    return *number != 0;
}

std::optional<std::vector<uint8_t>> TRegistry::ReadBinaryData(const std::string& name) const {
    const TRegValue* value = Find(name);
    if (!value || value->Type != TRegDataType::Binary) return std::nullopt;
    return value->Bytes;
}

bool TRegistry::Write(TRegValue value) {
    if (!open_ || !writable_) return false;
    std::string upper = AsciiUpper(value.Name);
    // A value keeps the spelling of its name that was stored first.
    if (auto old = values_.find(upper); old != values_.end()) value.Name = old->second.Name;
    values_[upper] = value;
    changes_[upper] = std::move(value);
    return true;
}

bool TRegistry::WriteString(const std::string& name, const std::string& text) {
    return Write({name, TRegDataType::String, text, 0, {}});
}

bool TRegistry::WriteInteger(const std::string& name, uint32_t number) {
    return Write({name, TRegDataType::Integer, {}, number, {}});
}

bool TRegistry::WriteBool(const std::string& name, bool flag) {
    return WriteInteger(name, flag);
}

bool TRegistry::WriteBinaryData(const std::string& name, const std::vector<uint8_t>& bytes) {
    return Write({name, TRegDataType::Binary, {}, 0, bytes});
}

} // namespace talo
