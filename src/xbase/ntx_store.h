// Page access of one open NTX handle: the descriptor, the index lock and the page cache.
// The lock protocol: doc/file-formats.md, "NTX indexes": "Concurrency", the "being updated" mark.
//
// States (State) and the function that makes each transition:
//   1. Idle -> Shared | Exclusive: Op::Op, through acquire(): takes the lock (none for a handle
//      that has the file to itself and knows it), follows a replacement file, refreshes the
//      cache from the header (refresh(), follow_journal()).
//   2. Shared | Exclusive -> the state the Op began in: Op::~Op. An exclusive Op that wrote
//      commits (Op::commit(): journal entry, then counter, root and free list), also when it
//      ends by an exception; the lock is released (release_lock()); damage found is marked
//      (mark_damaged()).
//   3. Idle -> Repairing -> Idle: acquire(), around the repair hook, when the Op found the mark
//      under its lock. The hook's own Ops go from Repairing and back to it.
//   4. Idle | Repairing -> CacheRead -> back: read(), while cache_current() (never in a
//      bracket, whose header carries the mark: a read there runs as an Op of the bracket).
//   5. Idle -> Bracket: begin_update(): exclusive lock, then the mark and the counter moved on
//      in one header write.
//   6. Bracket -> BracketOp -> Bracket: Op::Op and Op::~Op inside the bracket, on its lock;
//      their commits leave the header to the bracket's end (Pending::BracketEnd).
//   7. Bracket -> Idle: end_update(): root, free list and the mark (cleared when finished) in
//      one header write; the lock released.
//
// Invariants (assert_state() checks 1 to 5 in the test build):
//   1. Idle, CacheRead, Repairing: no index lock held; no commit pending.
//   2. Shared: a lock held. Exclusive, Bracket, BracketOp: the exclusive lock held. Either is
//      waived for a handle that opened the file exclusively.
//   3. Pages and header fields change (write_page, allocate, release, set_root) only in
//      Exclusive or BracketOp, so only under the exclusive lock.
//   4. Bracket, BracketOp: the header in memory carries the mark, as the file does.
//   5. Bracket: no Op's commit pending (every Op in it has ended).
//   6. A cached page is used without a read only while its epoch is cache_.epoch; the epoch
//      moves whenever the file may have changed under the cache (forget(), a refresh the
//      journal cannot account for).
//   7. cache_.stamp is set only while the cached header and pages are the file at the stamp's
//      look; forget() clears it, and with it exclusive_and_known().
//   8. Every exclusive Op that wrote moves the counter before it releases the lock, so no
//      other copy goes on trusting a page it changed.
//   9. The mark is written only under the exclusive lock, so a mark found under one's own lock
//      was left by a copy that stopped part-way. Into the mapped header the mark's bytes are
//      copied last (put_in_header()).
//  10. A page that fails its checks (with OnDamage::Mark) leaves the index marked: at the Op's
//      end (mark_damaged()), or by the bracket ending unfinished.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/unique_fd.h"
#include "xbase/error.h"
#include "xbase/head_map.h"
#include "xbase/ntx.h"
#include "xbase/ntx_format.h"

namespace xbase {

namespace ntx {

// Opens an index file for reading and writing and takes its open-mode lock (lock.h) by the
// policy. Error(Open), or Error(Busy) when the mode lock is refused. `file_system` is set to
// the kind the handle is on.
base::UniqueFd open_index_fd(const std::string& file, OpenMode mode, const LockPolicy& policy,
                             FileSystem& file_system);

class Store {
  public:
    Store(std::string file, base::UniqueFd fd, const Header& h, LockPolicy policy,
          FileSystem file_system, OpenMode mode);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Whether an Op accepts an index left marked (opening it, replacing it) or not.
    enum class Marked { Refuse, Accept };

