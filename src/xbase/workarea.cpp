#include "xbase/workarea.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/ntx_format.h"

namespace xbase {

namespace {

constexpr std::uint32_t kScanBlock = 256;  // records read per system call in full scans
constexpr size_t kRunEntries = 256;        // most index entries read per lock in index-order scans

fs::path beside(const fs::path& target) {
    return target.parent_path() /
           ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".new");
}

// Removes a file written beside its target (see beside()). The name is this process's own,
// so it is handled under exactly that spelling: no directory search for a file not there.
void remove_own(const fs::path& tmp) {
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT)
        throw Error(ErrorKind::Io, tmp.filename().string(), "cannot erase file", errno);
}

std::vector<FieldSpec> specs_of(const std::vector<Field>& fields) {
    std::vector<FieldSpec> specs;
    specs.reserve(fields.size());
    for (const Field& f : fields) specs.push_back({f.name, f.type, f.length, f.decimals});
    return specs;
}

}  // namespace

WorkArea::WorkArea(std::string alias, std::unique_ptr<DbfFile> dbf, const AreaSettings& settings)
    : alias_(std::move(alias)), dbf_(std::move(dbf)), settings_(settings) {
    go_top();
}

WorkArea::~WorkArea() = default;

// --- indexes -------------------------------------------------------------------------------

namespace {

// Whether an attach failed because the file is no usable index of this table (as opposed to a
// lock, a busy file or a failed system call, which a rebuild would not help).
bool unusable(const Error& e) {
    switch (e.kind()) {
        case ErrorKind::Format:
        case ErrorKind::Corrupt:
        case ErrorKind::Expression:
            return true;
        default:
            return false;
    }
}

// Two compiled keys are the same key when they are as wide and give the same bytes for
// records in which every field, and every byte, differs from the others: an expression that
// takes other fields, or other parts of them, gives other bytes for one of those.
bool same_key(const KeyExpression& a, const KeyExpression& b, const DbfFile& dbf) {
    if (a.width() != b.width()) return false;
    std::string by_field = dbf.blank_record(), by_byte = dbf.blank_record();
    for (size_t i = 0; i < dbf.fields().size(); ++i) {
        const Field& f = dbf.fields()[i];
        for (int j = 0; j < f.length; ++j) {
            const auto at = static_cast<size_t>(f.offset + j);
            by_field[at] = static_cast<char>('A' + i % 26);
            by_byte[at] = static_cast<char>('!' + at % 90);
        }
    }
    try {
        return a.key(by_field) == b.key(by_field) && a.key(by_byte) == b.key(by_byte);
    } catch (const Error&) {
        return a.text() == b.text();  // keys without a byte form (numbers): by their text
    }
}

}  // namespace

void WorkArea::attach_index(const fs::path& path, std::string_view expected) {
    try {
        attach_checked(path, expected);
        return;
    } catch (const Error& e) {
        if (expected.empty() || !settings_.repairs || !unusable(e)) throw;
        const KeyExpression key = KeyExpression::compile(expected, dbf_->fields(), alias_);
        try {
            rebuild_unusable(path, key);
        } catch (const Error& failed) {
            throw Error(failed.kind(), path.filename().string(),
                        "could not be used (" + e.detail() + ") and could not be rebuilt (" +
                            failed.detail() + ")",
                        failed.os_error());
        }
        if (settings_.on_repair)
            settings_.on_repair(path.filename().string() + " could not be used (" + e.detail() +
                                "); rebuilt from " + dbf_->name());
    }
    attach_checked(path, expected);
}

