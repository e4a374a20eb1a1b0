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
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace talo {
namespace {

// How long a writer waits for another program's save before it gives up, and how often it looks
// at the lock again meanwhile.
constexpr auto LockWait = std::chrono::milliseconds(10000);
constexpr auto LockLookInterval = std::chrono::milliseconds(20);
// How long an empty lock nobody holds must stay empty before it counts as left by a dead writer:
// a live writer locks the file and writes its name into it within microseconds of creating it.
constexpr auto EmptyLockGrace = std::chrono::milliseconds(20);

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

// A lock its writer left empty (killed between creating it and writing its name into it) is taken
// away at once, where QLockFile would count it as live for half a minute. A live writer holds
// the file's own lock (flock) from just after creating it, which the kernel lets go of when the
// writer dies; one caught between the two steps writes its name while this waits, so the file
// does not stay empty. Held while deciding, the lock keeps any other remover off the file.
void RemoveEmptyDeadLock(const QString& lockPath) {
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {};
    if (::fstat(fd, &held) == 0 && held.st_size == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::this_thread::sleep_for(EmptyLockGrace);
        struct stat now {};
        struct stat atPath {};
        // Still empty, and still the file the name leads to.
        if (::fstat(fd, &now) == 0 && now.st_size == 0 && ::stat(name.constData(), &atPath) == 0 &&
            atPath.st_ino == now.st_ino && atPath.st_dev == now.st_dev) {
            ::unlink(name.constData());
            LogLine("settings store: removed the empty lock a stopped writer left: " +
                    lockPath.toStdString());
        }
    }
    ::close(fd);
}

std::function<void()>& LockWaitObserver() {
    static std::function<void()> observer;
    return observer;
}

// The store's lock, waited for while another program saves. A writer that dies while this waits
// leaves its lock behind: one with its name in it QLockFile takes over once that process is gone,
// an empty one is taken away here, each as soon as it is looked at again.
bool LockStore(QLockFile& lock, const QString& lockPath) {
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    for (;;) {
        if (lock.tryLock(0)) return true;
        if (lock.error() != QLockFile::LockFailedError) return false;
        RemoveEmptyDeadLock(lockPath);
        if (lock.tryLock(0)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (LockWaitObserver()) LockWaitObserver()();
        std::this_thread::sleep_for(LockLookInterval);
    }
}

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
        QLockFile lock(path + ".lock");
        saved = LockStore(lock, path + ".lock");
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
