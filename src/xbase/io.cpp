#include "xbase/io.h"

#include <unistd.h>

#include <cerrno>

#include "xbase/error.h"

namespace xbase {

size_t read_at(int fd, char* buf, size_t n, off_t off, const std::string& file) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, off + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(ErrorKind::Io, file, "read failed", errno);
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void write_at(int fd, const char* buf, size_t n, off_t off, const std::string& file) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(fd, buf + done, n - done, off + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) throw Error(ErrorKind::Io, file, "write failed", r < 0 ? errno : 0);
        done += static_cast<size_t>(r);
    }
}

}  // namespace xbase
