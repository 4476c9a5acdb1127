// The error log "error.txt": each fatal failure appends one entry of three lines, each ended
// by CR LF:
//   System Error: <failure text>
//   Date: mm/dd/yy   Time: hh:mm:ss  User: <machine name>
//   <80 hyphens>
// The failure text is "Proc " NAME " line " LINE ", " INFO, followed for undefined names by
// " " + the name, for open failures by " " + the file name + " (" + OS error code + ")", and
// for any other failure about a file by " " + the file name ("index file corrupted EMAIL.NTX").
// The log is only ever appended to, never truncated; an entry goes out in one write so that
// entries of several copies never interleave. A repair the program made on its own (an index
// that a copy left part-way through an update, rebuilt) is logged alike, its first line
// "Repaired: " and what was done, so that the administrator learns of it; so is a function
// that a write or sync the disk refused ended, its first line "Disk Error: Proc " NAME ", "
// the file, what failed and the OS error code, and what the user was told was not done.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "screen/failure.h"
#include "xbase/date.h"

namespace screen {

inline constexpr const char* kErrorLogName = "error.txt";

std::string failure_text(FailureKind kind, const FailureReport& report);

std::string error_log_entry(const std::string& failure_text, const xbase::Date& today,
                            const std::string& time_hhmmss, const std::string& user);
std::string repair_log_entry(const std::string& what, const xbase::Date& today,
                             const std::string& time_hhmmss, const std::string& user);
std::string disk_failure_log_entry(const std::string& what, const xbase::Date& today,
                                   const std::string& time_hhmmss, const std::string& user);

// Appends the entry to the file, creating it when missing. When the open fails because too
// many files are open (EMFILE, ENFILE), calls free_files (which stops the clock and closes all
// tables) and tries once more. Any other failure loses the entry; returns whether it was written.
bool append_error_log(const std::filesystem::path& file, const std::string& entry,
                      const std::function<void()>& free_files);

}  // namespace screen
