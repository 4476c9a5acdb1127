// A work area: one open table under an alias, with its attached indexes, a record pointer,
// the active index order, an optional filter, and the found/eof/bof flags. The cursor
// (positioning, fields, changes, whole-table operations) is workarea.cpp; the indexes as files
// (attaching, building, repairing, reindexing) are workarea_index.cpp.
//
// Invariants:
// - The record buffer is the current record as last read from the file; every positioning
//   reads it afresh (at the first look at it after the move), and taking the record lock has
//   it read again at the next look, so a change (made under the lock) is always made on the
//   latest state of the record and never overwrites another copy's change. A record locked
//   before anything looked at it is read once; one whose deletion flag alone is changed
//   under the lock is not read for it.
// - Past the last record (eof) the pointer is record_count() + 1 and every field reads blank.
// - Every attached index is kept current: append inserts the new record's keys, a replace
//   that changes a key moves its entry. Deleted records stay in the indexes. The indexes
//   such a change touches carry the "being updated" mark from before the record is written
//   until their keys are in, so a copy that stops in between leaves the mark, and the next
//   work area to use the index rebuilds it (and tells AreaSettings::on_repair).
// - Hidden records (deleted ones while the workspace hides them, and records the filter
//   rejects) are skipped by go_top, go_bottom, skip, seek and count; go_to ignores them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/dbf.h"
#include "xbase/expr.h"
#include "xbase/index_agreement.h"
#include "xbase/ntx.h"

namespace xbase {

class WorkArea;

// What a whole-table operation takes: records from the top (or, with `rest`, from the
// current record in the active order) while `while_cond` holds, of which those passing
// `for_cond` are taken. Empty functions mean "always".
struct Selection {
    std::function<bool(const WorkArea&)> for_cond;
    std::function<bool(const WorkArea&)> while_cond;
    bool rest = false;
};

// Run-wide switches shared by every work area of a workspace.
struct AreaSettings {
    bool hide_deleted = false;
    // Whether what a stopped copy left is put right: an index found left part-way through an
    // update is rebuilt (else its use fails with Error(Unfinished)), a table's header count
    // left behind the file is written, a torn table end is cut back (dbf_tail.h). Off for
    // checks that must not change what they see.
    bool repairs = true;
    // Told of every index rebuilt because a copy stopped part-way through updating it or it
    // could not be used, and of every torn table end cut back (a sentence naming the file,
    // what was found and what was done); with repairs off, of every torn end found.
    RepairNote on_repair;
    // Whether the work areas remember what they wrote since their writes were last kept, so
    // that a change whose write or sync failed can be taken back (WorkArea::take_back).
    bool take_back = false;
};

class WorkArea {
  public:
    WorkArea(std::string alias, std::unique_ptr<DbfFile> dbf, const AreaSettings& settings);
    ~WorkArea();
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    const std::string& alias() const { return alias_; }
    DbfFile& dbf() { return *dbf_; }
    const DbfFile& dbf() const { return *dbf_; }

    // Indexes. Orders are numbered from 1 in attach order; 0 = natural.
    //
    // attach_index opens an existing index and makes it the active order when it is the
    // first. Given the key `expected` (the expression the caller's index must have), an index
    // that cannot be used (cut short, not an index, of another table or another key, a
    // structure fault found on the way in) is rebuilt in the same file from the table and
    // attached, and AreaSettings::on_repair is told; without it, or with repairs off, the
    // error is thrown. An index left marked whose rebuild fails for a failed write (Error Io
    // or Open: a full disk) is attached all the same, still marked, and the error thrown: its
    // next use rebuilds it.
    void attach_index(const fs::path& path, std::string_view expected = {});
    // build_index writes a new index of `expression` beside `path` and puts it in place:
    // Replace puts it in place over whatever is there (built without a name where the file
    // system allows, else renamed; for a file no other handle can have open: a
    // per-user work table, a directory held exclusively), under `path` as spelt (a path the
    // workspace resolved: Workspace::index_path); Keep makes it only where there is none, by
    // an exclusive link, so of many copies that find the index missing one creates it and the
    // others attach that file. Then it is attached. A durable area's new index is on the disk,
    // name and all, before it is attached. An area that is not durable and holds its table
    // exclusively (a copy's work table) builds a Replace index into the file at `path` itself,
    // cut to nothing first (claim_own_file), where no other handle has that file open.
    enum class Existing { Replace, Keep };
    void build_index(const fs::path& path, std::string_view expression,
                     Existing existing = Existing::Replace);
    // build_index, false when another copy held a lock it needs past the bounded wait.
    bool try_build_index(const fs::path& path, std::string_view expression,
                         Existing existing = Existing::Replace);
    void set_order(int order);
    int order() const { return order_; }
    int index_count() const { return static_cast<int>(indexes_.size()); }
    NtxFile& index(int order);  // 1-based
    const KeyExpression& index_key(int order) const;
    // Rebuilds every attached index from the table (each built beside, then written into the
    // index's own file).
    void reindex();
    // reindex, false when another copy held an index's update lock past the bounded wait.
    bool try_reindex();
    // The same for the index of one order, under its exclusive lock as reindex takes it.
    void rebuild_index(int order);
    // How the index of `order` agrees with the table (index_agreement.h): the whole index read
    // under one shared lock, the whole table in blocks; at most `describe` faults described.
    // Errors as the index's reads (Corrupt for a damaged file).
    IndexAgreement compare_index(int order, std::size_t describe = 5);

