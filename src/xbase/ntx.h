// An index file in the NTX layout, opened by one handle.
//
// The bytes of the header page and the key pages (1024-byte pages, little-endian) are
// ntx_format.h, and doc/file-formats.md ("NTX indexes") describes the whole format. Entries
// are ordered by key bytes, then record number; deleted records stay in the index.
//
// Concurrency: doc/file-formats.md, "NTX indexes": "Concurrency", the "being updated" mark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/dbf.h"
#include "xbase/lock.h"

namespace xbase {

struct NtxEntry {
    std::string key;  // exactly key_size bytes
    std::uint32_t recno = 0;
    friend bool operator==(const NtxEntry&, const NtxEntry&) = default;
};

class NtxFile {
  public:
    // Opens an existing index. Errors: Open, Format (bad signature, sizes out of range,
    // expression not NUL-terminated, file shorter than the header), Corrupt (root page
    // outside the file), Busy as for DbfFile, Lock (index lock not granted). An index left
    // marked opens; its first operation repairs or refuses it.
    static std::unique_ptr<NtxFile> open(const fs::path& path, OpenMode mode,
                                         LockPolicy policy = {});

    // Writes a complete index from `entries` (any order; sorted here by key, then record
    // number), bottom-up, to `path` (created or truncated). Keys must be exactly key_size
    // bytes (Error(Field) otherwise). A unique index keeps the lowest record number of each
    // key. Error(Busy) when another handle has `path` open: a live index is never rewritten
    // here; callers that rebuild a live index build beside it and rewrite() it in.
    static void build(const fs::path& path, std::string_view expression, int key_size, int decimals,
                      bool unique, std::vector<NtxEntry> entries,
                      base::FileOps& ops = base::FileOps::system());

    // The entries of an index to build as a stream, already in order (key, then record
    // number) and without duplicates (in a unique index one entry per key), read once from
    // first to last: how many, and the next one (false past the last); the key stays valid
    // until the following call. An EntrySorter (ntx_sort.h) gives one.
    struct EntryStream {
        size_t count = 0;
        std::function<bool(std::string_view& key, std::uint32_t& recno)> next;
    };
    // As build, from a stream; the pages are written as they are made, so memory does not grow
    // with the index. The order is the caller's promise: entries out of order give an index
    // that verify() rejects.
    static void build_stream(const fs::path& path, std::string_view expression, int key_size,
                             int decimals, bool unique, const EntryStream& entries,
                             base::FileOps& ops = base::FileOps::system());
    // The same into `fd`, an empty new file that no other handle has open (one made beside its
    // target: base/sibling_file.h), left open; errors name `label`.
    static void build_stream_into(int fd, const std::string& label, std::string_view expression,
                                  int key_size, int decimals, bool unique,
                                  const EntryStream& entries,
                                  base::FileOps& ops = base::FileOps::system());

    // The index just built into `fd` (build_stream_into), a file this handle holds with the
    // exclusive open mode (claim_own_file) at `path`: opened exclusively on that descriptor,
    // its header read once and trusted, as no other handle can have the file open.
    static std::unique_ptr<NtxFile> adopt_built(base::UniqueFd fd, const fs::path& path,
                                                LockPolicy policy, FileSystem file_system);

    ~NtxFile();
    NtxFile(const NtxFile&) = delete;
    NtxFile& operator=(const NtxFile&) = delete;

    const fs::path& path() const { return path_; }
    const std::string& expression() const { return expression_; }
    int key_size() const { return key_size_; }
    int decimals() const { return decimals_; }
    bool unique() const { return unique_; }

    // Navigation. Each call is one locked, self-contained operation; a position is the
    // entry itself, so a cursor stays valid whatever other copies change in between.
    std::optional<NtxEntry> first();
    std::optional<NtxEntry> last();
    std::optional<NtxEntry> next(const NtxEntry& after);   // smallest entry > after
    std::optional<NtxEntry> prev(const NtxEntry& before);  // greatest entry < before
    // Up to `max` entries following `after` in order (the first is next(after)), read under
    // one shared lock: a consistent run of the index for scans that go on in key order.
    std::vector<NtxEntry> next_run(const NtxEntry& after, size_t max);
    // The most entries a scan in key order should ask of one next_run. Short on a local file
    // system: a writer that wants the lock meanwhile waits out the whole run, and another run
    // costs a lock and a descent through cached pages. Long on a network file system, where
    // every lock is a request to the server and drops the client's cached pages of the file.
    size_t run_limit() const;
    // Key pages this handle has read from the file because its cache could not answer: what
    // another copy's change cost it.
    std::uint64_t pages_read() const;
    // The first entry whose key is >= prefix (bytewise; a prefix longer than the key size
    // is cut). The caller tests whether it begins with the prefix (found) or not (soft).
    std::optional<NtxEntry> seek(std::string_view prefix);

