#include "xbase/files.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "base/ascii.h"
#include "xbase/error.h"

namespace xbase {

namespace {

// A look-up that failed because the name is not there, or may not be looked at: the answer
// is "none". Any other failure (a file server that does not answer) is not an answer at all.
bool absent(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM;
}

}  // namespace

bool list_names(const fs::path& dir, const std::function<void(std::string_view)>& each) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d && !absent(errno))
        throw os_failure(ErrorKind::Open, dir.filename().string(), "cannot list the directory",
                         errno);
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") each(name);
    }
    ::closedir(d);
    return true;
}

std::optional<fs::path> find_file(const fs::path& path) {
    std::error_code ec;
    if (path.filename().empty()) return std::nullopt;
    if (fs::exists(fs::symlink_status(path, ec))) return path;
    if (ec && !absent(ec.value()))
        throw os_failure(ErrorKind::Open, path.filename().string(), "cannot look up", ec.value());
    const fs::path dir = path.parent_path();
    const std::string want = path.filename().string();
    // Several spellings may exist; the smallest name in byte order is taken so that the
    // answer does not depend on the order the directory lists its entries in. No path object
    // is made for the entries that do not match.
    std::optional<std::string> best;
    list_names(dir, [&](std::string_view name) {
        if (name.size() == want.size() && base::iequal(name, want) && (!best || name < *best))
            best = std::string(name);
    });
    if (!best) return std::nullopt;
    return dir / *best;
}

bool file_exists(const fs::path& path) {
    return find_file(path).has_value();
}

void erase_found(const std::optional<fs::path>& found) {
    if (!found) return;
    if (std::remove(found->c_str()) != 0 && errno != ENOENT)
        throw os_failure(ErrorKind::Io, found->filename().string(), "cannot erase file", errno);
}

void erase_file(const fs::path& path) {
    erase_found(find_file(path));
}

void rename_found(const fs::path& from, const std::optional<fs::path>& found, const fs::path& to) {
    if (!found) throw os_failure(ErrorKind::Open, from.filename().string(), "no such file", ENOENT);
    rename_to(*found, to);
}

void rename_file(const fs::path& from, const fs::path& to) {
    rename_found(from, find_file(from), resolve_for_create(to));
}

void rename_to(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw os_failure(ErrorKind::Io, to.filename().string(),
                         "cannot rename " + from.filename().string(), errno);
}

fs::path resolve_for_create(const fs::path& path) {
    auto found = find_file(path);
    return found ? *found : path;
}

}  // namespace xbase
