// A settings store of the test's own: while the object lives, TALO_REGISTRY names `file`, so the
// test neither reads nor changes the user's settings, nor another test's.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace testsupport {

class TScopedRegistry {
public:
    explicit TScopedRegistry(const std::filesystem::path& file) {
        ::setenv("TALO_REGISTRY", file.c_str(), 1);
    }
    ~TScopedRegistry() { ::unsetenv("TALO_REGISTRY"); }
    TScopedRegistry(const TScopedRegistry&) = delete;
    TScopedRegistry& operator=(const TScopedRegistry&) = delete;
};

} // namespace testsupport
