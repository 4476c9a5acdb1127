/*
 * Stateless wrappers that make one file call each and throw on its result; only SyncBatch gathers
 * work first, through add(), and settles it in run().
 */
#include "xbase/io.h"

#include "base/full_io.h"
#include "xbase/error.h"

namespace xbase {

size_t read_at(int fd, char* buf, size_t n, off_t off, const std::string& file) {
    const base::Transfer t = base::pread_full(fd, buf, n, off);
    // Only an error throws: with 100 bytes left in the file, a request for 512 returns 100.
    if (t.error != 0) throw os_failure(ErrorKind::Io, file, "read failed", t.error);
    return t.done;
}

void write_at(base::FileOps& ops, int fd, const char* buf, size_t n, off_t off,
              const std::string& file) {
    const base::Transfer t = ops.pwrite(fd, buf, n, off);
    // Tests the count, so a write that stops short throws even if the error is 0.
    if (t.done < n) throw os_failure(ErrorKind::Io, file, "write failed", t.error);
}

void write_parts_at(base::FileOps& ops, int fd, std::vector<iovec>& parts, off_t off,
                    const std::string& file) {
    // Summed before the call, which uses up the parts and their lengths.
    size_t total = 0;
    for (const iovec& v : parts) total += v.iov_len;
    const base::Transfer t = ops.pwritev(fd, parts, off);
    if (t.done < total) throw os_failure(ErrorKind::Io, file, "write failed", t.error);
}

void cut_at(base::FileOps& ops, int fd, off_t size, const std::string& file) {
    if (const int err = ops.truncate(fd, size); err != 0)
        throw os_failure(ErrorKind::Io, file, "cannot cut the file", err);
}

void sync_file(base::FileOps& ops, int fd, const std::string& file) {
    if (const int err = ops.sync(fd); err != 0)
        throw os_failure(ErrorKind::Io, file, "sync failed", err);
}

void SyncBatch::run(base::FileOps& ops) {
    std::vector<int> fds;
    fds.reserve(items_.size());
    for (const Item& i : items_) fds.push_back(i.fd);
    const std::vector<int> errors = ops.sync_all(fds);
    // Emptied before any done() runs, so one that calls add() queues for the next run, and a
    // failed file must be added again.
    std::vector<Item> items = std::move(items_);
    items_.clear();
    const Item* failed = nullptr;
    int error = 0;
    for (size_t k = 0; k < items.size(); ++k) {
        if (errors[k] == 0) {
            items[k].done();
        } else if (failed == nullptr) {
            // The loop goes on after a failure: with errors {0, 5, 0, 28}, items 0 and 2 get
            // done(), then item 1's 5 is thrown.
            failed = &items[k];
            error = errors[k];
        }
    }
    if (failed != nullptr) throw os_failure(ErrorKind::Io, failed->file, "sync failed", error);
}

void sync_directory_of(base::FileOps& ops, const std::filesystem::path& path,
                       const std::string& file) {
    // `file` serves only the error text; the directory comes from `path`.
    if (const int err = ops.sync_directory(base::directory_of(path)); err != 0)
        throw os_failure(ErrorKind::Io, file, "sync of the directory failed", err);
}

}  // namespace xbase