    // What the handle is doing. An Op and a cache read return the handle to the state they
    // began in; the repair hook and the bracket are entered from Idle.
    enum class State {
        Idle,       // no operation under way, no lock held
        CacheRead,  // read() answering from the cached pages alone, without the lock
        Shared,     // an Op with the shared lock (none taken when exclusive_and_known)
        Exclusive,  // an Op with the exclusive lock (the same)
        Bracket,    // an update bracket between its Ops, the exclusive lock held
        BracketOp,  // an Op inside the bracket, on the bracket's lock
        Repairing,  // the repair hook running, no lock held; its Ops come back here
    };

    class Op {
      public:
        Op(Store& impl, LockType type, Marked marked = Marked::Refuse);
        ~Op();
        Op(const Op&) = delete;
        Op& operator=(const Op&) = delete;
        void commit();  // ends an update: counter, header fields, fresh stamp

      private:
        Store& impl_;
        LockType type_;
        State outer_;  // the state the Op began in and returns the handle to
        bool done_ = false;
    };

    // Runs `body`, a read of the index that may run twice (it starts afresh each time): from
    // the cached pages alone, without the lock, while cache_current(); else, or when the cache
    // cannot answer (a page not cached, an error), under a shared Op. An answer from the cache
    // is the index as it was at the handle's last look, before any change not yet committed.
    template <class Body>
    auto read(Body&& body) -> decltype(body()) {
        assert_state({State::Idle, State::Repairing, State::Bracket});
        if (cache_current()) {
            CacheOnly only(*this);
            try {
                return body();
            } catch (const NotCached&) {
            } catch (const Error&) {
                // Reported, or repaired, by the read under the lock.
            }
        }
        Op op(*this, LockType::Shared);
        return body();
    }

    // The update bracket. begin_update takes the exclusive lock (repairing a marked index
    // first) and sets the mark; end_update(true) clears it, end_update(false) leaves it for
    // the next Op of any copy to repair. Both release the lock.
    void begin_update();
    void end_update(bool finished);
    bool updating() const { return in_bracket(); }

    // Rebuilds the index from its table and writes it in; given the reason it was called.
    void set_repair(std::function<void(const std::string& why)> repair) {
        repair_ = std::move(repair);
    }

    const std::string& file() const { return file_; }
    bool on_network() const { return fresh_.network; }
    // Puts what this handle wrote since its last sync on stable storage; Error(Io) when the
    // sync fails (the writes then count as not synced still).
    void sync();
    bool unsynced() const { return unsynced_; }
    void give_up_sync() { unsynced_ = false; }
    void sync_in(SyncBatch& batch) {
        if (unsynced_) batch.add(fd_.get(), file_, [this] { unsynced_ = false; });
    }
    // Whether a page that fails its checks marks the index as being updated, so that the next
    // use of it (by any copy) rebuilds it. Off by default: a check changes nothing.
    void set_mark_damage(bool on) { on_damage_ = on ? OnDamage::Mark : OnDamage::Report; }
    const ntx::Header& header() const { return header_; }
    int min_keys() const { return header_.max_keys / 2; }
    // Levels a descent may take before the index counts as damaged (a cycle).
    int max_depth() const;

    // A page by offset, from the cache or the file. Error(Corrupt) when the offset is not a
    // page of the file or the page does not decode.
    std::shared_ptr<const ntx::Page> page(std::uint32_t offset);
    // A page to be changed and written back: the cached copy itself when nothing else holds
    // it (taken out of its slot until write_page puts it back), else a copy.
    ntx::Page page_to_change(std::uint32_t offset);
    // Writes the page and keeps it (moved in) as the cached copy.
    void write_page(std::uint32_t offset, ntx::Page p);
    std::uint32_t allocate();            // a free page, or a new one at the end
    void release(std::uint32_t offset);  // onto the free list
    void set_root(std::uint32_t offset);
    // With the exclusive lock of an Op held: writes the index built in `built` into this file
    // (ntx_rewrite.h), the version counter one past the one seen, and trusts nothing after.
    void rewrite_from(const std::filesystem::path& built);
    // With the lock of an Op held: the counter, size and time as the file has them now.
    NtxFile::Snapshot snapshot() const;
    // For a file this handle holds exclusively and has just built: `page0` (its header page as
    // read) and the file's size and time are what it is, with no lock taken or path looked up.
    void trust_built(std::string page0);
    // Trusts nothing seen so far: the next Op reads the header and looks the path up again.
    void forget() {
        cache_.stamp.reset();
        cache_.journal_in_step = false;
        ++cache_.epoch;
    }
    // Key pages this handle has read from the file (not found current in its cache).
    std::uint64_t pages_read() const { return pages_read_; }

