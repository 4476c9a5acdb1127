/*
 * Repeats read and write calls until all bytes are moved, the file ends or a call fails. The two
 * plain writers share write_whole; pread_full has its own loop because a zero result means end of
 * file there, and pwritev_full because it must keep its list of parts in step with the bytes
 * written.
 */
#include "base/full_io.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace base {

namespace {

// Calls `write(done)` (one system call for the bytes from `done` on) until n bytes are written,
// again after an interruption; a failed call or one that wrote nothing ends it.
template <class Write>
Transfer write_whole(size_t n, Write write) {
    Transfer t;
    while (t.done < n) {
        const ssize_t r = write(t.done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // A call that returns 0 sets no errno, so a stale value is not passed on; stopping
            // here also avoids an endless loop.
            t.error = r < 0 ? errno : 0;
            break;
        }
        t.done += static_cast<size_t>(r);
    }
    return t;
}

}  // namespace

Transfer pread_full(int fd, char* buf, size_t n, off_t off) {
    Transfer t;
    while (t.done < n) {
        const ssize_t r = ::pread(fd, buf + t.done, n - t.done, off + static_cast<off_t>(t.done));
        if (r < 0) {
            if (errno == EINTR) continue;
            t.error = errno;
            break;
        }
        if (r == 0) break;
        t.done += static_cast<size_t>(r);
    }
    return t;
}

Transfer pwrite_full(int fd, const char* buf, size_t n, off_t off) {
    return write_whole(n, [&](size_t done) {
        return ::pwrite(fd, buf + done, n - done, off + static_cast<off_t>(done));
    });
}

Transfer write_full(int fd, const char* buf, size_t n) {
    return write_whole(n, [&](size_t done) { return ::write(fd, buf + done, n - done); });
}

Transfer pwritev_full(int fd, std::vector<iovec>& parts, off_t at) {
    Transfer t;
    size_t first = 0;
    while (first < parts.size() && parts[first].iov_len == 0) ++first;
    // Empty parts are skipped before and after each call, because a call on empty parts alone
    // returns 0 and would end the transfer early.
    while (first < parts.size()) {
        const int n = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
        const ssize_t put = ::pwritev(fd, parts.data() + first, n, at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            t.error = put < 0 ? errno : 0;
            break;
        }
        at += put;
        t.done += static_cast<size_t>(put);
        // Takes the written bytes off the list. With parts of 4 and 6 bytes and 7 written, the
        // first part is used up and the second moves on by 3 bytes and keeps 3.
        for (auto left = static_cast<size_t>(put); left > 0;) {
            iovec& v = parts[first];
            if (left >= v.iov_len) {
                left -= v.iov_len;
                v.iov_len = 0;
                ++first;
            } else {
                v.iov_base = static_cast<char*>(v.iov_base) + left;
                v.iov_len -= left;
                left = 0;
            }
        }
        while (first < parts.size() && parts[first].iov_len == 0) ++first;
    }
    return t;
}

}  // namespace base
