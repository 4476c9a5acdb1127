// A dBASE III table file (.DBF) opened by one handle.
//
// The bytes of the header and the field descriptors, and the checks an open makes of them,
// are dbf_format.h (and doc/file-formats.md). The structure always comes from the file's own
// header; nothing assumes a field's width.
//
// The record count is derived from the file size, (size - header length) / record length,
// so appends by other copies are seen at once and a copy that died between writing a record
// and updating the header does not hide that record. Integer division drops the end-of-file
// mark and a torn record (a copy that died half-way through writing one): a torn record never
// counts, is never read, and the next append writes over it. The header count is written on
// every append, pack and flush for other dBASE III readers.
//
// Append sequence: take the append lock (bounded); derive the count n from the size; lock
// record n + 1 (nobody can lock a record past the end, so this cannot be refused by a
// well-behaved copy); write the record and the end-of-file mark in one pwrite; write the
// header count and date; release the append lock. The new record stays locked.
//
// A handle holds its open-mode lock (lock.h: the mode byte, and flock() on a local file
// system) for as long as it is open; record, file and append locks are open-file-description
// byte-range locks (lock.h). Every write goes straight to the file (pwrite); nothing is cached
// that another copy could change, so every read sees the latest state. On a local file system
// the first page of the file is also mapped (head_map.h): the header's count and date are
// written there, and a record wholly within it (the one record of a counter table) is read
// from there; both are the page cache that pread() and pwrite() use. Records are always
// written with pwrite(), which moves the file's time for the tools that go by it (backups). On a
// network file system the handle also drops the client's cached pages after taking a lock, asks the
// server for the size, and pushes its writes out before releasing a lock (file_system.h). The one
// thing remembered is the largest record count seen: records never disappear while a handle is open
// (pack needs every other handle closed), so a record number at or below it exists without another
// look at the file size. A handle that opened the table exclusively also remembers the size its
// own writes left: nobody else can change it.
//
// The end of a table torn by a power cut (records that are none, a partial last record, a header
// count ahead of the file: dbf_tail.h) is cut back to the last whole record when the table is
// opened with repair on, under the append lock, and synced; the open tells its note of it.
//
// Durability: writes stay in the page cache until sync() puts them on stable storage; a caller
// syncs before it tells anyone that a change is made. Every write, cut and sync goes through
// the policy's FileOps (base/file_ops.h). Pack syncs the packed file before it renames it over
// the old one, and the directory after, so the name never leads to a file whose data is not on
// the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "xbase/date.h"
#include "xbase/field_names.h"
#include "xbase/file_window.h"
#include "xbase/head_map.h"
#include "xbase/io.h"
#include "xbase/lock.h"
#include "xbase/record.h"

namespace base {
class SiblingFile;
}

namespace xbase {

namespace fs = std::filesystem;

namespace dbf {
struct Layout;
struct Tail;
struct PackedFile;
}  // namespace dbf

// Told of each repair an open made, or with repair off of each fault it found and left: one
// sentence that begins with the file's name ("EMAIL.DBF: 2 trailing records of NUL bytes; cut
// back to its last whole record (record 41)").
using RepairNote = std::function<void(const std::string& note)>;

// A block of records that a pass over a table looks at (DbfFile::view_block): mapped from the
// page cache, or read into `copy`.
struct RecordBlock {
    FileWindow window;
    std::string copy;
};

class DbfFile {
  public:
    // Opens an existing table (the name matched without regard to letter case).
    // Errors: Open (os_error set), Busy (exclusive open while another handle has it open,
    // or a shared open while another has it exclusively), Format (not a DBF, an unsupported
    // field type, sizes that disagree with the file), Lock (a torn end to be cut back while
    // the append lock stays refused), Io. The message names the file and field.
    // A header count left behind the file by a stopped append is put right, and a torn end cut
    // back (told to `note`), unless `repair` is false (for checks that must not change what
    // they look at: a torn end is then only told to `note`, and its records count as the size
    // gives).
    static std::unique_ptr<DbfFile> open(const fs::path& path, OpenMode mode,
                                         LockPolicy policy = {}, bool repair = true,
                                         const RepairNote& note = {});

    // Writes a new empty table. Fails with Error(Open) when the file already exists and
    // `replace` is false. With replace, the new file is written beside the target and renamed
    // into place, so a handle open on the old file keeps reading the old file.
    // Error(Field) for an invalid structure: no fields, a name that is not 1-10 letters,
    // digits or '_' starting with a letter, a duplicate name, or a width out of range
    // (C 1..254, N 1..19 with decimals 0 or below width - 1, D 8, L 1).
    // `today` is the header's last-update date; blank means the system's local date.
    static void create(const fs::path& path, const std::vector<FieldSpec>& fields,
                       bool replace = false, Date today = Date());

