#include "xbase/file_window.h"

#include <sys/mman.h>
#include <unistd.h>

namespace xbase {

FileWindow::~FileWindow() {
    unmap();
}

void FileWindow::unmap() {
    if (base_ != nullptr) ::munmap(base_, length_);
    base_ = nullptr;
    length_ = 0;
}

const char* FileWindow::map(int fd, off_t at, size_t n) {
    unmap();
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || at < 0 || n == 0) return nullptr;
    // A mapping starts on a page: the stretch is mapped from the page that holds its first byte.
    const off_t start = at - at % page;
    const size_t skip = static_cast<size_t>(at - start);
    void* p = ::mmap(nullptr, skip + n, PROT_READ, MAP_SHARED, fd, start);
    if (p == MAP_FAILED) return nullptr;
    base_ = p;
    length_ = skip + n;
    return static_cast<const char*>(p) + skip;
}

}  // namespace xbase
