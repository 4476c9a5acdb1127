// A disk for the tests, plugged in where the program's writes and syncs go (base::FileOps,
// through CopyOptions::file_ops). It does every call for real, and besides:
//
// - counts the calls by kind: writes (pwrite, pwritev, truncate, reserve), syncs (sync,
//   sync_directory), names (rename, link) and opens (of a table or an index for a handle);
// - fails the N-th call of a kind with an errno, or makes the N-th write short (part of it
//   written, then the errno); after that either every later call of the kind fails too until
//   clear() (a full disk: for ENOSPC, EDQUOT and EFBIG only the writes that need new space,
//   the ones that make a file longer; for EIO every call of the kind), or the calls succeed
//   again at once (the space is back);
// - keeps what a power cut would leave of the directory it was armed on, as SQLite's crash
//   tests and LevelDB's fault-injection environment do: the files' contents when armed count
//   as durable; at every sync of a file its whole content, read through the descriptor,
//   becomes its durable content (files are told apart by inode), except the pages (4 KiB)
//   written before a sync that failed and not written again since, which a failed writeback
//   lost (the kernel reports it once and then takes them for clean); at every sync of the
//   directory its names become durable. image() writes that state, as of now or as of just after
//   the k-th sync, into a fresh directory.
//
// The handles write every header with calls (mapped_writes() is false), so nothing escapes the
// count. Every member may be called from any thread: the copies of a test run on their own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_ops.h"

namespace testing_support {

enum class CallKind { Write, Sync, Name, Open };

struct Fault {
    CallKind kind = CallKind::Write;
    int nth = 1;               // the call of the kind that fails, counted from 1 since set_fault()
    int error = ENOSPC;        // errno of the failure
    bool short_write = false;  // a write: half of it is written before the error
    // After the failure: Keep fails the later calls of the kind too (see the top) until
    // clear(); Recover lets them succeed.
    enum class After { Recover, Keep } after = After::Recover;
    // Instead of failing, the call is done, but first every lock that a descriptor of this
    // process holds on a file of the call's directory is let go: a file server that restarted
    // and forgot them without any call failing (error and after are not used).
    bool forget_locks = false;
    // From the failure on, every call of every kind fails with the error until clear(): a
    // file server that does not answer at all.
    bool server_down = false;
};

// What a power cut leaves, in the two ways a file system may order what reaches the disk.
enum class CutImage {
    // Names as of the last sync of the directory, each file's data as of its last sync (a file
    // never synced is empty).
    Synced,
    // Names and sizes as they stand (the metadata journal reached the disk), the data as of
    // the last sync and NUL bytes beyond it: the size reached the disk before the data.
    SizesAhead,
};

class FaultyDisk : public base::FileOps {
  public:
    FaultyDisk() = default;
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // ---- counting and failing
    // The calls of a kind made since the last set_fault() or clear().
    int count(CallKind kind) const;
    // Starts counting afresh; the fault's call fails when it comes.
    void set_fault(const Fault& fault);
    // No fault from now on (the space is back); counting starts afresh.
    void clear();
    // Whether the fault set last has happened, and what failed (the call and the file).
    bool fired() const;
    std::string fired_at() const;
    // The writes counted since the last set_fault() or clear() that made a file longer, by
    // their number among the writes (the appends, which a short write tears).
    std::vector<int> growing_writes() const;

    // ---- power cuts
    // Takes what `dir` holds now as durable and starts keeping what the calls make durable.
    void arm(const std::filesystem::path& dir);
    // The syncs (of files and of the directory) since arm().
    int syncs() const;
    // Writes the directory as a power cut would leave it, as of now or as of just after the
    // `after_syncs`-th sync since arm(), into the existing empty directory `into`.
    void image(const std::filesystem::path& into, CutImage kind,
               std::optional<int> after_syncs = std::nullopt) const;

    // ---- the seam
    int open(const std::filesystem::path& path, int flags) override;
    base::Transfer pwrite(int fd, const char* buf, size_t n, off_t off) override;
    base::Transfer pwritev(int fd, std::vector<iovec>& parts, off_t at) override;
    int truncate(int fd, off_t size) override;
    int reserve(int fd, off_t length) override;
    int sync(int fd) override;
    int sync_directory(const std::filesystem::path& dir) override;
    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    int link(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool mapped_writes() const override { return false; }

  private:
    using Inode = std::uint64_t;
    // Byte ranges [first, second) of a file, merged.
    using Ranges = std::map<off_t, off_t>;
    struct Tracked {
        std::string durable;  // what the disk holds of the file's data
        bool known = false;   // durable holds something (armed, or synced once)
        Ranges dirty;         // written since the last sync
        Ranges lost;          // written before a failed sync and not written again
    };
    struct Standing {
        std::map<std::string, Inode> names;
        std::map<Inode, off_t> sizes;
    };
    // One sync that made something durable: a file's content or the directory's names, with
    // the names and sizes as they stood right after it.
    struct Event {
        std::optional<Inode> file;
        std::string content;
        std::map<std::string, Inode> names;  // a sync of the directory
        Standing standing;
    };

    // Whether the call now due of `kind` fails (and how); counts it. `grows`: a write that
    // makes the file longer.
    struct Verdict {
        int error = 0;
        bool short_write = false;
    };
    Verdict verdict(CallKind kind, bool grows, const std::string& what, int fd);
    void wrote(int fd, off_t off, off_t n);
    void cut(int fd, off_t size);
    void synced(int fd, bool ok);
    Standing standing() const;
    std::string content_at(const std::vector<Event>& events, Inode inode) const;

    mutable std::mutex mutex_;
    int counts_[4] = {0, 0, 0, 0};
    std::vector<int> growing_;
    std::optional<Fault> fault_;
    bool fired_ = false;
    std::string fired_at_;

    std::optional<std::filesystem::path> dir_;
    std::map<std::string, Inode> armed_names_;
    std::map<Inode, Tracked> files_;
    std::map<Inode, std::string> armed_content_;
    std::vector<Event> events_;
};

}  // namespace testing_support
