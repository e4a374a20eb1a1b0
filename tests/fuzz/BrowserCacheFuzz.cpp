// The media browsers' page cache "OldFile.obl" as a browser meets it: any bytes as the cache file
// of a folder, then a look-up, a page saved and the cache cleaned. A file outside the cache
// folder must survive whatever the cache names; "@" in a readable cache text stands for this
// process's fuzz folder, so seeds can name the outside file and tricky paths to it.
#include "FuzzInput.h"
#include "TaloBrowserCache.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace TaloBrowser;

struct TFuzzFolder {
    fs::path Root, Cache, Outsider;
    TFuzzFolder() {
        std::error_code error;
        const fs::path base =
            fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        Root = base / ("talo-fuzz-" + std::to_string(::getpid()) + "-browser");
        Cache = Root / "cache";
        Outsider = Root / "keep.obl";
        fs::create_directories(Cache, error);
        std::ofstream(Outsider) << "not a cache page";
    }
    ~TFuzzFolder() {
        std::error_code error;
        fs::remove_all(Root, error);
    }
};

void WriteRaw(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The readable cache with "@" put in place, or the bytes as they are.
void WriteCacheInput(const TFuzzFolder& folder, const uint8_t* data, size_t size) {
    const fs::path file = folder.Cache / CacheFileName;
    ZonFiles::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TCacheFile cache;
    if (!ReadCache(stream, cache)) return WriteRaw(file, data, size);
    std::string text;
    for (char c : cache.Text)
        text += c == '@' ? folder.Root.string() : std::string(1, c);
    cache.Text = text.size() <= size_t(MaxCacheText) ? text : cache.Text;
    WriteCacheFile(file.string(), cache);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzFolder folder;
    WriteCacheInput(folder, data, size);
    TTaloBrowserCache cache(folder.Cache.string(), "");
    const std::string signature = CacheSignature("/p", ".BMP", 2);
    cache.TryCache(signature, "b");
    cache.TryCache(signature, "other");
    talo::TBitmap page(4, 3);
    cache.SavePage(signature, "other", page);
    cache.CleanCache();
    if (!fs::exists(folder.Outsider)) std::abort(); // the cache deleted a file that is not its own
    return 0;
}