    // Writes a new empty table under exactly `path` (no other letter case is looked for),
    // failing with Error(Open) when that name exists: for names the caller made unique
    // itself, such as a file written beside its target before it is renamed into place.
    static void create_new(const fs::path& path, const std::vector<FieldSpec>& fields,
                           Date today = Date());
    // The same, holding `records` (each record_length() bytes, deletion flag first),
    // written with the header and the end-of-file mark as the file is made: a table that no
    // other handle can have open yet needs neither locks nor a header update afterwards.
    static void create_new(const fs::path& path, const std::vector<FieldSpec>& fields,
                           const std::vector<std::string>& records, Date today = Date());
    // The table `path` as a copy's own file (its work table): opened exclusively (made when
    // missing, claim_own_file), cut to nothing and written anew holding `records`, as
    // create_new writes them, and returned open exclusively without a look at what it holds;
    // nothing is synced. The file is rewritten in place, so a reader could see it half-written:
    // only for a file that nobody but its copy reads. nullptr, with the file as it was, when
    // another handle has it open.
    static std::unique_ptr<DbfFile> rewrite_own(const fs::path& path,
                                                const std::vector<FieldSpec>& fields,
                                                const std::vector<std::string>& records,
                                                LockPolicy policy = {}, Date today = Date());
    // A new table holding `records` written beside `target` (without a name where the file
    // system allows) and put in place over it whole (base/sibling_file.h); not synced.
    static void create_beside(const fs::path& target, const std::vector<FieldSpec>& fields,
                              const std::vector<std::string>& records);
    // The same, into `fd`, an empty file the caller has just made for it (a file written
    // beside its target: base/sibling_file.h); errors name `label`. The descriptor stays open.
    static void create_in(int fd, const std::string& label, const std::vector<FieldSpec>& fields,
                          const std::vector<std::string>& records, Date today = Date(),
                          base::FileOps& ops = base::FileOps::system());

    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    const fs::path& path() const { return path_; }
    std::string name() const { return path_.filename().string(); }
    OpenMode mode() const { return mode_; }
    const std::vector<Field>& fields() const { return fields_; }
    // The structure as create() takes it.
    std::vector<FieldSpec> specs() const;
    // The field of that name in any letter case (trailing blanks ignored); nullptr if none.
    const Field* field(std::string_view name) const;
    int record_length() const { return record_length_; }
    int header_length() const { return header_length_; }
    const LockPolicy& lock_policy() const { return policy_; }

    // Where the header's last-update date comes from (the system's local date by default);
    // the program plugs in its own clock so that tests see a fixed day.
    void set_clock(std::function<Date()> today) { today_ = std::move(today); }

    // Number of records, deleted ones included (read afresh from the file size).
    std::uint32_t record_count();

    // A blank record: live flag and every field blank.
    std::string blank_record() const;

    // Reads record recno (1-based) into buf, resized to the record length.
    // Error(Io) when recno is 0 or past the end.
    void read(std::uint32_t recno, std::string& buf);
    // Reads `count` consecutive records starting at `first` in one system call; buf holds
    // them back to back. Fewer are returned when the table ends earlier; returns how many.
    std::uint32_t read_block(std::uint32_t first, std::uint32_t count, std::string& buf);
    // The same for records of a run that a pass is about to look at, without asking for the
    // size: only as many as are known to exist (has_record), at least `first` when it does.
    std::uint32_t read_run(std::uint32_t first, std::uint32_t count, std::string& buf);
    // Drops what the client cached of record recno (a network file system), so that the next
    // read of it asks the server: for a look at a record without its lock that must be fresh.
    void drop_cached(std::uint32_t recno);
    // The same for a pass over the table, without the copy where it can: the records back to
    // back (a whole number of them, fewer where the table or the header's count ends within
    // the range), valid until the next call with `block`. On a local file system the records that
    // the header's count already takes in are mapped (file_window.h). The header's count is written
    // after the records of an append, so those records are wholly written and no append can
    // take them back any more; a record that the size counts and the header not yet may still be
    // cut off by its appender's failure (and a mapped page past the end would stop the process),
    // so it is read, as is everything on a network file system or where mapping fails.
    std::string_view view_block(std::uint32_t first, std::uint32_t count, RecordBlock& block);
    // Writes a whole record (deletion flag included). Error(Io) when recno is 0 or past the
    // end, Error(Field) when the record is not record_length() bytes (append too).
    void check_record(std::string_view record) const;
    // Writes record recno as `after`, given that the file holds `before`: only the bytes
    // from the first to the last that differ (nothing when none do). Errors as write().
    void write_changed(std::uint32_t recno, std::string_view before, std::string_view after);
    // Writes the deletion flag of record recno alone (the rest of the record stays as the
    // file has it). Errors as write().
    void write_flag(std::uint32_t recno, char flag);
    // The deletion flag of record recno as the file holds it.
    char read_flag(std::uint32_t recno);
    void write(std::uint32_t recno, std::string_view record);

