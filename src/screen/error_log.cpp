/*
 * Formats log entries and appends them to a file. The three entry builders differ only in the
 * words before their text and share log_entry for the layout, while failure_text turns a report
 * into the kind of text error_log_entry takes. The finished string goes to append_error_log, which
 * opens, writes and closes the file on each call.
 */
#include "screen/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace screen {

namespace {

// 0666 less the umask, like the tables: in a directory shared by a group every member can
// append to a log that another member started.
int open_log(const std::filesystem::path& file) {
    // O_APPEND puts each write at the current end of the file, even when another process has added
    // to it since the open.
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

std::string log_entry(const std::string& first_line, const xbase::Date& today,
                      const std::string& time_hhmmss, const std::string& user) {
    std::string entry = first_line + "\r\n";
    entry += "Date: " + today.mdy() + "   Time: " + time_hhmmss + "  User: " + user + "\r\n";
    entry += std::string(80, '-') + "\r\n";
    return entry;
}

}  // namespace

std::string failure_text(FailureKind kind, const FailureReport& r) {
    std::string text = "Proc " + r.NAME + " line " + std::to_string(r.LINE) + ", " + r.INFO;
    switch (kind) {
        case FailureKind::Undefined:
            text += " " + r._1.text;
            break;
        case FailureKind::Open:
            text += " " + r._1.text + " (" + std::to_string(r.os_error) + ")";
            break;
        default:
            if (!r.file.empty()) text += " " + r.file;
            break;
    }
    return text;
}

std::string error_log_entry(const std::string& failure_text, const xbase::Date& today,
                            const std::string& time_hhmmss, const std::string& user) {
    return log_entry("System Error: " + failure_text, today, time_hhmmss, user);
}

std::string repair_log_entry(const std::string& what, const xbase::Date& today,
                             const std::string& time_hhmmss, const std::string& user) {
    return log_entry("Repaired: " + what, today, time_hhmmss, user);
}

std::string disk_failure_log_entry(const std::string& what, const xbase::Date& today,
                                   const std::string& time_hhmmss, const std::string& user) {
    return log_entry("Disk Error: " + what, today, time_hhmmss, user);
}

bool append_error_log(const std::filesystem::path& file, const std::string& entry,
                      const std::function<void()>& free_files) {
    int fd = open_log(file);
    // errno is read straight after the failed open, before another call can change it. An empty
    // free_files is skipped, and the second try is made all the same.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
        if (free_files) free_files();
        fd = open_log(file);
    }
    if (fd < 0) return false;
    ssize_t written = ::write(fd, entry.data(), entry.size());
    ::close(fd);
    // A short write returns false just as a failed one (-1) does, and the rest is not retried.
    return written == static_cast<ssize_t>(entry.size());
}

}  // namespace screen
