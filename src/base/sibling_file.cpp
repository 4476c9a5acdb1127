/*
 * Builds a file in the target's directory and brings it under the target's name once it is whole.
 * Creation yields either a named file or an unnamed one, and on_hidden_name finds the free names
 * for both create and name_beside. The caller writes through the descriptor, then put_in_place
 * closes it and links or renames the file. made_ tells the destructor, the move assignment and
 * remove() whether a hidden name is still theirs to unlink.
 */
#include "base/sibling_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace base {

namespace {

// Names tried before a directory full of taken names counts as a failure.
constexpr int kAttempts = 100;

// Tries `make` on hidden names beside `target` until one is not taken; sets `path` to the
// last name tried. 0, or the errno of the last try.
template <class Make>
int on_hidden_name(const std::filesystem::path& target, std::filesystem::path& path, Make make) {
    std::random_device random;
    std::string stem = ".";
    stem += target.filename().string();
    stem += '.';
    stem += std::to_string(::getpid());
    stem += '.';
    // Starting from EEXIST lets the first attempt run; afterwards only a taken name earns another,
    // and success or a different error ends the loop.
    int error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        // For target "mail/a.dbf", process 42 and random number 7 this gives
        // "mail/.a.dbf.42.7.new".
        path = target.parent_path() / (stem + std::to_string(random()) + ".new");
        error = make(path) ? 0 : errno;
    }
    return error;
}

std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

SiblingFile SiblingFile::create(const std::filesystem::path& target, mode_t mode) {
    SiblingFile f;
    f.error_ = on_hidden_name(target, f.path_, [&](const std::filesystem::path& p) {
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) return false;
        f.fd_.reset(fd);
        return true;
    });
    f.made_ = f.error_ == 0;
    return f;
}

SiblingFile SiblingFile::create_unnamed(const std::filesystem::path& target, mode_t mode) {
    // A bare file name has an empty parent path, which open() would refuse, so "." stands in for
    // it.
    const std::filesystem::path dir =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Whatever the reason for the refusal, the named way is tried, and its error is the one the
    // caller sees.
    if (fd < 0) return create(target, mode);
    SiblingFile f;
    f.fd_.reset(fd);
    f.unnamed_ = true;
    return f;
}

int SiblingFile::name_beside(const std::filesystem::path& target, FileOps& ops) {
    const std::string self = descriptor_path(fd_.get());
    const int err = on_hidden_name(target, path_, [&](const std::filesystem::path& p) {
        const int e = ops.link(self, p);
        // FileOps returns its error as a value, but on_hidden_name reads errno, so it is copied
        // there.
        errno = e;
        return e == 0;
    });
    if (err != 0) return err;
    unnamed_ = false;
    made_ = true;
    return 0;
}

int SiblingFile::put_in_place(const std::filesystem::path& target, Durable durable, FileOps& ops) {
    const bool sync = durable == Durable::Yes;
    if (sync)
        if (const int err = ops.sync(fd_.get()); err != 0) return err;
    const auto named = [&] { return sync ? ops.sync_directory(directory_of(target)) : 0; };
    if (unnamed_) {
        const std::string self = descriptor_path(fd_.get());
        const int linked = ops.link(self, target);
        if (linked == 0) {
            // made_ stays false, so the destructor will not unlink the target.
            unnamed_ = false;
            path_ = target;
            // The name was free: taking the file away again leaves the directory as it was.
            int err = fd_.close();
            if (err == 0) err = named();
            if (err != 0) ::unlink(target.c_str());
            return err;
        }
        if (linked != EEXIST) return linked;
        if (const int err = name_beside(target, ops); err != 0) return err;
    }
    if (const int err = fd_.close(); err != 0) return err;
    if (const int err = ops.rename(path_, target); err != 0) return err;
    // Cleared before the directory sync: path_ becomes the target, and a failed sync must not make
    // the destructor delete it.
    made_ = false;
    path_ = target;
    return named();
}

int SiblingFile::remove() {
    if (!made_) return 0;
    // Cleared before the unlink, so the destructor does not try again even when this one fails.
    made_ = false;
    return ::unlink(path_.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

SiblingFile::~SiblingFile() {
    fd_.reset();
    if (made_) ::unlink(path_.c_str());
}

SiblingFile::SiblingFile(SiblingFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::move(other.fd_)),
      made_(other.made_),
      unnamed_(other.unnamed_),
      error_(other.error_) {
    // Without this the moved-from object would unlink the file its new owner is using.
    other.made_ = false;
    other.unnamed_ = false;
}

SiblingFile& SiblingFile::operator=(SiblingFile&& other) noexcept {
    if (this != &other) {
        // The file held until now is dropped first, while path_ still names it.
        fd_.reset();
        if (made_) ::unlink(path_.c_str());
        path_ = std::move(other.path_);
        fd_ = std::move(other.fd_);
        made_ = other.made_;
        unnamed_ = other.unnamed_;
        error_ = other.error_;
        other.made_ = false;
        other.unnamed_ = false;
    }
    return *this;
}

}  // namespace base
