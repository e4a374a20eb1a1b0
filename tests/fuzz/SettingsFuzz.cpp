// The settings store file: a key opened, its values read, one value written and saved (which
// reads the file again and moves a damaged one aside).
#include "FuzzInput.h"
#include "Registry.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The store file in a folder of the run's own, named by TALO_REGISTRY for the whole run.
struct TStore {
    testsupport::TTempFolder Folder{"fuzz-settings"};
    const fs::path File = Folder.Path() / "store.json";
    testsupport::TScopedRegistry Registry{File};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TStore store;
    for (const auto& entry : fs::directory_iterator(store.Folder.Path()))
        fs::remove_all(entry.path());
    std::ofstream(store.File, std::ios::binary)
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
