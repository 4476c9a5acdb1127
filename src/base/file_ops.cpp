#include "base/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/unique_fd.h"

namespace base {

namespace {

// Repeats `call` while it is interrupted; 0, or the errno of the call that failed.
template <class Call>
int retried(Call call) {
    for (;;) {
        if (call() == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

}  // namespace

Transfer FileOps::pwrite(int fd, const char* buf, size_t n, off_t off) {
    return pwrite_full(fd, buf, n, off);
}

Transfer FileOps::pwritev(int fd, std::vector<iovec>& parts, off_t at) {
    return pwritev_full(fd, parts, at);
}

int FileOps::truncate(int fd, off_t size) {
    return retried([&] { return ::ftruncate(fd, size); });
}

int FileOps::reserve(int fd, off_t length) {
    return retried([&] { return ::fallocate(fd, 0, 0, length); });
}

int FileOps::sync(int fd) {
    const int err = retried([&] { return ::fdatasync(fd); });
    // A file that cannot be synced at all (a FUSE file system without the call) is written
    // through by its file system, or by nobody: either way there is nothing more to ask for.
    return err == EINVAL || err == ENOSYS ? 0 : err;
}

int FileOps::sync_directory(const std::filesystem::path& dir) {
    UniqueFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d.valid()) return errno;
    const int err = retried([&] { return ::fsync(d.get()); });
    // A file system that cannot sync a directory (some network ones: FUSE without the call)
    // keeps its names by itself.
    return err == EINVAL || err == EROFS || err == ENOSYS || err == EOPNOTSUPP ? 0 : err;
}

int FileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileOps::link(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
}

FileOps& FileOps::system() {
    static FileOps ops;  // no state of its own
    return ops;
}

std::filesystem::path directory_of(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace base