    // Appends a record under the append lock: writes it after the last record, the
    // end-of-file mark after it, the new count and today's date into the header, and leaves
    // the new record locked by this handle. Returns its number. Error(Lock) when the append
    // lock (or the new record's lock) could not be had within the lock policy.
    std::uint32_t append(std::string_view record);

    // The same, with the append lock still held when it returns, for a caller that lets the
    // new record go as soon as its index keys are in: release_appended() then lets go of the
    // append lock and the new record's lock together, in one call where it can.
    std::uint32_t append_held(std::string_view record);
    void release_appended();

    // Appends the records given back to back in `records` (a whole number of records) under
    // one append lock, in one write, with one header update; the new records are locked while
    // they are written and released after, so none stays locked. Returns the number of the
    // first. Errors as append().
    std::uint32_t append_block(std::string_view records);

    // Whether record recno (1-based) exists. Records never disappear while a handle is open
    // (only an exclusive pack removes any, and no other handle can be open then), so a
    // number at or below a count seen before needs no look at the file; a larger one reads
    // the size afresh.
    bool has_record(std::uint32_t recno) {
        return recno >= 1 && (recno <= seen_.count || recno <= record_count());
    }

    // Record locks by the lock policy; false = refused. Locking a record this handle already
    // holds succeeds. unlock of a record not held is a no-op.
    bool lock_record(std::uint32_t recno);
    void unlock_record(std::uint32_t recno);
    void unlock_all();  // the append lock kept by append_held too
    bool holds_lock(std::uint32_t recno) const { return held_.records.count(recno) != 0; }
    bool lock_file();
    void unlock_file();

    // When this handle rewrote records since the last flush: writes the header's record
    // count (from the file size) and today's date, as dBASE III does on close. In shared mode
    // this takes the append lock in one try; when another copy holds it, that copy is
    // appending and writes the header itself, so nothing is written. Nothing is synced (see
    // sync()). The destructor flushes too.
    void flush();
    // Puts every write this handle made since its last sync on stable storage (fdatasync);
    // nothing when it wrote nothing. Error(Io) "sync failed" with the errno; the writes then
    // count as not synced still.
    void sync();
    bool unsynced() const { return owed_.sync; }
    // Gives up syncing what was written so far: after a sync that failed, whose writes the
    // caller took back, a later sync would only report success for pages the kernel dropped
    // when its writeback failed (it reports that once).
    void give_up_sync() { owed_.sync = false; }
    // Adds this handle's sync to `batch` when it wrote since its last sync (see sync()).
    void sync_in(SyncBatch& batch);

    // Exclusive handles only (Error(Exclusive) otherwise): removes every record whose
    // deletion flag is set, keeps the order of the others, truncates the file and rewrites
    // the header. Returns the new record count. The old file, which nothing can reach by its
    // name any more, is closed on a thread of its own: its last close frees its blocks, which
    // some file systems make wait for the disk (a discard of every block), and the caller can
    // go on meanwhile (rebuild the indexes). finish_release() waits for that close; the next
    // pack and the destructor do too.
    std::uint32_t pack();
    void finish_release();

    // Value access within a record buffer of this table.
    Value get(std::string_view record, const Field& f) const { return decode_field(f, record); }
    void set(std::string& record, const Field& f, const Value& v) const {
        encode_field(f, record, v, name());
    }

    int fd() const { return fd_; }

    // Gives the handle up without another word to its file: the destructor then writes
    // nothing (no header count) and only closes. For a handle whose locks a file server may
    // have forgotten, where a write could meet a file that other copies now own.
    void abandon() { phase_ = Phase::Abandoned; }

  private:
    // The handle's life:
    //   Open       from open() (or rewrite_own) on;
    //   Packing    from pack()'s start until the packed file is this handle's (swap_in_packed):
    //              no lock is held besides the open mode, and the table is exclusive;
    //   Abandoned  from abandon() on: nothing is written any more.
    enum class Phase { Open, Packing, Abandoned };
    // What this handle's writes still owe the file.
    struct Owed {
        bool push = false;    // a push to the server: written since the last one (release)
        bool sync = false;    // a sync: written since the last one (sync, sync_in)
        bool header = false;  // the header's count and date: records rewritten since (flush)
    };
    // The locks this handle holds besides its open mode.
    struct Held {
        std::set<std::uint32_t> records;
        bool file = false;           // the file lock, which covers every record's byte
        RangeLock append;            // the append lock kept by append_held
        std::uint32_t appended = 0;  // the record append_held appended
    };
    // What this handle knows of the file's size without asking.
    struct Seen {
        std::uint32_t count = 0;  // the largest record count seen (see has_record)
        // Opened exclusively: the file's size as this handle's own writes left it, once asked
        // (-1: to be asked of the file); no other handle can change it.
        off_t own_size = -1;
    };

