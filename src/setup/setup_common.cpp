/*
 * Gives the installer's commands one wording for failures and a few file helpers that fail in that
 * wording. Helpers throw a Failure built from a subject, what was done and an errno value;
 * report_failure, called from a handler, turns whatever was thrown into one line and the exit
 * status. No state is kept between calls.
 */
#include "setup/setup_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/file_ops.h"
#include "base/full_io.h"
#include "base/unique_fd.h"
#include "xbase/error.h"

namespace setup {

std::string os_reason(int os_error) {
    return std::strerror(os_error);
}

std::string os_failure_text(const std::string& subject, const std::string& done, int os_error) {
    // With subject "A.DBF", done "cannot be written" and ENOSPC this gives "A.DBF: cannot be
    // written (No space left on device)"; an empty subject drops the colon too.
    std::string text = subject.empty() ? done : subject + ": " + done;
    if (os_error != 0) text += " (" + os_reason(os_error) + ")";
    return text;
}

Failure os_failure(const std::string& subject, const std::string& done, int os_error) {
    return Failure(os_failure_text(subject, done, os_error));
}

int report_failure(std::ostream& err) {
    try {
        // Rethrows the exception being handled to sort it by type; with none in flight, a bare
        // throw ends the process through std::terminate.
        throw;
    } catch (const xbase::Error& e) {
        err << "tavemail-setup: " << os_failure_text(e.file(), e.detail(), e.os_error()) << "\n";
    } catch (const std::exception& e) {
        err << "tavemail-setup: " << e.what() << "\n";
    }
    return 1;
}

fs::path existing_directory(const std::string& dir) {
    std::error_code ec;
    fs::path p(dir.empty() ? "." : dir);
    // The error_code overloads do not throw, so a path that cannot be examined is reported as
    // missing.
    if (!fs::exists(p, ec)) throw Failure(p.string() + ": no such directory");
    if (!fs::is_directory(p, ec)) throw Failure(p.string() + ": not a directory");
    return p;
}

std::string local_time_now(const char* format) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

void write_whole_file(const fs::path& p, const std::string& bytes, int flags, mode_t mode,
                      bool durable) {
    auto fail = [&](int err) { return os_failure(p.string(), "cannot be written", err); };
    base::UniqueFd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, mode));
    if (!fd.valid()) throw fail(errno);
    const base::Transfer t = base::write_full(fd.get(), bytes.data(), bytes.size());
    if (t.done < bytes.size()) throw fail(t.error);
    if (durable && ::fsync(fd.get()) != 0) throw fail(errno);
    // close() can report a write error that came late, so its result counts as well. A failure at
    // any step after the open leaves the file in place, perhaps in part; removing it is up to the
    // caller.
    if (const int e = fd.close(); e != 0) throw fail(e);
}

void sync_directory(const fs::path& dir) {
    if (const int e = base::FileOps::system().sync_directory(dir); e != 0)
        throw os_failure(dir.string(), "cannot be synced", e);
}

}  // namespace setup
