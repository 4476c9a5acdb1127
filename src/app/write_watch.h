// The copy's file operations with a count of its changes: every write, cut, reservation,
// rename and link that goes through it is counted, then done by the operations it wraps (the
// platform's, or the system's). The copy asks the file server whether it still knows its
// locks before a screen acknowledges changes (server_fault.h): the count tells it whether
// there were any since it last asked. Syncs change nothing and are not counted.
//
// On a network file system every change of a table or an index is a call (nothing is written
// through a mapping there), so the count misses none; elsewhere it need not be whole.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/file_ops.h"

namespace app {

class WriteWatch : public base::FileOps {
  public:
    explicit WriteWatch(base::FileOps* inner) : inner_(inner ? *inner : base::FileOps::system()) {}

    std::uint64_t changes() const { return changes_.load(std::memory_order_relaxed); }

    int open(const std::filesystem::path& path, int flags) override {
        return inner_.open(path, flags);
    }
    base::Transfer pwrite(int fd, const char* buf, size_t n, off_t off) override;
    base::Transfer pwritev(int fd, std::vector<iovec>& parts, off_t at) override;
    int truncate(int fd, off_t size) override;
    int reserve(int fd, off_t length) override;
    int sync(int fd) override { return inner_.sync(fd); }
    std::vector<int> sync_all(const std::vector<int>& fds) override { return inner_.sync_all(fds); }
    int sync_directory(const std::filesystem::path& dir) override {
        return inner_.sync_directory(dir);
    }
    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    int link(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool mapped_writes() const override { return inner_.mapped_writes(); }

  private:
    void changed() { changes_.fetch_add(1, std::memory_order_relaxed); }

    base::FileOps& inner_;
    std::atomic<std::uint64_t> changes_{0};
};

}  // namespace app
