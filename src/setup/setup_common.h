// Shared pieces of the installer's commands: the message a failure leaves on standard error,
// the directory a command works on, and a file written whole.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

namespace setup {

namespace fs = std::filesystem;

// A failure of a command: one line naming the file, printed as "tavemail-setup: <what>".
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The one rendering of an operating system failure in the installer's messages:
// "<subject>: <done> (<the system's text for os_error>)", or without the parentheses when
// os_error is 0. Engine errors and the installer's own failures read alike.
std::string os_failure_text(const std::string& subject, const std::string& done, int os_error);
// The system's text for os_error ("No space left on device"), for a message that adds to it.
std::string os_reason(int os_error);
// A Failure rendered by os_failure_text.
Failure os_failure(const std::string& subject, const std::string& done, int os_error);

// Called in a handler: the failure being handled as one line on `err`, "tavemail-setup: <what>"
// (an engine error rendered by os_failure_text), and the exit status of a command that failed,
// 1. An exception of no standard type goes on unhandled.
int report_failure(std::ostream& err);

// The directory a command works on; Failure when it is missing or not a directory.
fs::path existing_directory(const std::string& dir);

// The local date and time now, as strftime() writes it in `format` (at most 31 characters).
std::string local_time_now(const char* format);

// Writes `bytes` as the whole of the file `p`, opened for writing with `flags` added (O_EXCL
// for a new file, O_TRUNC to replace one) and `mode`; with `durable`, on the disk before it is
// closed. Failure "<p>: cannot be written (<reason>)".
void write_whole_file(const fs::path& p, const std::string& bytes, int flags, mode_t mode,
                      bool durable);
// Makes the names in `dir` durable (after files were made, renamed or linked there).
// Failure "<dir>: cannot be synced (<reason>)".
void sync_directory(const fs::path& dir);

}  // namespace setup
