#include "base/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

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

int FileOps::open(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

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

std::vector<int> FileOps::sync_all(const std::vector<int>& fds) {
    std::vector<int> errors;
    errors.reserve(fds.size());
    for (const int fd : fds) errors.push_back(sync(fd));
    return errors;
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

namespace {

// The system's calls, with the syncs of several files made at once: each on a thread of its
// own but the first, which this thread makes. A thread that cannot be had leaves its sync to
// this thread, after the others.
class SystemOps : public FileOps {
  public:
    std::vector<int> sync_all(const std::vector<int>& fds) override {
        std::vector<int> errors(fds.size(), 0);
        std::vector<std::thread> helpers;
        std::vector<size_t> left;
        for (size_t i = 1; i < fds.size(); ++i) {
            try {
                helpers.emplace_back([this, &fds, &errors, i] { errors[i] = sync(fds[i]); });
            } catch (const std::system_error&) {
                left.push_back(i);
            }
        }
        if (!fds.empty()) errors[0] = sync(fds[0]);
        for (std::thread& t : helpers) t.join();
        for (const size_t i : left) errors[i] = sync(fds[i]);
        return errors;
    }
};

}  // namespace

FileOps& FileOps::system() {
    static SystemOps ops;  // no state of its own
    return ops;
}

std::filesystem::path directory_of(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace base
