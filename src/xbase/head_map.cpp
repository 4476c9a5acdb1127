#include "xbase/head_map.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace xbase {

HeadMap::HeadMap(int fd, FileSystem kind) {
    if (kind != FileSystem::Local) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    void* p = ::mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return;
    // A mapping holds the open file description, and with it the handle's locks, as a
    // descriptor does. A child forked without exec keeps the descriptors it did not close,
    // but no mapping: closing them lets go of the file and its locks, as before.
    (void)::madvise(p, static_cast<size_t>(page), MADV_DONTFORK);
    base_ = static_cast<char*>(p);
    length_ = static_cast<size_t>(page);
}

HeadMap::~HeadMap() {
    unmap();
}

HeadMap::HeadMap(HeadMap&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      limit_(std::exchange(other.limit_, 0)) {}

HeadMap& HeadMap::operator=(HeadMap&& other) noexcept {
    if (this != &other) {
        unmap();
        base_ = std::exchange(other.base_, nullptr);
        length_ = std::exchange(other.length_, 0);
        limit_ = std::exchange(other.limit_, 0);
    }
    return *this;
}

void HeadMap::unmap() {
    if (base_ != nullptr) ::munmap(base_, length_);
    base_ = nullptr;
    length_ = 0;
    limit_ = 0;
}

void HeadMap::set_limit(off_t bytes) {
    limit_ = base_ == nullptr ? 0 : std::clamp<off_t>(bytes, 0, static_cast<off_t>(length_));
}

bool HeadMap::covers(size_t n, off_t at) const {
    return base_ != nullptr && at >= 0 && at <= limit_ && static_cast<off_t>(n) <= limit_ - at;
}

bool HeadMap::read(char* buf, size_t n, off_t at) const {
    if (!covers(n, at)) return false;
    std::memcpy(buf, base_ + at, n);
    return true;
}

bool HeadMap::write(const char* buf, size_t n, off_t at) {
    if (!covers(n, at)) return false;
    std::memcpy(base_ + at, buf, n);
    return true;
}

}  // namespace xbase