void WorkArea::attach_checked(const fs::path& path, std::string_view expected) {
    auto file = NtxFile::open(path, dbf_->mode(), dbf_->lock_policy());
    KeyExpression key = KeyExpression::compile(file->expression(), dbf_->fields(), alias_);
    if (key.width() != file->key_size()) {
        throw Error(ErrorKind::Format, path.filename().string(),
                    "index key size " + std::to_string(file->key_size()) +
                        " does not match its expression \"" + file->expression() + "\" (" +
                        std::to_string(key.width()) + ") on table " + dbf_->name());
    }
    if (!expected.empty() &&
        !same_key(key, KeyExpression::compile(expected, dbf_->fields(), alias_), *dbf_))
        throw Error(
            ErrorKind::Format, path.filename().string(),
            "an index of \"" + file->expression() + "\", not of \"" + std::string(expected) + "\"");
    NtxFile* handle = file.get();
    file->set_repair([this, handle](const std::string& why) { repair(*handle, why); });
    file->set_mark_damage(settings_.repairs);
    indexes_.push_back({std::move(file), std::move(key), path});
    if (order_ == 0) order_ = 1;
    try {
        handle->settle();
        handle->first();  // the way in to the first leaf is sound
    } catch (...) {
        indexes_.pop_back();
        if (indexes_.empty()) order_ = 0;
        throw;
    }
}

void WorkArea::repair(NtxFile& file, const std::string& why) {
    if (!settings_.repairs)
        throw Error(ErrorKind::Unfinished, file.path().filename().string(),
                    why +
                        "; it may be damaged: the next copy of the program to use it rebuilds "
                        "it, or rebuild it now");
    for (Index& ix : indexes_) {
        if (ix.file.get() != &file) continue;
        if (!rebuild(ix, true)) return;  // another copy rebuilt it first
        if (settings_.on_repair)
            settings_.on_repair(ix.path.filename().string() + " " + why + "; rebuilt from " +
                                dbf_->name());
        return;
    }
}

// The keys of every record of the table, flat: key i-1 belongs to record i. With their order
// (record numbers sorted by key, then number; for a unique index the first record of each
// key only) they are what an index build needs, at key size + 4 bytes a record.
struct WorkArea::KeyTable {
    size_t width = 0;
    std::string keys;
    std::vector<std::uint32_t> order;

    std::string_view key(std::uint32_t recno) const {
        return std::string_view(keys).substr((recno - 1) * width, width);
    }
    NtxFile::SortedEntries entries() const {
        return {order.size(), [this](size_t i, NtxEntry& e) {
                    e.recno = order[i];
                    e.key.assign(key(e.recno));
                }};
    }
};

// Reads every record in blocks and hands each one's number and bytes to `visit`.
void WorkArea::each_record(const std::function<void(std::uint32_t, std::string_view)>& visit) {
    const std::uint32_t total = dbf_->record_count();
    std::string block;
    const auto len = static_cast<size_t>(dbf_->record_length());
    for (std::uint32_t first = 1; first <= total; first += kScanBlock) {
        std::uint32_t got = dbf_->read_block(first, std::min(kScanBlock, total - first + 1), block);
        if (got == 0) break;
        for (std::uint32_t i = 0; i < got; ++i)
            visit(first + i, std::string_view(block.data() + i * len, len));
    }
}

WorkArea::KeyTable WorkArea::key_table(const KeyExpression& key, bool unique) {
    KeyTable t;
    t.width = static_cast<size_t>(key.width());
    const auto n = static_cast<size_t>(dbf_->record_count());
    t.keys.reserve(n * t.width);
    t.order.reserve(n);
    each_record([&](std::uint32_t recno, std::string_view rec) {
        t.keys += key.key(rec);
        t.order.push_back(recno);
    });
    std::sort(t.order.begin(), t.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = t.key(a).compare(t.key(b));
        return c != 0 ? c < 0 : a < b;
    });
    if (unique)
        t.order.erase(
            std::unique(t.order.begin(), t.order.end(),
                        [&](std::uint32_t a, std::uint32_t b) { return t.key(a) == t.key(b); }),
            t.order.end());
    return t;
}

// Whether the table still has exactly the records and keys of `t`.
bool WorkArea::keys_unchanged(const KeyTable& t, const KeyExpression& key) {
    if (static_cast<size_t>(dbf_->record_count()) * t.width != t.keys.size()) return false;
    bool same = true;
    each_record([&](std::uint32_t recno, std::string_view rec) {
        if (same &&
            (static_cast<size_t>(recno) * t.width > t.keys.size() || key.key(rec) != t.key(recno)))
            same = false;
    });
    return same;
}