    // Updates, each under the exclusive index lock with the version counter incremented.
    // Error(Lock) when the index lock could not be had within the lock policy; Error(Field)
    // for a key that is not key_size bytes. Inserting an entry that is already there changes
    // nothing; in a unique index an insert whose key is there is skipped (xBase: the first
    // record keeps the key). replace() of an entry that is not there just inserts.
    void insert(const NtxEntry& entry);
    // Inserts many entries in one update (one lock, one counter increment); the entries are
    // sorted first so that the descents touch neighbouring pages.
    void insert_many(std::vector<NtxEntry> entries);
    bool remove(const NtxEntry& entry);  // false when the entry was not there
    void replace(const NtxEntry& old_entry, const NtxEntry& new_entry);

    // The update guard: from construction to finish() this handle holds the exclusive index
    // lock and the header carries the "being updated" mark; updates through this handle in
    // between are part of it. A guard that ends without finish() (the update failed
    // part-way) leaves the mark, so the index is rebuilt before anyone trusts it again.
    // Construction fails as an update does (Lock, Unfinished); movable, not copyable.
    class Updating {
      public:
        explicit Updating(NtxFile& index);
        Updating(Updating&& other) noexcept : index_(other.index_) { other.index_ = nullptr; }
        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;
        Updating& operator=(Updating&&) = delete;
        ~Updating();
        void finish();  // the index and the table are in step again: clears the mark

      private:
        NtxFile* index_;
    };

    // Sets the mark and leaves it: for a change of the table after which the whole index is
    // rebuilt and written in (pack), so that a stop before the new index is in leaves this one
    // marked, and so rebuilt by the next user. Errors as Updating.
    void mark_unfinished();

    // The repair hook: rebuilds this index from its table and writes it in (rewrite()); it is
    // given the reason ("left part-way through an update by process N"). Run by an operation
    // that finds the index marked, with no lock held.
    void set_repair(std::function<void(const std::string& why)> repair);
    // One shared lock: a marked index is repaired now (or Error(Unfinished) without a hook).
    void settle();
    // Whether an operation that meets a page failing its checks (Error(Corrupt)) also marks
    // the index as being updated, so that its next use rebuilds it. Off unless asked for.
    void set_mark_damage(bool on);

    // Every entry in order, read under one shared lock (for checks and copies). Reads of a
    // damaged file end in Error(Corrupt) naming the file, never in a hang.
    std::vector<NtxEntry> all_entries();

    // The index as it stands, for a rebuild that scans its table meanwhile: the version
    // counter, the size and the modification time, read under the shared index lock (of a
    // marked index too). Every change of the table that touches this index's keys holds the
    // exclusive index lock from before its first byte until the counter has moved; so while
    // all three are the same, under the exclusive lock, no such change was made since.
    struct Snapshot {
        std::uint16_t version = 0;
        std::int64_t size = 0;
        std::int64_t mtime_ns = 0;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    Snapshot snapshot();

    // Writes a complete index file built beside this one into this very file, under the
    // exclusive index lock and the "being updated" mark, with the version counter moved on,
    // after `confirm` (run while the lock is held) has had the chance to rebuild it from the
    // latest state; given `since`, confirm runs only when the index changed after that
    // snapshot. The file keeps its name and inode: every handle of every program that has it
    // open reads the new content at its next operation. `built` is left to the caller.
    void rewrite(const fs::path& built, const std::function<void()>& confirm = {},
                 const Snapshot* since = nullptr);
    // As rewrite, for the repair of a marked index: only when, under the exclusive lock, the
    // index still carries the mark (another copy may have rebuilt it meanwhile). Returns
    // whether it was rewritten.
    bool rewrite_if_marked(const fs::path& built, const std::function<void()>& confirm = {},
                           const Snapshot* since = nullptr);
    // As rewrite, for a file at `path` that does not open as an index at all (cut short, not
    // an index, another layout): opened in `mode`, locked exclusively by the policy, written.
    static void rewrite_unusable(const fs::path& path, const fs::path& built, OpenMode mode,
                                 LockPolicy policy, const std::function<void()>& confirm = {});
    // Puts what this handle wrote since its last sync on stable storage. Error(Io) when the sync
    // fails.
    void sync();
    // Whether this handle wrote since its last sync that succeeded.
    bool unsynced() const;
    // Gives up syncing what this handle wrote so far (DbfFile::give_up_sync).
    void give_up_sync();
    // Adds this handle's sync to `batch` when it wrote since its last sync.
    void sync_in(SyncBatch& batch);
    // Structural check: page offsets inside the file, key counts within bounds, keys in
    // order across pages, equal depth of leaves, no page reached twice, no empty non-root
    // page, a sound free list. Throws Error(Corrupt) describing the first fault found.
    void verify();

  private:
    NtxFile() = default;
    struct Impl;  // the page store (ntx_store.h)
    std::unique_ptr<Impl> impl_;
    fs::path path_;
    std::string expression_;
    int key_size_ = 0;
    int decimals_ = 0;
    bool unique_ = false;
};

}  // namespace xbase
