/*
 * Each call makes one full transfer and throws when it fails; a short read is a valid answer, a
 * short write is not.
 */
#include "xbase/io.h"

#include "base/full_io.h"
#include "xbase/error.h"

namespace xbase {

size_t read_at(int fd, char* buf, size_t n, off_t off, const std::string& file) {
    const base::Transfer t = base::pread_full(fd, buf, n, off);
    if (t.error != 0) throw Error(ErrorKind::Io, file, "read failed", t.error);
    return t.done;
}

void write_at(int fd, const char* buf, size_t n, off_t off, const std::string& file) {
    const base::Transfer t = base::pwrite_full(fd, buf, n, off);
    if (t.done < n) throw Error(ErrorKind::Io, file, "write failed", t.error);
}

void write_parts_at(int fd, std::vector<iovec>& parts, off_t off, const std::string& file) {
    size_t total = 0;
    // The total is taken before the transfer, which uses up the parts and with them their lengths.
    for (const iovec& v : parts) total += v.iov_len;
    const base::Transfer t = base::pwritev_full(fd, parts, off);
    if (t.done < total) throw Error(ErrorKind::Io, file, "write failed", t.error);
}

}  // namespace xbase