void WorkArea::rebuild_unusable(const fs::path& path, const KeyExpression& key) {
    rebuild_beside(path, key, {key.text(), key.width(), key.decimals(), false},
                   [&](const fs::path& built, const std::function<void()>& confirm) {
                       NtxFile::rewrite_unusable(path, built, dbf_->mode(), dbf_->lock_policy(),
                                                 confirm);
                       return true;
                   });
}

bool WorkArea::rebuild_beside(const fs::path& path, const KeyExpression& key,
                              const IndexLayout& layout, const RewriteInto& rewrite) {
    fs::path tmp = beside(path);
    auto build = [&](const KeyTable& t) {
        remove_own(tmp);
        NtxFile::build_sorted(tmp, layout.expression, layout.key_size, layout.decimals,
                              layout.unique, t.entries());
    };
    const KeyTable t = key_table(key, layout.unique);
    build(t);
    auto confirm = [&] {
        if (!keys_unchanged(t, key)) build(key_table(key, layout.unique));
    };
    bool rewritten = true;
    try {
        rewritten = rewrite(tmp, confirm);
    } catch (...) {
        erase_file(tmp);
        throw;
    }
    remove_own(tmp);
    return rewritten;
}

void WorkArea::build_index(const fs::path& path, std::string_view expression, Existing existing) {
    KeyExpression key = KeyExpression::compile(expression, dbf_->fields(), alias_);
    fs::path tmp = beside(path);
    const KeyTable t = key_table(key, false);
    const auto scanned = static_cast<std::uint32_t>(t.order.size());
    NtxFile::build_sorted(tmp, key.text(), key.width(), key.decimals(), false, t.entries());
    if (existing == Existing::Replace) {
        rename_file(tmp, path);
        attach_index(path);
        return;
    }
    // link() puts the file in place only when the name is free, in one step: whoever comes
    // second attaches the first one's file, so every copy writes its keys into the same file.
    const fs::path target = resolve_for_create(path);
    const bool made = ::link(tmp.c_str(), target.c_str()) == 0;
    const int err = errno;
    remove_own(tmp);
    if (!made && err != EEXIST)
        throw Error(ErrorKind::Open, target.filename().string(), "cannot create index", err);
    attach_index(target, expression);
    if (made) add_missing(indexes_.back(), scanned);
}

void WorkArea::add_missing(Index& ix, std::uint32_t scanned) {
    const std::uint32_t total = dbf_->record_count();
    if (total <= scanned) return;
    // An entry already there (put in by the copy that appended the record) stays as it is.
    NtxFile::Updating update(*ix.file);
    std::string rec;
    for (std::uint32_t n = scanned + 1; n <= total; ++n) {
        dbf_->read(n, rec);
        ix.file->insert({ix.key.key(rec), n});
    }
    update.finish();
}

void WorkArea::reindex() {
    // Each index is built beside the live one from a scan of the table, then written into the
    // live file under the exclusive index lock. Under the lock the table is scanned again: a
    // copy that changed a key or appended a record meanwhile has its change in the new index,
    // because it was rebuilt from that second scan when the two differ.
    for (Index& ix : indexes_) rebuild(ix, false);
}

bool WorkArea::rebuild(Index& ix, bool only_if_marked) {
    NtxFile& file = *ix.file;
    return rebuild_beside(ix.path, ix.key,
                          {file.expression(), file.key_size(), file.decimals(), file.unique()},
                          [&](const fs::path& built, const std::function<void()>& confirm) {
                              if (only_if_marked) return file.rewrite_if_marked(built, confirm);
                              file.rewrite(built, confirm);
                              return true;
                          });
}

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
        dbf_->read(recno, buffer_);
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
    eof_ = true;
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
    return NtxEntry{ix.key.key(buffer_), recno_};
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

void WorkArea::go_top() {
    found_ = false;
    bof_ = false;
    if (order_ == 0) {
        load(1);
    } else {
        auto e = index(order_).first();
        if (e) {
            load(e->recno);
            at_ = e;
        } else {
            set_eof();
        }
    }
    settle_forward();
    if (eof_) bof_ = true;
}

void WorkArea::go_bottom() {
    found_ = false;
    bof_ = false;
    if (order_ == 0) {
        load(dbf_->record_count());
    } else {
        auto e = index(order_).last();
        if (e) {
            load(e->recno);
            at_ = e;
        } else {
            set_eof();
        }
    }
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
    dbf_->read(recno_, buffer_);
    unsure_ = false;
    return true;
}

