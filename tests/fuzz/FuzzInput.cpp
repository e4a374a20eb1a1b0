/*
 * Writes each fuzz input to one file per extension, in /dev/shm when it exists, rewriting that
 * same path for every later input; a static holder deletes the files at exit.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace fuzzing {
namespace {

struct TInputFiles {
    std::map<std::string, std::string> Paths; // by extension
    ~TInputFiles() {
        for (const auto& [extension, path] : Paths)
            std::remove(path.c_str());
    }
};

std::string Folder() {
    // Memory-backed when the system has it: the fuzzer writes thousands of files a second.
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
    return std::filesystem::temp_directory_path().string();
}

} // namespace

std::string InputFile(const uint8_t* data, size_t size, const std::string& extension) {
    static TInputFiles files;
    // The first call for an extension adds an empty entry, so its path is built only once.
    std::string& path = files.Paths[extension];
    if (path.empty())
        path = Folder() + "/talo-fuzz-" + std::to_string(::getpid()) + "-input" + extension;
    // "wb" truncates, so no bytes of a longer earlier input remain; an empty input leaves an empty
    // file.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (file && size > 0) std::fwrite(data, 1, size, file.get());
    return path;
}

} // namespace fuzzing
