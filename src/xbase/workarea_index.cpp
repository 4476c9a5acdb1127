// The work area's indexes as files: attaching one (and rebuilding it when it cannot be used),
// building a new one, the repair of one left part-way through an update, and the rebuilds of
// reindex. Every rebuild goes one way (rebuild_beside): the keys of a scan of the table, sorted
// in bounded memory (ntx_sort.h), written into a new index beside the live one, and put in
// place by the caller's step.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/sibling_file.h"
#include "base/unique_fd.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/io.h"
#include "xbase/ntx_sort.h"
#include "xbase/workarea.h"

namespace xbase {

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

// A new file beside the index at `path` for an index to be built in; the build opens it by its
// name, and it is removed when the returned object goes unless it was put in place.
base::SiblingFile beside_index(const fs::path& path) {
    base::SiblingFile tmp = base::SiblingFile::create(path);
    if (!tmp.created())
        throw os_failure(ErrorKind::Open, tmp.path().string(), "cannot create index", tmp.error());
    tmp.close();
    return tmp;
}

// Removes the built file once it has been written into (or linked as) the index.
void remove_built(base::SiblingFile& tmp) {
    if (const int err = tmp.remove(); err != 0)
        throw os_failure(ErrorKind::Io, tmp.path().filename().string(), "cannot erase file", err);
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

void WorkArea::attach_checked(const fs::path& path, std::string_view expected,
                              std::unique_ptr<NtxFile> opened) {
    auto file = opened ? std::move(opened) : NtxFile::open(path, dbf_->mode(), dbf_->lock_policy());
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
    } catch (const Error& e) {
        // An index whose rebuild could not be written (a full or failing disk) stays attached
        // as it is, marked: its next use rebuilds it, once the disk takes the writes again.
        if (e.kind() == ErrorKind::Io || e.kind() == ErrorKind::Open) throw;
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

// Looks at every record in blocks and hands each one's number and bytes to `visit`; the bytes
// hold until `visit` returns.
void WorkArea::each_record(const std::function<void(std::uint32_t, std::string_view)>& visit) {
    // A record's first bytes are asked for this many records ahead: a mapped block is not in
    // the processor's caches, and the look at one record is too short to hide the wait for it.
    constexpr std::uint32_t kAhead = 8;
    const std::uint32_t total = dbf_->record_count();
    RecordBlock block;
    const auto len = static_cast<size_t>(dbf_->record_length());
    const std::uint32_t per_read = scan_block();
    for (std::uint32_t first = 1; first <= total;) {
        const std::string_view records =
            dbf_->view_block(first, std::min(per_read, total - first + 1), block);
        const auto got = static_cast<std::uint32_t>(records.size() / len);
        if (got == 0) break;
        for (std::uint32_t i = 0; i < got; ++i) {
            if (i + kAhead < got) {
                const char* next = records.data() + (i + kAhead) * len;
                __builtin_prefetch(next);
                __builtin_prefetch(next + 64);
            }
            visit(first + i, records.substr(i * len, len));
        }
        first += got;
    }
}

std::uint32_t WorkArea::build_from_scan(const fs::path& tmp, const KeyExpression& key,
                                        const IndexLayout& layout, int into) {
    EntrySorter sorter(tmp, layout.key_size, layout.unique);
    std::string k;
    std::uint32_t scanned = 0;
    each_record([&](std::uint32_t recno, std::string_view rec) {
        key.key_into(rec, k);
        sorter.add(k, recno);
        scanned = recno;
    });
    if (into >= 0)
        NtxFile::build_stream_into(into, tmp.filename().string(), layout.expression,
                                   layout.key_size, layout.decimals, layout.unique, sorter.sorted(),
                                   ops());
    else
        NtxFile::build_stream(tmp, layout.expression, layout.key_size, layout.decimals,
                              layout.unique, sorter.sorted(), ops());
    return scanned;
}

void WorkArea::rebuild_unusable(const fs::path& path, const KeyExpression& key) {
    // No counter to go by in a file that is no index: where other copies may change the table,
    // the index is built from a scan made under its exclusive lock.
    const bool alone = dbf_->mode() == OpenMode::Exclusive;
    rebuild_beside(path, key, {key.text(), key.width(), key.decimals(), false}, alone,
                   [&](const fs::path& built, const std::function<void()>& confirm) {
                       NtxFile::rewrite_unusable(path, built, dbf_->mode(), dbf_->lock_policy(),
                                                 alone ? std::function<void()>() : confirm);
                       return true;
                   });
}

bool WorkArea::rebuild_beside(const fs::path& path, const KeyExpression& key,
                              const IndexLayout& layout, bool scan_first,
                              const RewriteInto& rewrite) {
    base::SiblingFile tmp = beside_index(path);
    if (scan_first) build_from_scan(tmp.path(), key, layout);
    const bool rewritten = rewrite(tmp.path(), [&] { build_from_scan(tmp.path(), key, layout); });
    remove_built(tmp);
    return rewritten;
}

void WorkArea::build_index(const fs::path& path, std::string_view expression, Existing existing) {
    KeyExpression key = KeyExpression::compile(expression, dbf_->fields(), alias_);
    const IndexLayout layout{key.text(), key.width(), key.decimals(), false};
    if (existing == Existing::Replace && !durable_ && dbf_->mode() == OpenMode::Exclusive &&
        build_own_index(path, key, layout))
        return;
    if (existing == Existing::Replace)
        replace_index(path, key, layout);
    else
        link_new_index(path, expression, key, layout);
}

bool WorkArea::build_own_index(const fs::path& path, const KeyExpression& key,
                               const IndexLayout& layout) {
    const std::string label = path.filename().string();
    ModeOpen own = claim_own_file(path, dbf_->lock_policy(), label);
    if (own.fd.valid()) {
        cut_at(ops(), own.fd.get(), 0, label);
        build_from_scan(path, key, layout, own.fd.get());
        attach_checked(
            path, {},
            NtxFile::adopt_built(std::move(own.fd), path, dbf_->lock_policy(), own.file_system));
        return true;
    }
    if (!own.busy) throw os_failure(ErrorKind::Open, label, "cannot create index", own.error);
    return false;
}

void WorkArea::replace_index(const fs::path& path, const KeyExpression& key,
                             const IndexLayout& layout) {
    // Built without a name where the file system allows, and put in place whole.
    base::SiblingFile built = base::SiblingFile::create_unnamed(path);
    if (!built.created())
        throw os_failure(ErrorKind::Open, path.filename().string(), "cannot create index",
                         built.error());
    build_from_scan(path, key, layout, built.fd());
    const auto durable =
        durable_ ? base::SiblingFile::Durable::Yes : base::SiblingFile::Durable::No;
    if (const int err = built.put_in_place(path, durable, ops()); err != 0)
        throw os_failure(ErrorKind::Io, path.filename().string(), "cannot put the index in place",
                         err);
    attach_index(path);
}

void WorkArea::link_new_index(const fs::path& path, std::string_view expression,
                              const KeyExpression& key, const IndexLayout& layout) {
    base::SiblingFile tmp = beside_index(path);
    const std::uint32_t scanned = build_from_scan(tmp.path(), key, layout);
    // link() puts the file in place only when the name is free, in one step: whoever comes
    // second attaches the first one's file, so every copy writes its keys into the same file.
    // Whole on the disk before its name leads to it, and the name durable before it is used.
    if (durable_) {
        const base::UniqueFd built(::open(tmp.path().c_str(), O_RDONLY | O_CLOEXEC));
        if (!built.valid())
            throw os_failure(ErrorKind::Open, tmp.path().filename().string(), "cannot open", errno);
        sync_file(ops(), built.get(), tmp.path().filename().string());
    }
    const fs::path target = resolve_for_create(path);
    const int err = ops().link(tmp.path(), target);
    const bool made = err == 0;
    remove_built(tmp);
    if (!made && err != EEXIST)
        throw os_failure(ErrorKind::Open, target.filename().string(), "cannot create index", err);
    if (made && durable_) sync_directory_of(ops(), target, target.filename().string());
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

bool WorkArea::try_build_index(const fs::path& path, std::string_view expression,
                               Existing existing) {
    return unless_locked([&] { build_index(path, expression, existing); });
}

bool WorkArea::try_reindex() {
    return unless_locked([&] { reindex(); });
}

void WorkArea::reindex() {
    // Each index is built beside the live one from a scan of the table, then written into the
    // live file under the exclusive index lock. A copy that changed a key or appended a record
    // meanwhile moved the index's version counter: then the table is scanned again under the
    // lock and the new index built from that scan, so the change is in it.
    for (Index& ix : indexes_) rebuild(ix, false);
}

void WorkArea::rebuild_index(int order) {
    index(order);  // Error(Field) for an order that is not attached
    rebuild(indexes_[static_cast<size_t>(order - 1)], false);
}

IndexAgreement WorkArea::compare_index(int order, std::size_t describe) {
    NtxFile& file = index(order);
    const KeyExpression& key = index_key(order);
    const std::vector<NtxEntry> entries = file.all_entries();
    const auto width = static_cast<size_t>(key.width());
    std::string keys, k;
    keys.reserve(static_cast<size_t>(dbf_->record_count()) * width);
    each_record([&](std::uint32_t, std::string_view rec) {
        key.key_into(rec, k);
        keys += k;
    });
    return compare_entries(entries, keys, width, file.unique(), describe);
}

bool WorkArea::rebuild(Index& ix, bool only_if_marked) {
    NtxFile& file = *ix.file;
    // Held exclusively (pack), the table cannot change under the scan: nothing to confirm.
    // Else the index's state before the scan tells whether anything that touches its keys
    // changed since (ntx.h, Snapshot).
    const bool alone = dbf_->mode() == OpenMode::Exclusive;
    const NtxFile::Snapshot before = alone ? NtxFile::Snapshot{} : file.snapshot();
    return rebuild_beside(
        ix.path, ix.key, {file.expression(), file.key_size(), file.decimals(), file.unique()}, true,
        [&](const fs::path& built, const std::function<void()>& confirm) {
            const std::function<void()> check = alone ? std::function<void()>() : confirm;
            if (only_if_marked) return file.rewrite_if_marked(built, check, &before);
            file.rewrite(built, check, &before);
            return true;
        });
}

}  // namespace xbase
