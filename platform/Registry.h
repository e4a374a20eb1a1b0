// The settings store shared by the editor, the tools and the media library: a tree of keys under
// the registry's roots holding typed values (string, DWORD, binary), kept in one file in the
// user's configuration folder ($TALO_REGISTRY names another file). Key and value names ignore
// letter case, as the system registry's do.
//
// Reads see the file as it was when the key was opened. Writes are collected and saved when the
// key is closed: under a lock shared by all processes the file is read again, only this key's
// changes are applied to it and it is replaced atomically, so values another program wrote in
// the meantime are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talo {

enum class TRegRoot { ClassesRoot, CurrentUser, LocalMachine };
constexpr TRegRoot HKEY_CLASSES_ROOT = TRegRoot::ClassesRoot;
constexpr TRegRoot HKEY_CURRENT_USER = TRegRoot::CurrentUser;
constexpr TRegRoot HKEY_LOCAL_MACHINE = TRegRoot::LocalMachine;

enum class TRegDataType { None, String, Integer, Binary };

// The store's file: $TALO_REGISTRY when set, else "registry.json" in the configuration folder.
std::string RegistryFile();

// Called on the saving thread each time a save finds the store's lock held by another program
// and waits before looking at it again, so a test can act while a save waits; none by default.
void SetStoreLockWaitObserver(std::function<void()> observer);

struct TRegValue {
    std::string Name; // as first written
    TRegDataType Type = TRegDataType::None;
    std::string Text;           // String
    uint32_t Number = 0;        // Integer (DWORD)
    std::vector<uint8_t> Bytes; // Binary
};

class TRegistry {
public:
    explicit TRegistry(TRegRoot root = HKEY_CURRENT_USER) : RootKey(root) {}
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Root of the keys opened from now on.
    TRegRoot RootKey;

    // Opens "Software\Quelvo\Talo" (backslash-separated, from the root) for reading and writing;
    // with `canCreate` a missing key is created. False when the key is missing and may not be
    // created. Closes a key that is open.
    bool OpenKey(const std::string& key, bool canCreate);
    // Opens an existing key for reading only.
    bool OpenKeyReadOnly(const std::string& key);
    // Saves what was written to the open key; false when saving failed (the failure is logged).
    bool CloseKey();

    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;
    // Values of another type or missing values give nothing.
    std::optional<std::string> ReadString(const std::string& name) const;
    std::optional<uint32_t> ReadInteger(const std::string& name) const;
    std::optional<bool> ReadBool(const std::string& name) const; // nonzero integer: true
    std::optional<std::vector<uint8_t>> ReadBinaryData(const std::string& name) const;

    // False when no key is open for writing.
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteInteger(const std::string& name, uint32_t value);
    bool WriteBool(const std::string& name, bool value);
    bool WriteBinaryData(const std::string& name, const std::vector<uint8_t>& value);

private:
    bool Open(const std::string& key, bool canCreate, bool writable);
    bool Write(TRegValue value);
    const TRegValue* Find(const std::string& name) const;

    bool open_ = false;
    bool writable_ = false;
    bool created_ = false;
    std::string keyPath_;                      // root name + "\" + key, as the caller spelled it
    std::map<std::string, TRegValue> values_;  // the open key, by upper-cased name
    std::map<std::string, TRegValue> changes_; // written since the key was opened
};

} // namespace talo