    // What a handle saw of the file: the version counter, the size and the modification time.
    // After its own update on a local file system the time is not asked for (a stat() there
    // would make the next write take a fresh fine-grained time stamp): `mtime` is then the
    // clock read after the last write, which the file's time cannot be later than.
    struct Stamp {
        std::uint16_t version = 0;
        off_t size = 0;
        timespec mtime{};
        bool own = false;  // mtime is an upper bound, not the file's time
        // Whether `now`, as the file has it, is this stamp: see ntx_store.cpp.
        bool matches(const Stamp& now) const;
    };

  private:
    struct NotCached {};  // a page that read() must not take from the file
    // Puts the handle in `state` for its scope and back in the one it was in after.
    struct InState {
        InState(Store& s, State state) : s_(s), outer_(s.state_) { s_.state_ = state; }
        ~InState() { s_.state_ = outer_; }
        InState(const InState&) = delete;
        InState& operator=(const InState&) = delete;
        Store& s_;
        State outer_;
    };
    struct CacheOnly : InState {
        explicit CacheOnly(Store& s) : InState(s, State::CacheRead) {}
    };
    bool in_bracket() const { return state_ == State::Bracket || state_ == State::BracketOp; }
    // Checks, in the test build, that the handle is in one of `allowed` and that what its state
    // implies of the lock and the header holds (the invariants above); nothing otherwise.
#ifdef NDEBUG
    void assert_state(std::initializer_list<State>) const {}
#else
    void assert_state(std::initializer_list<State> allowed) const;
#endif
    // Whether the cached pages are the file's, looked at in the mapped header (see read()).
    bool cache_current();

    // Whether the file is as this handle last saw it, known without asking for its status:
    // on a local file system, with the version counter unchanged, and the handle's last look
    // at it so recent that the counter cannot have gone round (see ntx_store.cpp).
    bool unchanged_since_last_look(std::uint16_t version) const;
    // After an update this handle made: the counter it left, its size, and the time asked for
    // (network file systems) or bounded by the clock (local ones).
    void own_stamp();
    // After taking the lock; `open_now` is the fstat of the descriptor, taken after any move
    // to a replacement file.
    void refresh(const struct stat& open_now, std::uint16_t version);
    // In refresh, for a file that changed since the last look: notes the journal in `page0`
    // and, when `trusted` (the last look was valid and recent), drops from the cache the pages
    // it says were written since; false when it cannot tell.
    bool follow_journal(std::string_view page0, std::uint16_t version, bool trusted);
    // Before the header write that moves the counter past `locked_version_` and ends a change:
    // the change's journal entry and sequence number (ntx_journal.h), on a local file system.
    void journal_commit();
    void note_written(std::uint32_t offset);
    std::uint16_t read_version() const;
    static Stamp stamp_of(const struct stat& st, std::uint16_t version);
    // Takes the lock, moves to a replacement file and refreshes; a marked index is repaired
    // (or refused) unless `marked` accepts it. Leaves the lock held on success only.
    void acquire(LockType type, Marked marked);
    void take_lock(LockType type);
    std::string mark_reason() const;
    // When the path now names another file than `open_now` (an index rebuilt beside and
    // renamed into place by another copy), moves this handle to that file: opens it in the
    // same mode, takes the same lock on it, and drops everything cached from the old one.
    // Called with the lock of type `type` held on the current descriptor. Returns whether it
    // moved, leaving the fstat of the new descriptor in `open_now`.
    bool follow_replacement(LockType type, struct stat& open_now);
    void make_room();  // before a page is added to the cache
    // The header fields an update changes (counter, root, free list) and the mark, in the one
    // write that ends a bracket: bytes 2 to the mark's end, the bytes between them as read.
    std::string header_commit(bool marked) const;
    void check_offset(std::uint32_t offset, const char* what) const;
    void pread_all(std::string& buf, off_t at, size_t n) const;
    void pwrite_all(std::string_view buf, off_t at);
    // A write into the header page, kept in raw_header_ as well.
    void write_header(std::string_view buf, off_t at);
    void map_header();  // of fd_
    // A write within the mapped header, the mark's bytes last; false when not mapped there.
    bool put_in_header(std::string_view buf, off_t at);
    void status(struct stat& st) const;  // of the descriptor, afresh on a network file system
    void release_lock();                 // pushes what was written, then unlocks
    // Opened exclusively, with the header and the stamp read since the last forget(): no other
    // handle can have the file open, so what this one read and wrote is the file, and its Ops
    // take no lock and ask nothing of the file.
    bool exclusive_and_known() const;
    void mark_damaged();  // sets the mark under the exclusive lock, best effort

