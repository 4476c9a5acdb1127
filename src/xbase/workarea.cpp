#include "xbase/workarea.h"

#include <algorithm>

#include "base/scope_guard.h"
#include "base/sibling_file.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/ntx_format.h"

namespace xbase {

namespace {}  // namespace

WorkArea::WorkArea(std::string alias, std::unique_ptr<DbfFile> dbf, const AreaSettings& settings)
    : alias_(std::move(alias)), dbf_(std::move(dbf)), settings_(settings) {
    go_top();
}

WorkArea::~WorkArea() = default;

// --- index orders --------------------------------------------------------------------------

void WorkArea::set_order(int order) {
    if (order < 0 || order > index_count())
        throw Error(ErrorKind::Field, dbf_->name(), "no index order " + std::to_string(order));
    order_ = order;
    at_.reset();
}

NtxFile& WorkArea::index(int order) {
    if (order < 1 || order > index_count())
        throw Error(ErrorKind::Field, dbf_->name(), "no index order " + std::to_string(order));
    return *indexes_[static_cast<size_t>(order - 1)].file;
}

const KeyExpression& WorkArea::index_key(int order) const {
    if (order < 1 || order > index_count())
        throw Error(ErrorKind::Field, dbf_->name(), "no index order " + std::to_string(order));
    return indexes_[static_cast<size_t>(order - 1)].key;
}

// --- positioning ---------------------------------------------------------------------------

void WorkArea::load(std::uint32_t recno) {
    at_.reset();
    if (dbf_->has_record(recno)) {
        unread_ = true;  // read when first looked at, or under the lock when locked first
        unsure_ = false;
        recno_ = recno;
        eof_ = false;
    } else {
        set_eof();
    }
}

void WorkArea::set_eof() {
    recno_ = dbf_->record_count() + 1;
    buffer_ = dbf_->blank_record();
    unread_ = false;
    eof_ = true;
}

void WorkArea::read_current() const {
    dbf_->read(recno_, buffer_);
    unread_ = false;
}

bool WorkArea::visible() const {
    if (eof_) return true;
    if (settings_.hide_deleted && current()[0] == kDeletedFlag) return false;
    if (filter_ && !filter_(*this)) return false;
    return true;
}

std::optional<NtxEntry> WorkArea::entry_of_current() const {
    if (eof_ || order_ == 0) return std::nullopt;
    const Index& ix = indexes_[static_cast<size_t>(order_ - 1)];
    return NtxEntry{ix.key.key(current()), recno_};
}

void WorkArea::step(int direction) {
    if (order_ == 0) {
        if (direction > 0) {
            load(recno_ + 1);
        } else if (recno_ <= 1) {
            bof_ = true;
        } else {
            load(recno_ - 1);
        }
        return;
    }
    NtxFile& ix = index(order_);
    auto here = entry_of_current();
    if (!here) {
        set_eof();
        return;
    }
    // A record whose key disagrees with the entry that led to it (a stale or damaged index)
    // would send the step back to entries already passed, and a skip loop round for ever.
    if (at_ && (direction > 0 ? ntx::entry_less(*here, *at_) : ntx::entry_less(*at_, *here)))
        here = at_;
    auto there = direction > 0 ? ix.next(*here) : ix.prev(*here);
    if (there) {
        load(there->recno);
        at_ = there;
    } else if (direction > 0) {
        set_eof();
    } else {
        bof_ = true;
    }
}

void WorkArea::settle_forward() {
    while (!eof_ && !visible()) step(+1);
}

void WorkArea::settle_backward() {
    while (!eof_ && !visible()) {
        bof_ = false;
        step(-1);
        if (bof_) {
            go_top();
            bof_ = true;
            return;
        }
    }
}

void WorkArea::load_end(bool last) {
    found_ = false;
    bof_ = false;
    if (order_ == 0) {
        load(last ? dbf_->record_count() : 1);
        return;
    }
    auto e = last ? index(order_).last() : index(order_).first();
    if (e) {
        load(e->recno);
        at_ = e;
    } else {
        set_eof();
    }
}

void WorkArea::go_top() {
    load_end(false);
    settle_forward();
    if (eof_) bof_ = true;
}

void WorkArea::go_bottom() {
    load_end(true);
    if (eof_) {
        bof_ = true;
        return;
    }
    while (!visible()) {
        step(-1);
        if (bof_) {
            set_eof();
            return;
        }
    }
}

void WorkArea::go_to(std::uint32_t recno) {
    found_ = false;
    bof_ = false;
    load(recno);
}

void WorkArea::skip(long n) {
    found_ = false;
    bof_ = false;
    if (n == 0) {
        if (!eof_) load(recno_);
        return;
    }
    if (n > 0) {
        for (long i = 0; i < n && !eof_; ++i) {
            step(+1);
            settle_forward();
        }
        return;
    }
    for (long i = 0; i < -n; ++i) {
        if (eof_) {
            go_bottom();
            if (eof_) return;
            continue;
        }
        step(-1);
        if (bof_) return;  // stays on the first visible record
        settle_backward();
        if (bof_) return;
    }
}

bool WorkArea::seek(std::string_view key, bool soft) {
    if (order_ == 0) throw Error(ErrorKind::Field, dbf_->name(), "seek without an index");
    NtxFile& ix = index(order_);
    if (key.size() > static_cast<size_t>(ix.key_size())) key = key.substr(0, ix.key_size());
    bof_ = false;
    found_ = false;
    auto e = ix.seek(key);
    while (e) {
        load(e->recno);
        at_ = e;
        if (eof_ || visible()) break;
        e = ix.next(*e);
    }
    if (!e || eof_) {
        set_eof();
        return false;
    }
    found_ = e->key.compare(0, key.size(), key) == 0;
    if (!found_ && !soft) set_eof();
    return found_;
}

// --- field access --------------------------------------------------------------------------

const Field& WorkArea::field(std::string_view name) const {
    const Field* f = dbf_->field(name);
    if (!f) {
        throw Error(ErrorKind::Field, dbf_->name(),
                    "no field " + std::string(name) + " in " + alias_);
    }
    return *f;
}

Value WorkArea::value(std::string_view name) const {
    return dbf_->get(current(), field(name));
}

std::string WorkArea::str(std::string_view name) const {
    const Field& f = field(name);
    return std::string(field_bytes(f, current()));
}

std::string_view WorkArea::text(std::string_view name) const {
    return field_bytes(field(name), current());
}

Date WorkArea::date(std::string_view name) const {
    const Field& f = field(name);
    if (f.type != FieldType::Date)
        throw Error(ErrorKind::Field, dbf_->name(), "field " + f.name + " is not a date");
    return dbf_->get(current(), f).date;
}

double WorkArea::num(std::string_view name) const {
    const Field& f = field(name);
    if (f.type != FieldType::Numeric)
        throw Error(ErrorKind::Field, dbf_->name(), "field " + f.name + " is not numeric");
    return dbf_->get(current(), f).number;
}

bool WorkArea::logical(std::string_view name) const {
    const Field& f = field(name);
    if (f.type != FieldType::Logical)
        throw Error(ErrorKind::Field, dbf_->name(), "field " + f.name + " is not logical");
    return dbf_->get(current(), f).logical;
}

// --- changes -------------------------------------------------------------------------------

bool WorkArea::lock() {
    if (eof_) return false;
    if (!dbf_->lock_record(recno_)) return false;
    // The record as it stands now that no other copy can change it: read at the first look,
    // which a change makes under this lock. A change of the deletion flag alone needs none.
    unread_ = true;
    unsure_ = false;
    return true;
}

void WorkArea::unlock() {
    dbf_->unlock_all();
}

void WorkArea::reread() {
    if (eof_) return;
    dbf_->drop_cached(recno_);
    unread_ = true;
}

bool WorkArea::locked() const {
    return !eof_ && (dbf_->mode() == OpenMode::Exclusive || dbf_->holds_lock(recno_));
}

void WorkArea::append_blank() {
    append_record({});
}

bool WorkArea::try_append_record(const std::vector<std::pair<std::string, Value>>& fields,
                                 NewRecord after) {
    return unless_locked([&] { append_record(fields, after); });
}

void WorkArea::append_record(const std::vector<std::pair<std::string, Value>>& fields,
                             NewRecord after) {
    found_ = false;
    bof_ = false;
    std::string rec = dbf_->blank_record();
    for (const auto& [name, v] : fields) dbf_->set(rec, field(name), v);
    std::vector<NtxFile::Updating> updates = updating(all_indexes());
    const bool release = after == NewRecord::Released;
    const std::uint32_t n = append_taken_back(
        updates, [&] { return release ? dbf_->append_held(rec) : dbf_->append(rec); });
    // Declared after the index brackets, so it lets go first: the keys are in, or given up.
    struct Released {
        DbfFile* dbf;
        ~Released() {
            if (dbf) dbf->release_appended();
        }
    } released{release ? dbf_.get() : nullptr};
    remember_appended(n, 1);
    recno_ = n;
    buffer_ = rec;
    unread_ = false;
    unsure_ = false;
    eof_ = false;
    at_.reset();
    for (Index& ix : indexes_) ix.file->insert({ix.key.key(buffer_), n});
    for (NtxFile::Updating& u : updates) u.finish();
}

std::vector<size_t> WorkArea::all_indexes() const {
    std::vector<size_t> all(indexes_.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

std::vector<NtxFile::Updating> WorkArea::updating(const std::vector<size_t>& which) {
    std::vector<NtxFile::Updating> updates;
    updates.reserve(which.size());
    for (size_t i : which) updates.emplace_back(*indexes_[i].file);
    return updates;
}

std::uint32_t WorkArea::append_taken_back(std::vector<NtxFile::Updating>& updates,
                                          const std::function<std::uint32_t()>& append) {
    // A failed append is taken back by the table: nothing was written, nothing to repair.
    base::OnFailure unmark([&] {
        for (NtxFile::Updating& u : updates) u.finish();
    });
    return append();
}

std::uint32_t WorkArea::append_records(const std::vector<std::string>& records) {
    found_ = false;
    bof_ = false;
    if (records.empty()) return 0;
    std::string block;
    block.reserve(records.size() * static_cast<size_t>(dbf_->record_length()));
    for (const std::string& r : records) {
        dbf_->check_record(r);
        block += r;
    }
    std::vector<NtxFile::Updating> updates = updating(all_indexes());
    const std::uint32_t first =
        append_taken_back(updates, [&] { return dbf_->append_block(block); });
    remember_appended(first, static_cast<std::uint32_t>(records.size()));
    for (Index& ix : indexes_) {
        std::vector<NtxEntry> entries;
        entries.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            entries.push_back({ix.key.key(records[i]), first + static_cast<std::uint32_t>(i)});
        ix.file->insert_many(std::move(entries));
    }
    for (NtxFile::Updating& u : updates) u.finish();
    const auto last = first + static_cast<std::uint32_t>(records.size() - 1);
    unread_ = true;
    unsure_ = false;
    recno_ = last;
    eof_ = false;
    return first;
}

void WorkArea::write_current(const std::string& before) {
    if (eof_) throw Error(ErrorKind::Field, dbf_->name(), "no current record to change");
    if (!locked()) throw Error(ErrorKind::Lock, dbf_->name(), "lock required");
    // The buffer was read under the lock (at the first look after it was taken, or written
    // by this area since), so the file holds `before`: only the changed bytes need writing. After a
    // failed write the file may hold part of a change, and the next write is of the whole record.
    // The indexes whose key changes are marked as being updated from before the record is written
    // until their entries have moved; a failed write leaves them marked, to be rebuilt.
    std::vector<size_t> moving;
    for (size_t i = 0; i < indexes_.size(); ++i)
        if (indexes_[i].key.key(before) != indexes_[i].key.key(buffer_)) moving.push_back(i);
    std::vector<NtxFile::Updating> updates = updating(moving);
    {
        // A write that failed part-way (a short write on a full disk) may have left part of the
        // change in the file: the record as it was goes back whole, under the lock still held,
        // so that no record stays half-changed. The indexes were not touched yet. Should that
        // fail too, the record is unsure until it is written whole.
        base::OnFailure put_back([&] {
            unsure_ = true;
            dbf_->write(recno_, before);
            for (NtxFile::Updating& u : updates) u.finish();
            unsure_ = false;
        });
        if (unsure_) {
            dbf_->write(recno_, buffer_);
            unsure_ = false;
        } else {
            dbf_->write_changed(recno_, before, buffer_);
        }
    }
    remember_change(before, buffer_);
    at_.reset();  // the record's new key is its place now
    for (size_t i : moving) {
        Index& ix = indexes_[i];
        ix.file->replace({ix.key.key(before), recno_}, {ix.key.key(buffer_), recno_});
    }
    for (NtxFile::Updating& u : updates) u.finish();
}

template <class Edit>
void WorkArea::change_current(const char* what, Edit edit) {
    if (eof_)
        throw Error(ErrorKind::Field, dbf_->name(), std::string("no current record to ") + what);
    std::string before(current());
    edit();
    base::OnFailure restore([&] { buffer_ = before; });
    write_current(before);
}

void WorkArea::replace(const std::vector<std::pair<std::string, Value>>& fields) {
    change_current("change", [&] {
        for (const auto& [name, v] : fields) dbf_->set(buffer_, field(name), v);
    });
}

void WorkArea::replace(std::string_view name, const Value& v) {
    replace({{std::string(name), v}});
}

void WorkArea::replace(std::string_view name, std::string_view text) {
    replace(name, Value::of_text(std::string(text)));
}

void WorkArea::replace(std::string_view name, const Date& d) {
    replace(name, Value::of_date(d));
}

void WorkArea::replace(std::string_view name, double n) {
    replace(name, Value::of_number(n));
}

void WorkArea::set_flag(const char* what, char flag) {
    // A locked record not yet looked at: its flag is written alone, without reading it (no
    // key depends on the flag, so no index changes), and it is read at the next look.
    if (!eof_ && unread_ && !viewing_ && !unsure_ && locked()) {
        const char was = remembering() ? dbf_->read_flag(recno_) : flag;
        dbf_->write_flag(recno_, flag);
        if (was != flag) written_.push_back({recno_, false, 0, {was}, {flag}});
        return;
    }
    change_current(what, [&] { buffer_[0] = flag; });
}

void WorkArea::delete_record() {
    set_flag("delete", kDeletedFlag);
}

void WorkArea::recall() {
    set_flag("recall", kLiveFlag);
}

bool WorkArea::deleted() const {
    return !eof_ && current()[0] == kDeletedFlag;
}

// --- whole-table operations ----------------------------------------------------------------

void WorkArea::scan(const Selection& sel, const std::function<void()>& take) {
    if (!sel.rest && !sel.while_cond) {
        scan_whole_table(sel, take);
        return;
    }
    if (!sel.rest) go_top();
    if (order_ == 0)
        scan_in_natural_order(sel, take);
    else
        scan_in_index_order(sel, take);
}

void WorkArea::scan_whole_table(const Selection& sel, const std::function<void()>& take) {
    // The visiting order does not change the set, so the table is read in blocks. Each record
    // is looked at where it lies in the block (a view, not a copy: a mapped block is the page
    // cache itself, so a record that another copy rewrites meanwhile is seen as the file holds
    // it at that moment, as a read then would); the conditions and `take` only read it.
    struct EndView {
        WorkArea& a;
        ~EndView() { a.viewing_ = false; }
    } end_view{*this};
    at_.reset();
    each_record([&](std::uint32_t recno, std::string_view record) {
        eof_ = false;
        viewing_ = true;
        view_ = record;
        recno_ = recno;
        if (visible() && (!sel.for_cond || sel.for_cond(*this))) take();
    });
    viewing_ = false;
    set_eof();
}

void WorkArea::scan_in_natural_order(const Selection& sel, const std::function<void()>& take) {
    while (!eof_) {
        if (sel.while_cond && !sel.while_cond(*this)) break;
        if (!sel.for_cond || sel.for_cond(*this)) take();
        skip(1);
    }
}

void WorkArea::scan_in_index_order(const Selection& sel, const std::function<void()>& take) {
    // The entries that follow are read a run at a time, each run under one index lock, instead
    // of one locked descent per record; and the records of a stretch of the run whose numbers
    // follow each other in one read, when the first of them is visited (each is then the
    // record as the file held it a moment before its visit, as a block of a whole-table pass
    // is).
    found_ = false;
    bof_ = false;
    NtxFile& ix = index(order_);
    std::vector<NtxEntry> run;
    size_t at = 0;
    // The runs grow up to the index's limit: a short scan reads little past its end.
    size_t run_length = std::min<size_t>(16, ix.run_limit());
    std::optional<NtxEntry> here = entry_of_current();
    ReadAhead ahead;
    while (!eof_) {
        if (sel.while_cond && !sel.while_cond(*this)) return;
        if (!sel.for_cond || sel.for_cond(*this)) take();
        for (;;) {  // on to the next visible record in the index order
            if (at == run.size()) {
                run = ix.next_run(*here, run_length);
                run_length = std::min(run_length * 2, ix.run_limit());
                at = 0;
                if (run.empty()) {
                    set_eof();
                    return;
                }
            }
            here = run[at++];
            load(here->recno);
            if (eof_) break;
            take_from_ahead(ahead, run, at);
            if (visible()) break;
        }
    }
}

void WorkArea::take_from_ahead(ReadAhead& ahead, const std::vector<NtxEntry>& run, size_t at) {
    const std::uint32_t r = recno_;
    if (!ahead.holds(r)) {
        std::uint32_t k = 1;
        while (at - 1 + k < run.size() && run[at - 1 + k].recno == r + k) ++k;
        ahead.count = k > 1 ? dbf_->read_run(r, k, ahead.records) : 0;
        ahead.first = r;
    }
    if (ahead.holds(r)) {
        const auto rl = static_cast<size_t>(dbf_->record_length());
        buffer_.assign(ahead.records, static_cast<size_t>(r - ahead.first) * rl, rl);
        unread_ = false;
    }
}

std::uint32_t WorkArea::count(const Selection& sel) {
    std::uint32_t n = 0;
    scan(sel, [&] { ++n; });
    return n;
}

std::vector<std::string> WorkArea::sorted_records(std::string_view sort_field,
                                                  const Selection& sel) {
    const Field& key_field = field(sort_field);
    std::vector<std::string> records;
    scan(sel, [&] { records.emplace_back(current()); });
    std::stable_sort(records.begin(), records.end(),
                     [&](const std::string& a, const std::string& b) {
                         return field_bytes(key_field, a) < field_bytes(key_field, b);
                     });
    return records;
}

std::uint32_t WorkArea::copy_sorted(const fs::path& target, std::string_view sort_field,
                                    const Selection& sel) {
    const std::vector<std::string> records = sorted_records(sort_field, sel);
    DbfFile::create_beside(target, dbf_->specs(), records);
    return static_cast<std::uint32_t>(records.size());
}

void WorkArea::sync() {
    dbf_->sync();
    for (Index& ix : indexes_) {
        try {
            ix.file->sync();
        } catch (const Error&) {
            ix.sync_failed = true;
            throw;
        }
    }
}

// --- taking back ---------------------------------------------------------------------------

void WorkArea::remember_change(std::string_view before, std::string_view after) {
    if (!remembering() || before.size() != after.size()) return;
    const ChangedSpan span = changed_span(before, after);
    if (span.empty()) return;
    const size_t n = span.to - span.from;
    written_.push_back({recno_, false, static_cast<std::uint32_t>(span.from),
                        std::string(before.substr(span.from, n)),
                        std::string(after.substr(span.from, n))});
}

void WorkArea::remember_appended(std::uint32_t first, std::uint32_t count) {
    if (!remembering()) return;
    for (std::uint32_t r = first; r < first + count; ++r) written_.push_back({r, true, 0, {}, {}});
}

bool WorkArea::put_back(const Written& w) {
    go_to(w.recno);
    if (eof_) return false;
    if (w.appended) {
        // The copy's own new record, which nobody was told of: it gets the mark also when
        // another copy holds its lock meanwhile. It is written whole, so that every page it
        // lies on goes to the disk again (a failed writeback may have lost them).
        lock();
        std::string rec(current());
        rec[0] = kDeletedFlag;
        dbf_->write(w.recno, rec);
        buffer_ = rec;
        return true;
    }
    if (!lock()) return false;
    const std::string now(current());
    if (now.compare(w.at, w.after.size(), w.after) != 0) return false;
    std::string back = now;
    back.replace(w.at, w.before.size(), w.before);
    std::vector<size_t> moving;
    for (size_t i = 0; i < indexes_.size(); ++i)
        if (indexes_[i].key.key(now) != indexes_[i].key.key(back)) moving.push_back(i);
    std::vector<NtxFile::Updating> updates = updating(moving);
    dbf_->write_changed(w.recno, now, back);
    buffer_ = back;
    for (size_t i : moving) {
        Index& ix = indexes_[i];
        ix.file->replace({ix.key.key(now), w.recno}, {ix.key.key(back), w.recno});
    }
    for (NtxFile::Updating& u : updates) u.finish();
    return true;
}

void WorkArea::note_failed_syncs() {
    for (Index& ix : indexes_)
        if (ix.file->unsynced()) ix.sync_failed = true;
}

bool WorkArea::take_back() {
    bool whole = true;
    for (auto w = written_.rbegin(); w != written_.rend(); ++w) {
        try {
            if (!put_back(*w)) whole = false;
        } catch (const Error&) {
            whole = false;
        }
    }
    written_.clear();
    try {
        dbf_->flush();  // the header count, whose page a failed writeback may have lost
        unlock();
    } catch (const Error&) {
        whole = false;
    }
    for (Index& ix : indexes_) {
        if (!ix.sync_failed) continue;
        try {
            ix.file->mark_unfinished();
        } catch (const Error&) {
            whole = false;
        }
    }
    try {
        sync();
    } catch (const Error&) {
        whole = false;
    }
    dbf_->give_up_sync();
    for (Index& ix : indexes_) {
        ix.file->give_up_sync();
        ix.sync_failed = false;
    }
    return whole;
}

void WorkArea::sync_in(SyncBatch& batch) {
    dbf_->sync_in(batch);
    for (Index& ix : indexes_) ix.file->sync_in(batch);
}

std::uint32_t WorkArea::pack() {
    if (dbf_->mode() != OpenMode::Exclusive)
        throw Error(ErrorKind::Exclusive, dbf_->name(), "exclusive required");
    // The record numbers change: until every index is rebuilt from the packed table, each
    // carries the mark, so a pack stopped half-way leaves indexes that the next user rebuilds.
    // The marks are on the disk before the packed table can be: a power cut never leaves the
    // new table beside an unmarked index of the old one. A pack that fails with no record
    // moved (the packed table was never put in place: a full disk) takes the marks off again,
    // so the indexes, which still fit the table, need no rebuild that the disk cannot take.
    const std::uint32_t before = dbf_->record_count();
    std::uint32_t n = 0;
    {
        std::vector<NtxFile::Updating> marks = updating(all_indexes());
        for (Index& ix : indexes_) ix.file->sync();
        base::OnFailure unmark([&] {
            if (dbf_->record_count() != before) return;
            for (NtxFile::Updating& m : marks) {
                try {
                    m.finish();
                } catch (const Error&) {
                    // This one stays marked and is rebuilt at its next use.
                }
            }
        });
        n = dbf_->pack();
    }
    written_.clear();  // the records have new numbers; a pack is not taken back
    reindex();
    dbf_->finish_release();
    go_top();
    return n;
}

// --- exact seek ----------------------------------------------------------------------------

bool WorkArea::seek_exact(std::string_view key) {
    if (order_ == 0) throw Error(ErrorKind::Field, dbf_->name(), "seek without an index");
    const Index& ix = indexes_[static_cast<size_t>(order_ - 1)];
    const auto width = static_cast<size_t>(ix.file->key_size());
    if (key.size() <= width) {
        std::string whole(key);
        whole.resize(width, ' ');
        if (seek(whole) && ix.key.key(current()) == whole) return true;
    }
    found_ = false;
    bof_ = false;
    set_eof();
    return false;
}

}  // namespace xbase
