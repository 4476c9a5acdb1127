// Whole transfers: every call resumes after an interruption (EINTR) and after a short transfer,
// so a caller gets all it asked for, the end of the file, or the errno of the call that failed.
// Nothing here throws; the layer above turns a failed Transfer into its own error, once.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <vector>

namespace base {

struct Transfer {
    size_t done = 0;  // bytes moved
    int error = 0;    // errno of the call that failed; 0 when none did
};

// Reads up to n bytes at off. done < n with error 0: the file ended.
Transfer pread_full(int fd, char* buf, size_t n, off_t off);
// Writes n bytes at off. done < n: a call failed (error), or wrote nothing (error 0).
Transfer pwrite_full(int fd, const char* buf, size_t n, off_t off);
// Writes n bytes at the descriptor's position; done < n as for pwrite_full.
Transfer write_full(int fd, const char* buf, size_t n);
// Writes every part in order from offset `at`, IOV_MAX parts per call. The parts are used up:
// on return they describe what was not written. done < the total as for pwrite_full.
Transfer pwritev_full(int fd, std::vector<iovec>& parts, off_t at);

}  // namespace base
