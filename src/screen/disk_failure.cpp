/*
 * Recognises engine errors caused by the disk and puts them into words; one table serves both the
 * test and the texts, so a new row extends both.
 */
#include "screen/disk_failure.h"

#include <cerrno>

namespace screen {

namespace {

struct Cause {
    int os_error;
    const char* words;
};

constexpr Cause kCauses[] = {
    {ENOSPC, "disk full"},
    {EDQUOT, "disk quota exceeded"},
    {EFBIG, "file too large"},
    {EIO, "disk error"},
};

}  // namespace

std::string disk_cause(int os_error) {
    for (const Cause& c : kCauses)
        if (c.os_error == os_error) return c.words;
    return "";
}

bool is_disk_failure(const xbase::Error& error) {
    const bool of_a_file =
        error.kind() == xbase::ErrorKind::Io || error.kind() == xbase::ErrorKind::Open;
    // An error of another kind is refused even if its code is in the table; an empty cause means
    // the code is not there.
    return of_a_file && !disk_cause(error.os_error()).empty();
}

std::string disk_failure_line(const xbase::Error& error, const std::string& not_done) {
    return " " + disk_cause(error.os_error()) + ": " + not_done + " ";
}

}  // namespace screen
