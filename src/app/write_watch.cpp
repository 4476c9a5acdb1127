/*
 * Counts each changing call, then passes it to the wrapped operations and returns their result
 * unaltered.
 */
#include "app/write_watch.h"

namespace app {

base::Transfer WriteWatch::pwrite(int fd, const char* buf, size_t n, off_t off) {
    // Counted before the call, so a write that fails or stops partway counts too; the cost is at
    // most a needless probe.
    changed();
    return inner_.pwrite(fd, buf, n, off);
}

base::Transfer WriteWatch::pwritev(int fd, std::vector<iovec>& parts, off_t at) {
    changed();
    return inner_.pwritev(fd, parts, at);
}

int WriteWatch::truncate(int fd, off_t size) {
    changed();
    return inner_.truncate(fd, size);
}

// Reserving can lengthen the file, so it counts although no data is written.
int WriteWatch::reserve(int fd, off_t length) {
    changed();
    return inner_.reserve(fd, length);
}

int WriteWatch::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    changed();
    return inner_.rename(from, to);
}

int WriteWatch::link(const std::filesystem::path& from, const std::filesystem::path& to) {
    changed();
    return inner_.link(from, to);
}

}  // namespace app