void WorkArea::unlock() {
    dbf_->unlock_all();
}

bool WorkArea::locked() const {
    return !eof_ && (dbf_->mode() == OpenMode::Exclusive || dbf_->holds_lock(recno_));
}

void WorkArea::append_blank() {
    append_record({});
}

void WorkArea::append_record(const std::vector<std::pair<std::string, Value>>& fields) {
    found_ = false;
    bof_ = false;
    std::string rec = dbf_->blank_record();
    for (const auto& [name, v] : fields) dbf_->set(rec, field(name), v);
    std::vector<NtxFile::Updating> updates = updating(all_indexes());
    const std::uint32_t n = append_taken_back(updates, [&] { return dbf_->append(rec); });
    recno_ = n;
    buffer_ = rec;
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
    try {
        return append();
    } catch (...) {
        // A failed append is taken back by the table: nothing was written, nothing to repair.
        for (NtxFile::Updating& u : updates) u.finish();
        throw;
    }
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
    for (Index& ix : indexes_) {
        std::vector<NtxEntry> entries;
        entries.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            entries.push_back({ix.key.key(records[i]), first + static_cast<std::uint32_t>(i)});
        ix.file->insert_many(std::move(entries));
    }
    for (NtxFile::Updating& u : updates) u.finish();
    const auto last = first + static_cast<std::uint32_t>(records.size() - 1);
    dbf_->read(last, buffer_);
    unsure_ = false;
    recno_ = last;
    eof_ = false;
    return first;
}

void WorkArea::write_current(const std::string& before) {
    if (eof_) throw Error(ErrorKind::Field, dbf_->name(), "no current record to change");
    if (!locked()) throw Error(ErrorKind::Lock, dbf_->name(), "lock required");
    // The buffer was read afresh when the lock was taken (or written by this area since), so
    // the file holds `before`: only the changed bytes need writing. After a failed write the
    // file may hold part of a change, and the next write is of the whole record. The indexes
    // whose key changes are marked as being updated from before the record is written until
    // their entries have moved; a failed write leaves them marked, to be rebuilt.
    std::vector<size_t> moving;
    for (size_t i = 0; i < indexes_.size(); ++i)
        if (indexes_[i].key.key(before) != indexes_[i].key.key(buffer_)) moving.push_back(i);
    std::vector<NtxFile::Updating> updates = updating(moving);
    try {
        if (unsure_) {
            dbf_->write(recno_, buffer_);
            unsure_ = false;
        } else {
            dbf_->write_changed(recno_, before, buffer_);
        }
    } catch (...) {
        unsure_ = true;
        throw;
    }
    at_.reset();  // the record's new key is its place now
    for (size_t i : moving) {
        Index& ix = indexes_[i];
        ix.file->replace({ix.key.key(before), recno_}, {ix.key.key(buffer_), recno_});
    }
    for (NtxFile::Updating& u : updates) u.finish();
}