    // Constant after construction.
    const std::string file_;
    const LockPolicy policy_;  // file_system set to the kind the handle is on
    const Freshness fresh_;    // of that kind
    const OpenMode mode_;
    const std::uint32_t pid_;  // the process id the mark carries
    // Set by the owner after opening, before the first operation that needs them.
    enum class OnDamage { Report, Mark } on_damage_ = OnDamage::Report;
    std::function<void(const std::string&)> repair_;

    // The file as this handle has it.
    base::UniqueFd fd_;
    HeadMap head_;  // the header page, on a local file system
    ntx::Header header_;
    std::string raw_header_;  // page 0 as last read, with this handle's own header writes
    off_t size_ = 0;

    // The operation under way (the transitions above).
    State state_ = State::Idle;
    std::optional<LockType> locked_;    // the index lock taken, if any (not implied by the mode)
    std::uint16_t locked_version_ = 0;  // the counter when the lock was taken
    LockTurns turns_;                   // the index lock's requests
    // What is left to write the header fields of the pages written so far (root, free list,
    // the counter moved on): the current Op's commit, or the end of the bracket.
    enum class Pending { Nothing, OpCommit, BracketEnd };
    Pending pending_ = Pending::Nothing;
    // Pages written since the exclusive lock was taken, for the journal entry; none when more
    // than an entry holds.
    std::optional<std::vector<std::uint32_t>> written_{std::in_place};
    bool damaged_ = false;  // a page failed its checks during the current Op

    // Where this handle's writes have got to.
    bool unpushed_ = false;  // written since the last push to the server
    bool unsynced_ = false;  // written since the last sync

    // A decoded page, trusted without a read while `epoch` is the cache's; else the file's
    // bytes are read at its next use and the page kept when they are the bytes it encodes to
    // (decoding those bytes gives this very page back). A page taken out to be changed
    // (page_to_change) leaves its slot behind, `taken`, for write_page to fill again; a taken
    // slot is never read from.
    struct Cached {
        ntx::Page page;
        std::uint64_t epoch = 0;
        bool taken = false;
    };
    // The cached pages and what tells whether they are the file's.
    struct Cache {
        std::unordered_map<std::uint32_t, std::shared_ptr<Cached>> pages;
        std::uint64_t epoch = 1;  // moves whenever the file may have changed under the pages
        // The file as last seen; none: the next Op reads the header and looks the path up.
        std::optional<Stamp> stamp;
        std::int64_t last_look_ns = 0;  // monotonic time of that look
        // The journal at that look: its sequence number, and whether that was in step with the
        // counter (then the pages were current at that sequence number).
        std::uint32_t journal_seq = 0;
        bool journal_in_step = false;
    };
    Cache cache_;
    std::uint64_t pages_read_ = 0;  // key pages read from the file, not found current in cache_
};

}  // namespace ntx

// The handle's state is its page store.
struct NtxFile::Impl : ntx::Store {
    using ntx::Store::Store;
};

}  // namespace xbase
