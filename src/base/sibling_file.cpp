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

}  // namespace

SiblingFile SiblingFile::create(const std::filesystem::path& target, mode_t mode) {
    SiblingFile f;
    std::random_device random;
    std::string stem = ".";
    stem += target.filename().string();
    stem += '.';
    stem += std::to_string(::getpid());
    stem += '.';
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        f.path_ = target.parent_path() / (stem + std::to_string(random()) + ".new");
        const int fd = ::open(f.path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            f.fd_.reset(fd);
            f.made_ = true;
            f.error_ = 0;
            return f;
        }
        f.error_ = errno;
        if (f.error_ != EEXIST) break;
    }
    return f;
}

int SiblingFile::remove() {
    if (!made_) return 0;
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
      error_(other.error_) {
    other.made_ = false;
}

SiblingFile& SiblingFile::operator=(SiblingFile&& other) noexcept {
    if (this != &other) {
        fd_.reset();
        if (made_) ::unlink(path_.c_str());
        path_ = std::move(other.path_);
        fd_ = std::move(other.fd_);
        made_ = other.made_;
        error_ = other.error_;
        other.made_ = false;
    }
    return *this;
}

}  // namespace base
