// A file server that failed under the copy: on a network file system, an engine error of a
// file (Io or Open) whose call the server's client refused in a way that says the server did
// not answer, or that it may have forgotten the copy's locks and open modes:
//   ENOTCONN, ECONNRESET, ECONNABORTED, ECONNREFUSED, ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH,
//   ENETDOWN, ENETUNREACH   the connection to the server is gone or does not answer
//   ESTALE, EBADF, EBADFD    the client gave up a file after reconnecting (a file that held
//                            locks, with the server's client.strict-locks on), or the name
//                            now leads to another file
//   EIO                      whatever the server or its disk failed in
//   ENOLCK                   the copy's own probe found its locks forgotten (run_lock.h)
// On a local file system only the disk's failures are the disk's (disk_failure.h); there
// these codes are program faults.
//
// The lines the user reads, in the standard message window:
//   " waiting for the file server ... "            while the copy waits for it to answer
//   " file server failed: <not done> "             once it answers again, for the function
//                                                  that was under way and is not done
//   " the mail directory is not reachable: <strerror> "   when it never answered in time,
//                                                  before the copy ends
#pragma once

#include <string>

#include "xbase/error.h"
#include "xbase/file_system.h"

namespace screen {

inline constexpr const char* kWaitingForServer = " waiting for the file server ... ";

bool is_server_failure(const xbase::Error& error, xbase::FileSystem file_system);
std::string server_failure_line(const std::string& not_done);
std::string unreachable_line(int os_error);

// A lock that stayed refused (Error(Lock)): the function is not done, and the line names the
// file: " EMAIL.NTX busy: this mail was NOT sent ".
std::string lock_refusal_line(const xbase::Error& error, const std::string& not_done);

}  // namespace screen
