// A test's own temporary folder: made fresh and empty under the system's temporary folder, and
// removed with all it holds when the object goes, also when the test failed part-way.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class TTempFolder {
public:
    // `tag` goes into the folder's name, to tell whose folder it is.
    explicit TTempFolder(const std::string& tag = "test") {
        std::string name =
            (std::filesystem::temp_directory_path() / ("talo-" + tag + "-XXXXXX")).string();
        if (!::mkdtemp(name.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
        path_ = name;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder as text ending in '/', so that `Prefix() + name` names an entry in it.
    std::string Prefix() const { return path_.string() + "/"; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
