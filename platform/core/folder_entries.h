#pragma once
// The names in a folder, read with the system's own directory calls, for the listings
// of /proc/self/fd and /proc/self/task that count descriptors and threads. Any thread.

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {

// The entries of `folder` but "." and ".."; empty when it cannot be opened, with errno
// saying why. While the listing runs it holds one descriptor of its own.
inline std::optional<std::vector<std::string>> folderEntries(const char* folder) {
    struct Closer {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    const std::unique_ptr<DIR, Closer> dir(::opendir(folder));
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

}  // namespace core