    // Positioning.
    void go_top();
    void go_bottom();
    void go_to(std::uint32_t recno);
    void skip(long n = 1);
    // Searches the active index (Error(Field) without one) for the first visible record
    // whose key begins with `key`. Not found: eof, or with `soft` the next greater key.
    bool seek(std::string_view key, bool soft = false);
    // The same search for a whole key: `key`, blank-padded to the index's key width, must
    // equal the key of the record found (the index's expression over the record as read), not
    // merely begin it, so "AB" never lands on "ABC". A longer key never matches. Not found: eof.
    bool seek_exact(std::string_view key);
    bool found() const { return found_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    std::uint32_t recno() const { return recno_; }
    std::uint32_t record_count() { return dbf_->record_count(); }

    void set_filter(std::function<bool(const WorkArea&)> filter) { filter_ = std::move(filter); }
    void clear_filter() { filter_ = nullptr; }

    // Field values of the current record (Error(Field) for an unknown name).
    Value value(std::string_view field) const;
    std::string str(std::string_view field) const;  // character field, full width
    // A field's bytes as they stand in the current record, without a copy: valid until the
    // next move or change (for conditions that look at many records).
    std::string_view text(std::string_view field) const;
    Date date(std::string_view field) const;
    double num(std::string_view field) const;
    bool logical(std::string_view field) const;
    std::string_view record() const { return current(); }
    const Field& field(std::string_view name) const;

    // Record lock of the current record (by the table's lock policy); the record is read
    // afresh at the next look after it. false = refused (or no current record).
    bool lock();
    void unlock();
    bool locked() const;
    // The current record read afresh at the next look, without its lock (what the client of a
    // network file system cached of it dropped first).
    void reread();

    // Appends a blank record, which becomes current and is already locked by this area.
    void append_blank();
    // Appends a record with these fields set (the others blank) in one write, so no other copy
    // ever sees it blank or half-filled; it becomes current and is locked by this area, and
    // every index gets its final key. Later entries for the same field win.
    // With NewRecord::Released the record is left unlocked once its keys are in: the append
    // lock is then held until then as well, and both go in one call (DbfFile::append_held).
    enum class NewRecord { Locked, Released };
    void append_record(const std::vector<std::pair<std::string, Value>>& fields,
                       NewRecord after = NewRecord::Locked);
    // append_record, false when another copy held the append lock past the bounded wait
    // (nothing was added then).
    bool try_append_record(const std::vector<std::pair<std::string, Value>>& fields,
                           NewRecord after = NewRecord::Locked);
    // Appends whole records (each record_length() bytes, deletion flag first) in one write
    // under one append lock, and their keys to every index in one update of each; the last
    // becomes current, none stays locked. Returns the number of the first (0 for none).
    // For loading many records at once; the program's sends use append_blank.
    std::uint32_t append_records(const std::vector<std::string>& records);
    // Writes fields of the current record at once and keeps the indexes current.
    // Text is cut or blank-padded to the width; a value of the wrong type is Error(Field).
    void replace(std::string_view field, const Value& v);
    void replace(std::string_view field, std::string_view text);
    void replace(std::string_view field, const char* text) {
        replace(field, std::string_view(text));
    }
    void replace(std::string_view field, const Date& d);
    void replace(std::string_view field, double n);
    void replace(const std::vector<std::pair<std::string, Value>>& fields);

    void delete_record();
    void recall();
    bool deleted() const;

    // Whole-table operations; they leave the pointer where they stopped.
    std::uint32_t count(const Selection& sel);
    // Writes the selected records, ordered on `sort_field`, to a
    // new table with this table's structure at `target` (as the workspace resolved it:
    // Workspace::table_path), replacing an old one: written beside it (without a name where
    // the file system allows) and put in place whole (base/sibling_file.h).
    // Ties keep record order for whole-table selections and the order visited otherwise; deletion
    // marks are copied. Returns the count written.
    std::uint32_t copy_sorted(const fs::path& target, std::string_view sort_field,
                              const Selection& sel);
    // The selected records as copy_sorted writes them, in its order, for a caller that writes
    // them itself (Workspace::open_rewritten).
    std::vector<std::string> sorted_records(std::string_view sort_field, const Selection& sel);
    // Exclusive tables only: removes deleted records and rebuilds every attached index.
    std::uint32_t pack();
    void flush() { dbf_->flush(); }
    // Gives the table up without writing to it again (DbfFile::abandon): for closing an area
    // whose locks the file server may have forgotten.
    void abandon() { dbf_->abandon(); }
    // Puts what was written to the table and its indexes since their last sync on stable
    // storage, the table first. Error(Io) when a sync fails.
    void sync();
    // Adds the table's and the indexes' syncs to `batch`, for those written since their last.
    void sync_in(SyncBatch& batch);
    // Whether the workspace's commit syncs this area: off for a table that matters to nobody
    // once the copy has ended (the signed-on user's work table).
    void set_durable(bool on) { durable_ = on; }
    bool durable() const { return durable_; }

    // Taking back. With AreaSettings::take_back on, a durable area remembers what it wrote
    // since its writes were last kept: the records it appended, and of every record it
    // changed the bytes before and after. keep_written() forgets them (they are on the disk,
    // or never to be taken back). take_back() puts them back, newest first, each under the
    // record's lock: a change is undone only where the record still holds it (a later change
    // of another copy stays), and an appended record gets the deletion mark, so the number it
    // carries is never given again and no copy ever sees a record disappear. Then it lets go
    // of the area's locks, marks for the rebuild every index whose sync failed (its file may
    // miss keys), and tries one sync of all that; the writes before it no longer count as to be
    // synced (a sync after a failed one reports success for pages the kernel dropped). Returns
    // whether everything was put back; throws nothing.
    void keep_written() { written_.clear(); }
    bool take_back();
    // After a commit that failed (every file of it was synced at once): the indexes that still
    // count as unsynced are the ones whose sync failed.
    void note_failed_syncs();

  private:
    base::FileOps& ops() const { return dbf_->lock_policy().file_ops(); }
    struct Index {
        std::unique_ptr<NtxFile> file;
        KeyExpression key;
        fs::path path;
        bool sync_failed = false;  // since the last take_back
    };
    // Records looked at per block in scans: about a mebibyte, where a read from the page cache
    // costs least per byte (smaller reads cost more calls, larger ones no longer stay in cache),
    // and what a mapped block adds to the process's resident memory.
    static constexpr std::uint32_t kScanBytes = 1u << 20;
    std::uint32_t scan_block() const {
        return std::max<std::uint32_t>(
            16, kScanBytes / static_cast<std::uint32_t>(dbf_->record_length()));
    }

    // The cursor (workarea.cpp).
    void load(std::uint32_t recno);  // read record into the buffer (or blank at eof)
    // Loads the first (or last) record of the active order, visible or not; eof when none.
    void load_end(bool last);
    void set_eof();
    bool visible() const;  // current record passes deleted-hiding and filter
    void write_current(const std::string& before);
    // Changes the buffer by `edit` and writes the current record; the buffer is put back when
    // the write fails. `what` names the change in the error when there is no current record.
    template <class Edit>
    void change_current(const char* what, Edit edit);
    void set_flag(const char* what, char flag);
    std::vector<size_t> all_indexes() const;
    std::vector<NtxFile::Updating> updating(const std::vector<size_t>& which);
    std::uint32_t append_taken_back(std::vector<NtxFile::Updating>& updates,
                                    const std::function<std::uint32_t()>& append);
    std::optional<NtxEntry> entry_of_current() const;
    void settle_forward();  // move forward to the first visible record
    void settle_backward();
    void step(int direction);  // one raw step in the active order
    void scan(const Selection& sel, const std::function<void()>& take);
    // The ways of a scan: the whole table in blocks (file order), from the current record in
    // natural order, from the current record in index order.
    void scan_whole_table(const Selection& sel, const std::function<void()>& take);
    void scan_in_natural_order(const Selection& sel, const std::function<void()>& take);
    void scan_in_index_order(const Selection& sel, const std::function<void()>& take);
    // Records of an index-order scan read ahead, back to back, from record `first` on.
    struct ReadAhead {
        std::string records;
        std::uint32_t first = 0, count = 0;
        bool holds(std::uint32_t r) const { return r >= first && r - first < count; }
    };
    // The current record (just visited, entry `at` - 1 of `run`) taken from `ahead`, which
    // first reads the stretch of the run whose numbers follow on from it when it lacks it.
    void take_from_ahead(ReadAhead& ahead, const std::vector<NtxEntry>& run, size_t at);

    // What was written since it was last kept (see take_back).
    struct Written {
        std::uint32_t recno = 0;
        bool appended = false;
        std::uint32_t at = 0;  // a change: where its bytes begin in the record
        std::string before, after;
    };
    bool remembering() const { return settings_.take_back && durable_; }
    // The changed span of the current record, written from `before` to `after`.
    void remember_change(std::string_view before, std::string_view after);
    void remember_appended(std::uint32_t first, std::uint32_t count);
    bool put_back(const Written& w);

    // Index building and repair (workarea_index.cpp).
    //
    // From the table, written beside and then into the index's own file; with only_if_marked,
    // only while the index still carries the mark (returns whether it was rewritten).
    bool rebuild(Index& ix, bool only_if_marked);
    // `opened`: the index already open (a handle of attach_index otherwise).
    void attach_checked(const fs::path& path, std::string_view expected,
                        std::unique_ptr<NtxFile> opened = nullptr);
    // Rebuilds the unusable index at `path` in place from a scan of the table.
    void rebuild_unusable(const fs::path& path, const KeyExpression& key);
    // What an index file is built with.
    struct IndexLayout {
        std::string expression;
        int key_size = 0;
        int decimals = 0;
        bool unique = false;
    };
    // Writes the built file into the index (confirm to be run under its lock); whether it did.
    using RewriteInto =
        std::function<bool(const fs::path& built, const std::function<void()>& confirm)>;
    // The one way a rebuild goes: the index of `key` built beside `path` from a scan of the
    // table (unless not `scan_first`), handed to `rewrite` with the confirming step (built
    // again from a scan made under the index lock, for when the table changed meanwhile), and
    // the built file removed afterwards.
    bool rebuild_beside(const fs::path& path, const KeyExpression& key, const IndexLayout& layout,
                        bool scan_first, const RewriteInto& rewrite);
    // Builds the index of `key` into `tmp` from one scan of the table, or, given `into`, into
    // that new open file (`tmp` then names the place it goes, for the sort's scratch file and
    // the errors); returns the number of records scanned.
    // The ways of build_index: into the copy's own file of that name (an exclusive work table;
    // false when another handle has it open), built beside and put in place over whatever is
    // there, or linked in where no index of that name is yet.
    bool build_own_index(const fs::path& path, const KeyExpression& key, const IndexLayout& layout);
    void replace_index(const fs::path& path, const KeyExpression& key, const IndexLayout& layout);
    void link_new_index(const fs::path& path, std::string_view expression, const KeyExpression& key,
                        const IndexLayout& layout);
    std::uint32_t build_from_scan(const fs::path& tmp, const KeyExpression& key,
                                  const IndexLayout& layout, int into = -1);
    // Records appended since a build's scan of `scanned` records whose keys are not in the
    // attached index `ix` yet are added (a copy that appended before it found the new file).
    void add_missing(Index& ix, std::uint32_t scanned);
    void repair(NtxFile& file, const std::string& why);
    void each_record(const std::function<void(std::uint32_t, std::string_view)>& visit);

    std::string alias_;
    std::unique_ptr<DbfFile> dbf_;
    const AreaSettings& settings_;
    std::vector<Index> indexes_;
    int order_ = 0;
    std::function<bool(const WorkArea&)> filter_;
    // The current record; read from the file at the first look after a move (unread_).
    mutable std::string buffer_;
    mutable bool unread_ = false;
    // While a whole-table scan looks at a block, the current record is view_, inside it.
    std::string_view view_;
    bool viewing_ = false;
    std::string_view current() const {
        if (viewing_) return view_;
        if (unread_) read_current();
        return buffer_;
    }
    void read_current() const;
    std::uint32_t recno_ = 0;
    bool eof_ = true, bof_ = false, found_ = false;
    bool unsure_ = false;  // a write failed: the file may not hold the buffer's old state
    bool durable_ = true;
    std::vector<Written> written_;
    // The index entry the pointer was moved to in the active order (none after any other
    // move or a change of the record). A step starts from it when the record's own key lies
    // behind it, so steps keep moving on an index whose entry disagrees with its record.
    std::optional<NtxEntry> at_;
};

}  // namespace xbase