    DbfFile(fs::path path, OpenMode mode, LockPolicy policy, dbf::Layout&& layout, int fd);
    base::FileOps& ops() const { return policy_.file_ops(); }
    // Checks the invariants at an operation's start, in a debug build only:
    //   1. the handle has its file open (fd_);
    //   2. only an exclusive handle knows its size without asking (seen_.own_size);
    //   3. every record locked was seen to exist (held_.records within seen_.count);
    //   4. the append lock is kept only with the record it appended (append_held);
    //   5. while Packing, no lock is held but the open mode, on an exclusive table;
    //   6. an Abandoned handle writes nothing (checked by written()).
#ifdef NDEBUG
    void assert_state() const {}
#else
    void assert_state() const;
#endif
    // Before every write: the writes to push to the server, and to sync.
    void written();
    // Where record recno (1-based) starts, and where the first `count` records end.
    off_t offset_of(std::uint32_t recno) const {
        return header_length_ + (static_cast<off_t>(recno) - 1) * record_length_;
    }
    off_t end_of(std::uint32_t count) const {
        return offset_of(count) + record_length_;
    }
    void write_header(std::uint32_t count);
    off_t record_at(std::uint32_t recno);  // where record recno starts; Error(Io) past the end
    void catch_up_header();                // a header count left behind the file is written
    // The end of the table as the file holds it now (dbf_tail.cpp), `size` bytes long (-1: as
    // asked of the file now).
    dbf::Tail look_at_tail(off_t size = -1);
    // A torn end cut back (with repair) or told of (without), under the append lock; `size`
    // as the open found it. Whether it was cut back.
    bool mend_tail(off_t size, bool repair, const RepairNote& note);
    void cut_back_to(std::uint32_t whole);  // the file cut after record `whole`, and synced
    void take_back(off_t end);              // undoes a failed append (the file cut back to `end`)
    void release_file_range();
    // The steps of pack (dbf_pack.cpp).
    dbf::PackedFile begin_packed_file();
    std::uint32_t copy_kept_records(int out);  // returns how many were kept
    void swap_in_packed(base::SiblingFile& packed, std::uint32_t kept);
    // Releases a byte-range lock, first pushing this handle's writes out to the server.
    void release(std::int64_t start, std::int64_t length);
    // The range, locked by this handle, held until the scope ends; released by release().
    RangeLock held(std::int64_t start, std::int64_t length);
    // The append lock, taken by the lock policy (Error(Lock) when refused).
    RangeLock append_lock();
    // Under the append lock: the record count, from the file's size. On a network file system
    // it also makes sure that a name still leads to this handle's file: there a server that
    // forgot the open-mode locks (it restarted) may have let a pack rename a new table over
    // it, and a record appended to the old one would be lost. Error(Io) with ESTALE when none
    // does.
    std::uint32_t count_to_append();
    std::uint32_t count_of_size(std::uint64_t size);
    void grown_to(off_t size);  // after a write that may have made the file longer
    // Records first .. first + k - 1 into buf, in one read; how many came whole.
    std::uint32_t read_records(std::uint32_t first, std::uint32_t k, std::string& buf);
    // The append itself, with `appending` (the append lock) held.
    std::uint32_t append_under(std::string_view record, const RangeLock& appending);

    // Configuration: constant after construction.
    const fs::path path_;
    const OpenMode mode_;
    const LockPolicy policy_;  // its file system decided
    const Freshness fresh_;    // the fresh-read steps of a network file system
    const std::vector<Field> fields_;
    // Field by its stored (upper-case) name: the names callers use are mostly spelled so.
    const FieldNames by_name_;
    const int header_length_;
    const int record_length_;
    std::function<Date()> today_;  // set_clock's, before the first write

    // Changing state.
    Phase phase_ = Phase::Open;
    int fd_;        // the table's file; pack puts the packed file in its place
    HeadMap head_;  // the first page of the file, on a local file system
    Owed owed_;
    Held held_;
    Seen seen_;
    std::thread releasing_;  // closes the file that the last pack replaced (see pack)
};

}  // namespace xbase
