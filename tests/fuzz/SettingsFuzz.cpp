// The settings store file: a key opened, its values read, one value written and saved (which
// reads the file again and moves a damaged one aside).
#include "FuzzInput.h"
#include "Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TStoreFolder {
    fs::path Folder =
        fs::temp_directory_path() / ("talo-fuzz-settings-" + std::to_string(::getpid()));
    TStoreFolder() {
        fs::create_directories(Folder);
        ::setenv("TALO_REGISTRY", (Folder / "store.json").c_str(), 1);
    }
    ~TStoreFolder() { fs::remove_all(Folder); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TStoreFolder store;
    for (const auto& entry : fs::directory_iterator(store.Folder))
        fs::remove_all(entry.path());
    std::ofstream(store.Folder / "store.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    talo::TRegistry registry;
    if (registry.OpenKey("Software\\Quelvo\\Talo", true)) {
        for (const char* name : {"MusicDir", "Width", "Blob"}) {
            registry.ReadString(name);
            registry.ReadInteger(name);
            registry.ReadBinaryData(name);
        }
        registry.WriteInteger("Width", 352);
        registry.CloseKey();
    }
    return 0;
}