void WorkArea::replace(const std::vector<std::pair<std::string, Value>>& fields) {
    if (eof_) throw Error(ErrorKind::Field, dbf_->name(), "no current record to change");
    std::string before = buffer_;
    for (const auto& [name, v] : fields) dbf_->set(buffer_, field(name), v);
    try {
        write_current(before);
    } catch (...) {
        buffer_ = before;
        throw;
    }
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

void WorkArea::delete_record() {
    if (eof_) throw Error(ErrorKind::Field, dbf_->name(), "no current record to delete");
    std::string before = buffer_;
    buffer_[0] = kDeletedFlag;
    try {
        write_current(before);
    } catch (...) {
        buffer_ = before;
        throw;
    }
}

void WorkArea::recall() {
    if (eof_) throw Error(ErrorKind::Field, dbf_->name(), "no current record to recall");
    std::string before = buffer_;
    buffer_[0] = kLiveFlag;
    try {
        write_current(before);
    } catch (...) {
        buffer_ = before;
        throw;
    }
}

bool WorkArea::deleted() const {
    return !eof_ && current()[0] == kDeletedFlag;
}

// --- whole-table operations ----------------------------------------------------------------

void WorkArea::scan(const Selection& sel, const std::function<void()>& take) {
    if (!sel.rest && !sel.while_cond) {
        // The whole table: the visiting order does not change the set, so read it in blocks.
        // Each record is looked at where it lies in the block (a view, not a copy); the
        // conditions and `take` only read it.
        std::uint32_t total = dbf_->record_count();
        std::string block;
        const auto len = static_cast<size_t>(dbf_->record_length());
        struct EndView {
            WorkArea& a;
            ~EndView() { a.viewing_ = false; }
        } end_view{*this};
        at_.reset();
        for (std::uint32_t first = 1; first <= total; first += kScanBlock) {
            std::uint32_t got =
                dbf_->read_block(first, std::min(kScanBlock, total - first + 1), block);
            if (got == 0) break;
            eof_ = false;
            viewing_ = true;
            for (std::uint32_t i = 0; i < got; ++i) {
                view_ = std::string_view(block.data() + i * len, len);
                recno_ = first + i;
                if (visible() && (!sel.for_cond || sel.for_cond(*this))) take();
            }
            viewing_ = false;
        }
        set_eof();
        return;
    }
    if (!sel.rest) go_top();
    if (order_ == 0) {
        while (!eof_) {
            if (sel.while_cond && !sel.while_cond(*this)) break;
            if (!sel.for_cond || sel.for_cond(*this)) take();
            skip(1);
        }
        return;
    }
    // In index order the entries that follow are read a run at a time, each run under one
    // index lock, instead of one locked descent per record.
    found_ = false;
    bof_ = false;
    NtxFile& ix = index(order_);
    std::vector<NtxEntry> run;
    size_t at = 0;
    size_t run_length = 16;  // grows: a short scan reads little past its end
    std::optional<NtxEntry> here = entry_of_current();
    while (!eof_) {
        if (sel.while_cond && !sel.while_cond(*this)) return;
        if (!sel.for_cond || sel.for_cond(*this)) take();
        for (;;) {  // on to the next visible record in the index order
            if (at == run.size()) {
                run = ix.next_run(*here, run_length);
                run_length = std::min(run_length * 2, kRunEntries);
                at = 0;
                if (run.empty()) {
                    set_eof();
                    return;
                }
            }
            here = run[at++];
            load(here->recno);
            if (eof_ || visible()) break;
        }
    }
}

std::uint32_t WorkArea::count(const Selection& sel) {
    std::uint32_t n = 0;
    scan(sel, [&] { ++n; });
    return n;
}

std::uint32_t WorkArea::copy_sorted(const fs::path& target, std::string_view sort_field,
                                    const Selection& sel) {
    const Field& key_field = field(sort_field);
    std::vector<std::string> records;
    scan(sel, [&] { records.emplace_back(current()); });
    std::stable_sort(records.begin(), records.end(),
                     [&](const std::string& a, const std::string& b) {
                         return field_bytes(key_field, a) < field_bytes(key_field, b);
                     });

    fs::path tmp = beside(target);
    remove_own(tmp);
    try {
        // The new file is this handle's alone until it is renamed: made whole in one go.
        DbfFile::create_new(tmp, specs_of(dbf_->fields()), records);
    } catch (const Error& e) {
        // Reported under the work table's own name: the passing name means nothing to anyone.
        erase_file(tmp);
        if (fs::path(e.file()).filename() == tmp.filename())
            throw e.about(target.filename().string());
        throw;
    } catch (...) {
        erase_file(tmp);
        throw;
    }
    rename_file(tmp, target);
    return static_cast<std::uint32_t>(records.size());
}

std::uint32_t WorkArea::pack() {
    if (dbf_->mode() != OpenMode::Exclusive)
        throw Error(ErrorKind::Exclusive, dbf_->name(), "exclusive required");
    // The record numbers change: until every index is rebuilt from the packed table, each
    // carries the mark, so a pack stopped half-way leaves indexes that the next user rebuilds.
    for (Index& ix : indexes_) ix.file->mark_unfinished();
    std::uint32_t n = dbf_->pack();
    reindex();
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
