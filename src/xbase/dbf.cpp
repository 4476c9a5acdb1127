#include "xbase/dbf.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>

#include "base/civil.h"
#include "base/coding.h"
#include "base/full_io.h"
#include "base/scope_guard.h"
#include "base/sibling_file.h"
#include "base/unique_fd.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/io.h"

namespace xbase {

namespace {

Date system_today() {
    const base::CivilDate today = base::local_today();
    return Date(today.year, today.month, today.day);
}

std::uint64_t file_size(const Freshness& fresh, int fd, const std::string& file) {
    off_t size = 0;
    if (!fresh.size(fd, size))
        throw os_failure(ErrorKind::Io, file, "size of the file not read", errno);
    return static_cast<std::uint64_t>(size);
}

// The structure of the table open as `fd`, `size` bytes long, from its header.
dbf::Layout read_layout(int fd, std::uint64_t size, const std::string& file) {
    // The fixed part first, for the header length; then the whole header.
    std::string top;
    if (size >= static_cast<std::uint64_t>(dbf::kHeaderSize + 1)) {
        top.resize(dbf::kHeaderSize);
        top.resize(read_at(fd, top.data(), top.size(), 0, file));
    }
    const unsigned hl = dbf::header_length_of(top, size, file);
    std::string h(hl, '\0');
    h.resize(read_at(fd, h.data(), hl, 0, file));
    return dbf::decode_header(h, size, file);
}

FieldNames names_of(const std::vector<Field>& fields) {
    FieldNames names;
    names.build(fields);
    return names;
}

// The header of a new table holding `records` (each checked to be one record long).
std::string new_header(const std::vector<FieldSpec>& specs, const std::vector<std::string>& records,
                       Date today, const std::string& label) {
    const std::vector<Field> fields = dbf::validate_specs(specs, label);
    std::string header = dbf::build_header(fields, today.blank() ? system_today() : today);
    const size_t length = base::get_u16(header, 10);
    if (records.size() > UINT32_MAX)
        throw Error(ErrorKind::Field, label, "too many records for one table");
    for (const std::string& r : records)
        if (r.size() != length)
            throw Error(ErrorKind::Field, label,
                        "record of " + std::to_string(r.size()) + " bytes for a table of " +
                            std::to_string(length) + "-byte records");
    base::put_u32(header, 4, static_cast<std::uint32_t>(records.size()));
    return header;
}

// A new table's file: the header, the records and the end-of-file mark, in as few writes as
// the vector allows.
std::vector<iovec> file_parts(const std::string& header, const std::vector<std::string>& records) {
    static const char eof = dbf::kEofMark;
    std::vector<iovec> parts;
    parts.reserve(records.size() + 2);
    parts.push_back({const_cast<char*>(header.data()), header.size()});
    for (const std::string& r : records) parts.push_back({const_cast<char*>(r.data()), r.size()});
    parts.push_back({const_cast<char*>(&eof), 1});
    return parts;
}

// Writes `parts` in order from offset 0 into `fd`, a file just made.
void write_parts(base::FileOps& ops, int fd, std::vector<iovec> parts, const std::string& label) {
    size_t total = 0;
    for (const iovec& v : parts) total += v.iov_len;
    const base::Transfer t = ops.pwritev(fd, parts, 0);
    if (t.done < total) throw os_failure(ErrorKind::Io, label, "cannot write table", t.error);
}

// Whether a new table is on stable storage, name and all, before its maker is told it is made.
enum class Durable { No, Yes };

// Makes the file `p`, which must not exist yet, from `parts`; a file that could not be written
// whole is removed. A durable one is synced, and its directory after it.
void write_new_file(const fs::path& p, std::vector<iovec> parts, const std::string& label,
                    Durable durable) {
    base::FileOps& ops = base::FileOps::system();
    base::UniqueFd fd(::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid()) throw os_failure(ErrorKind::Open, label, "cannot create table", errno);
    base::OnFailure remove_file([&] {
        fd.reset();
        ::unlink(p.c_str());
    });
    write_parts(ops, fd.get(), std::move(parts), label);
    if (durable == Durable::Yes) {
        sync_file(ops, fd.get(), label);
        sync_directory_of(ops, p, label);
    }
    if (const int e = fd.close(); e != 0)
        throw os_failure(ErrorKind::Io, label, "cannot write table", e);
}

}  // namespace

std::unique_ptr<DbfFile> DbfFile::open(const fs::path& path, OpenMode mode, LockPolicy policy,
                                       bool repair, const RepairNote& note) {
    const std::string label = path.filename().string();
    auto found = find_file(path);
    if (!found) throw os_failure(ErrorKind::Open, label, "cannot open table", ENOENT);
    ModeOpen opened = open_in_mode(*found, mode, policy, found->filename().string());
    if (opened.busy)
        throw Error(ErrorKind::Busy, found->filename().string(),
                    mode == OpenMode::Exclusive ? "table is in use by another handle"
                                                : "table is open exclusively elsewhere",
                    EWOULDBLOCK);
    if (!opened.fd.valid())
        throw os_failure(ErrorKind::Open, label, "cannot open table", opened.error);
    const std::string file = found->filename().string();
    const Freshness fresh{opened.file_system == FileSystem::Network};
    struct stat st {};
    if (!fresh.status(opened.fd.get(), st))
        throw os_failure(ErrorKind::Open, file, "fstat failed", errno);
    if (!S_ISREG(st.st_mode)) throw Error(ErrorKind::Format, file, "not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    dbf::Layout layout = read_layout(opened.fd.get(), size, file);
    const bool behind = layout.header_count < layout.held;
    policy.file_system = opened.file_system;
    std::unique_ptr<DbfFile> t(
        new DbfFile(*found, mode, policy, std::move(layout), opened.fd.release()));
    t->head_.set_limit(st.st_size);
    const bool cut = t->mend_tail(st.st_size, repair, note);
    if (behind && !cut && repair) t->catch_up_header();
    t->assert_state();
    return t;
}

DbfFile::DbfFile(fs::path path, OpenMode mode, LockPolicy policy, dbf::Layout&& layout, int fd)
    : path_(std::move(path)),
      mode_(mode),
      policy_(policy),
      fresh_{policy.file_system == FileSystem::Network},
      fields_(std::move(layout.fields)),
      by_name_(names_of(fields_)),
      header_length_(layout.header_length),
      record_length_(layout.record_length),
      fd_(fd),
      head_(fd, policy_.head_map_kind()) {}

void DbfFile::catch_up_header() {
    // A copy that stopped between writing a record and the header's count leaves the count
    // behind the file. Such a record counts here (the count comes from the size), but other
    // dBASE readers go by the header: it is put right, under the append lock so that no
    // append is half-way, when that lock is free at once (else its holder writes the header
    // itself). Best effort: a table this handle may not write keeps its header.
    RangeLock appending;
    if (mode_ == OpenMode::Shared) {
        if (!try_lock_range(fd_, kLockBase, 1, LockType::Exclusive, name())) return;
        appending = held(kLockBase, 1);
    }
    fresh_.after_lock(fd_, 0, dbf::kHeaderSize);
    try {
        char count[4];
        const std::uint32_t held = record_count();
        if (read_at(fd_, count, 4, 4, name()) == 4 &&
            base::get_u32(std::string_view(count, 4), 0) < held)
            write_header(held);
    } catch (const Error&) {
    }
    appending.release();
}

void DbfFile::create(const fs::path& path, const std::vector<FieldSpec>& specs, bool replace,
                     Date today) {
    const std::string label = path.filename().string();
    const std::string header = new_header(specs, {}, today, label);
    const fs::path target = resolve_for_create(path);
    if (!replace) {
        if (file_exists(path))
            throw os_failure(ErrorKind::Open, label, "table already exists", EEXIST);
        write_new_file(target, file_parts(header, {}), label, Durable::Yes);
        return;
    }
    // Written under a fresh hidden name beside the target, synced, then renamed over it: a
    // handle open on the old file keeps its old file, and no reader, nor the disk after a power
    // cut, ever sees a half-written one.
    base::FileOps& ops = base::FileOps::system();
    base::SiblingFile tmp = base::SiblingFile::create(target);
    if (!tmp.created())
        throw os_failure(ErrorKind::Open, label, "cannot create table", tmp.error());
    write_parts(ops, tmp.fd(), file_parts(header, {}), label);
    sync_file(ops, tmp.fd(), label);
    if (const int e = tmp.close(); e != 0)
        throw os_failure(ErrorKind::Io, label, "cannot write table", e);
    if (const int e = ops.rename(tmp.path(), target); e != 0)
        throw os_failure(ErrorKind::Io, label, "cannot replace table", e);
    tmp.keep();
    sync_directory_of(ops, target, label);
}

void DbfFile::create_new(const fs::path& path, const std::vector<FieldSpec>& specs, Date today) {
    create_new(path, specs, {}, today);
}

void DbfFile::create_new(const fs::path& path, const std::vector<FieldSpec>& specs,
                         const std::vector<std::string>& records, Date today) {
    const std::string label = path.filename().string();
    const std::string header = new_header(specs, records, today, label);
    write_new_file(path, file_parts(header, records), label, Durable::No);
}

std::unique_ptr<DbfFile> DbfFile::rewrite_own(const fs::path& path,
                                              const std::vector<FieldSpec>& specs,
                                              const std::vector<std::string>& records,
                                              LockPolicy policy, Date today) {
    const std::string label = path.filename().string();
    const std::string header = new_header(specs, records, today, label);
    ModeOpen claimed = claim_own_file(path, policy, label);
    if (claimed.busy) return nullptr;
    if (!claimed.fd.valid())
        throw os_failure(ErrorKind::Open, label, "cannot open table", claimed.error);
    policy.file_system = claimed.file_system;
    base::FileOps& ops = policy.file_ops();
    cut_at(ops, claimed.fd.get(), 0, label);
    write_parts(ops, claimed.fd.get(), file_parts(header, records), label);
    // The structure from the header just written: nothing is read back.
    const off_t size =
        static_cast<off_t>(header.size()) +
        static_cast<off_t>(records.size()) * static_cast<off_t>(base::get_u16(header, 10)) + 1;
    dbf::Layout layout = dbf::decode_header(header, static_cast<std::uint64_t>(size), label);
    std::unique_ptr<DbfFile> t(
        new DbfFile(path, OpenMode::Exclusive, policy, std::move(layout), claimed.fd.release()));
    t->written();
    t->seen_.own_size = size;
    t->seen_.count = static_cast<std::uint32_t>(records.size());
    t->head_.set_limit(size);
    t->assert_state();
    return t;
}

void DbfFile::create_beside(const fs::path& target, const std::vector<FieldSpec>& specs,
                            const std::vector<std::string>& records) {
    // The new file is its maker's alone until it is put in place: made whole in one go, and
    // reported under the target's own name (the passing name means nothing to anyone).
    const std::string label = target.filename().string();
    base::SiblingFile tmp = base::SiblingFile::create_unnamed(target);
    if (!tmp.created())
        throw os_failure(ErrorKind::Open, label, "cannot create table", tmp.error());
    create_in(tmp.fd(), label, specs, records);
    if (const int e = tmp.put_in_place(target); e != 0)
        throw os_failure(ErrorKind::Io, label, "cannot write table", e);
}

std::vector<FieldSpec> DbfFile::specs() const {
    std::vector<FieldSpec> specs;
    specs.reserve(fields_.size());
    for (const Field& f : fields_) specs.push_back({f.name, f.type, f.length, f.decimals});
    return specs;
}

void DbfFile::create_in(int fd, const std::string& label, const std::vector<FieldSpec>& specs,
                        const std::vector<std::string>& records, Date today, base::FileOps& ops) {
    const std::string header = new_header(specs, records, today, label);
    write_parts(ops, fd, file_parts(header, records), label);
}

DbfFile::~DbfFile() {
    finish_release();
    if (fd_ < 0) return;
    try {
        if (phase_ != Phase::Abandoned) flush();
    } catch (...) {
        // A destructor cannot report; the records themselves are already written.
    }
    head_ = HeadMap();      // the mapping holds the file as the descriptor does
    held_.append.forget();  // the close lets go of it
    ::close(fd_);           // releases the open-mode lock and every byte-range lock of this handle
}

const Field* DbfFile::field(std::string_view name) const {
    if (const Field* f = by_name_.find(name)) return f;
    return find_field(fields_, name);
}

std::uint32_t DbfFile::record_count() {
    // A table opened exclusively changes its size only by this handle's own writes.
    return count_of_size(seen_.own_size >= 0 ? static_cast<std::uint64_t>(seen_.own_size)
                                             : file_size(fresh_, fd_, name()));
}

std::uint32_t DbfFile::count_of_size(std::uint64_t size) {
    if (mode_ == OpenMode::Exclusive) seen_.own_size = static_cast<off_t>(size);
    const auto hl = static_cast<std::uint64_t>(header_length_);
    if (size < hl) throw Error(ErrorKind::Format, name(), "file shrank below its header");
    head_.set_limit(static_cast<off_t>(size));
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((size - hl) / static_cast<std::uint64_t>(record_length_),
                                std::numeric_limits<std::uint32_t>::max()));
    if (mode_ == OpenMode::Shared)
        seen_.count = std::max(seen_.count, n);
    else
        seen_.count = n;
    return n;
}

std::string DbfFile::blank_record() const {
    return std::string(static_cast<size_t>(record_length_), ' ');
}

void DbfFile::check_record(std::string_view record) const {
    if (record.size() != static_cast<size_t>(record_length_))
        throw Error(ErrorKind::Field, name(),
                    "record of " + std::to_string(record.size()) + " bytes for a table of " +
                        std::to_string(record_length_) + "-byte records");
}

void DbfFile::read(std::uint32_t recno, std::string& buf) {
    const off_t at = record_at(recno);
    buf.resize(static_cast<size_t>(record_length_));
    if (head_.read(buf.data(), buf.size(), at)) return;
    if (read_at(fd_, buf.data(), buf.size(), at, name()) != buf.size())
        throw Error(ErrorKind::Io, name(), "record " + std::to_string(recno) + " cut short");
}

std::uint32_t DbfFile::read_block(std::uint32_t first, std::uint32_t count, std::string& buf) {
    const std::uint32_t n = record_count();
    if (first == 0 || first > n || count == 0) {
        buf.clear();
        return 0;
    }
    return read_records(first, std::min(count, n - first + 1), buf);
}

std::uint32_t DbfFile::read_records(std::uint32_t first, std::uint32_t k, std::string& buf) {
    // A buffer of the size already (the blocks of a scan) is read into as it is: filling it
    // first would touch every byte once more.
    buf.resize(static_cast<size_t>(k) * static_cast<size_t>(record_length_));
    const off_t at = offset_of(first);
    const size_t got = read_at(fd_, buf.data(), buf.size(), at, name());
    const size_t whole = got / static_cast<size_t>(record_length_);
    buf.resize(whole * static_cast<size_t>(record_length_));
    return static_cast<std::uint32_t>(whole);
}

std::string_view DbfFile::view_block(std::uint32_t first, std::uint32_t count, RecordBlock& block) {
    const auto rl = static_cast<size_t>(record_length_);
    char counted[4];
    if (first >= 1 && count > 0 && head_.read(counted, sizeof counted, 4)) {
        const std::uint32_t settled = std::min(base::load_u32(counted), seen_.count);
        if (first <= settled) {
            const std::uint32_t k = std::min(count, settled - first + 1);
            if (const char* p = block.window.map(fd_, offset_of(first), k * rl)) return {p, k * rl};
        }
    }
    block.window.unmap();
    const std::uint32_t got = read_block(first, count, block.copy);
    return {block.copy.data(), got * rl};
}

off_t DbfFile::record_at(std::uint32_t recno) {
    if (!has_record(recno))
        throw Error(ErrorKind::Io, name(),
                    "record " + std::to_string(recno) + " out of range 1.." +
                        std::to_string(record_count()));
    return offset_of(recno);
}

void DbfFile::write(std::uint32_t recno, std::string_view record) {
    assert_state();
    check_record(record);
    write_at(ops(), fd_, record.data(), record.size(), record_at(recno), name());
    owed_.header = true;
    written();
}

void DbfFile::write_changed(std::uint32_t recno, std::string_view before, std::string_view after) {
    assert_state();
    check_record(after);
    if (before.size() != after.size()) {
        write(recno, after);
        return;
    }
    const ChangedSpan span = changed_span(before, after);
    if (span.empty()) return;
    write_at(ops(), fd_, after.data() + span.from, span.to - span.from,
             record_at(recno) + static_cast<off_t>(span.from), name());
    owed_.header = true;
    written();
}

void DbfFile::write_flag(std::uint32_t recno, char flag) {
    assert_state();
    write_at(ops(), fd_, &flag, 1, record_at(recno), name());
    owed_.header = true;
    written();
}

char DbfFile::read_flag(std::uint32_t recno) {
    char flag = 0;
    const off_t at = record_at(recno);
    if (!head_.read(&flag, 1, at) && read_at(fd_, &flag, 1, at, name()) != 1)
        throw Error(ErrorKind::Io, name(), "record " + std::to_string(recno) + " cut short");
    return flag;
}

std::uint32_t DbfFile::append(std::string_view record) {
    assert_state();
    RangeLock appending = append_lock();
    return append_under(record, appending);
}

std::uint32_t DbfFile::append_held(std::string_view record) {
    assert_state();
    release_appended();
    RangeLock appending = append_lock();
    const std::uint32_t recno = append_under(record, appending);
    held_.append = std::move(appending);
    held_.appended = recno;
    return recno;
}

void DbfFile::release_appended() {
    assert_state();
    if (!held_.append.held()) return;
    // Locks of one open file description merge and split by range: one unlock from the append
    // byte to the new record's lets go of both, when this handle holds nothing between them.
    if (!held_.file && held_.records.size() == 1 && held_.records.count(held_.appended) != 0) {
        held_.records.clear();
        held_.append.forget();
        release(kLockBase, std::int64_t{held_.appended} + 1);
        return;
    }
    held_.append.release();
    unlock_record(held_.appended);
}

std::uint32_t DbfFile::append_under(std::string_view record, const RangeLock& appending) {
    (void)appending;  // held by the caller for the whole append
    check_record(record);

    const std::uint32_t n = count_to_append();
    if (n == std::numeric_limits<std::uint32_t>::max())
        throw Error(ErrorKind::Io, name(), "table is full");
    const std::uint32_t recno = n + 1;
    // The new record is locked before it is written: nobody can lock a record past the end
    // (lock_record checks), so no other handle ever sees it unlocked.
    const bool had = held_.file;
    if (!had && !lock_range(fd_, kLockBase + recno, 1, LockType::Exclusive, policy_, name()))
        throw Error(ErrorKind::Lock, name(), "lock of new record not granted");
    const off_t at = end_of(n);
    base::OnFailure give_back([&] {
        take_back(at);
        if (!had) unlock_range(fd_, kLockBase + recno, 1);
    });
    std::string bytes(record);
    bytes += dbf::kEofMark;
    written();
    write_at(ops(), fd_, bytes.data(), bytes.size(), at, name());
    grown_to(at + static_cast<off_t>(bytes.size()));
    write_header(recno);
    give_back.dismiss();
    held_.records.insert(recno);
    seen_.count = std::max(seen_.count, recno);
    return recno;
}

std::uint32_t DbfFile::append_block(std::string_view records) {
    assert_state();
    const auto rl = static_cast<size_t>(record_length_);
    if (records.empty() || records.size() % rl != 0)
        throw Error(ErrorKind::Field, name(),
                    "block of " + std::to_string(records.size()) +
                        " bytes is not a whole number of " + std::to_string(rl) + "-byte records");
    const auto k = static_cast<std::uint32_t>(records.size() / rl);
    const RangeLock appending = append_lock();

    const std::uint32_t n = count_to_append();
    if (n > std::numeric_limits<std::uint32_t>::max() - k)
        throw Error(ErrorKind::Io, name(), "table is full");
    // As in append: the new records are locked before they are written, so that no other
    // handle can lock one of them half-written.
    const bool range = !held_.file;
    if (range && !lock_range(fd_, kLockBase + n + 1, k, LockType::Exclusive, policy_, name()))
        throw Error(ErrorKind::Lock, name(), "lock of the new records not granted");
    const RangeLock new_records = range ? held(kLockBase + n + 1, k) : RangeLock();
    std::string bytes;
    bytes.reserve(records.size() + 1);
    bytes.append(records);
    bytes += dbf::kEofMark;
    const off_t at = end_of(n);
    base::OnFailure give_back([&] { take_back(at); });
    written();
    write_at(ops(), fd_, bytes.data(), bytes.size(), at, name());
    grown_to(at + static_cast<off_t>(bytes.size()));
    write_header(n + k);
    give_back.dismiss();
    seen_.count = std::max(seen_.count, n + k);
    return n + 1;
}

void DbfFile::take_back(off_t end) {
    // An append that failed part-way (a full disk, a file-size limit) must leave the table as
    // it was: the size decides the record count, so a partly or wholly written record that was
    // reported as not appended is cut off again and the end-of-file mark put back. Neither
    // step needs new space; a failure of either leaves the first error to be reported.
    head_.set_limit(std::min(head_.limit(), end));
    written();
    seen_.own_size = -1;  // as the cut and the mark left it, which a failure may not have
    (void)ops().truncate(fd_, end);
    const char eof = dbf::kEofMark;
    (void)ops().pwrite(fd_, &eof, 1, end);
}

#ifndef NDEBUG
void DbfFile::assert_state() const {
    assert(fd_ >= 0);
    // Only an exclusive handle knows the size without asking: nobody else can change it.
    assert(mode_ == OpenMode::Exclusive || seen_.own_size == -1);
    // A record is locked only once it was seen to exist (lock_record, append).
    assert(held_.records.empty() ||
           (*held_.records.begin() >= 1 && *held_.records.rbegin() <= seen_.count));
    // The append lock stays held only together with the record it appended.
    assert(!held_.append.held() || held_.records.count(held_.appended) != 0);
    // A pack holds no lock but the open mode, on a table opened exclusively.
    assert(phase_ != Phase::Packing || (mode_ == OpenMode::Exclusive && held_.records.empty() &&
                                        !held_.file && !held_.append.held()));
}
#endif

void DbfFile::written() {
    assert(phase_ != Phase::Abandoned);  // an abandoned handle writes nothing more
    owed_.push = true;
    owed_.sync = true;
}

void DbfFile::write_header(std::uint32_t count) {
    Date today = today_ ? today_() : Date();
    if (today.blank()) today = system_today();
    std::string h(8, '\0');
    dbf::stamp_date(h, today);
    base::put_u32(h, 4, count);
    written();
    if (!head_.write(h.data() + 1, 7, 1)) write_at(ops(), fd_, h.data() + 1, 7, 1, name());
}

void DbfFile::grown_to(off_t size) {
    if (seen_.own_size >= 0) seen_.own_size = std::max(seen_.own_size, size);
}

void DbfFile::drop_cached(std::uint32_t recno) {
    fresh_.after_lock(fd_, offset_of(recno), record_length_);
}

std::uint32_t DbfFile::read_run(std::uint32_t first, std::uint32_t count, std::string& buf) {
    if (first == 0 || count == 0 || !has_record(first)) {
        buf.clear();
        return 0;
    }
    // As many as are known to exist without asking for the size again.
    const std::uint32_t known = std::max(seen_.count, first);
    return read_records(first, std::min(count, known - first + 1), buf);
}

bool DbfFile::lock_record(std::uint32_t recno) {
    assert_state();
    if (held_.records.count(recno)) return true;
    if (!has_record(recno)) return false;
    if (!held_.file && !lock_range(fd_, kLockBase + recno, 1, LockType::Exclusive, policy_, name()))
        return false;
    // Checked again under the lock: a record that is being appended is locked by its
    // appender before it is written, so a record this lock covers exists only if it did.
    if (!has_record(recno)) {
        if (!held_.file) unlock_range(fd_, kLockBase + recno, 1);
        return false;
    }
    held_.records.insert(recno);
    fresh_.after_lock(fd_, offset_of(recno), record_length_);
    return true;
}

void DbfFile::unlock_record(std::uint32_t recno) {
    assert_state();
    if (held_.records.erase(recno) == 0) return;
    // Under the file lock the byte stays covered; unlock_file releases it.
    if (!held_.file) release(kLockBase + recno, 1);
}

void DbfFile::unlock_all() {
    assert_state();
    release_appended();
    if (!held_.file)
        for (std::uint32_t r : held_.records) release(kLockBase + r, 1);
    held_.records.clear();
    unlock_file();
}

bool DbfFile::lock_file() {
    assert_state();
    if (held_.file) return true;
    if (!lock_range(fd_, kLockBase + 1, kFileLockLength, LockType::Exclusive, policy_, name()))
        return false;
    held_.file = true;
    fresh_.after_lock(fd_);
    return true;
}

void DbfFile::unlock_file() {
    assert_state();
    if (!held_.file) return;
    release_file_range();
    held_.file = false;
}

// Locks of one open file description merge, so the file lock absorbed this handle's record
// locks; release the range around the records still held so that they stay locked.
void DbfFile::release_file_range() {
    const std::int64_t end = kLockBase + 1 + kFileLockLength;
    std::int64_t from = kLockBase + 1;
    for (std::uint32_t r : held_.records) {
        const std::int64_t at = kLockBase + r;
        if (at >= end) break;
        if (at > from) release(from, at - from);
        from = at + 1;
    }
    if (end > from) release(from, end - from);
}

void DbfFile::release(std::int64_t start, std::int64_t length) {
    if (owed_.push) {
        fresh_.before_unlock(fd_);
        owed_.push = false;
    }
    unlock_range(fd_, start, length);
}

RangeLock DbfFile::held(std::int64_t start, std::int64_t length) {
    return RangeLock([this](std::int64_t s, std::int64_t l) { release(s, l); }, start, length);
}

RangeLock DbfFile::append_lock() {
    if (!lock_range(fd_, kLockBase, 1, LockType::Exclusive, policy_, name()))
        throw Error(ErrorKind::Lock, name(), "append lock not granted");
    return held(kLockBase, 1);
}

std::uint32_t DbfFile::count_to_append() {
    if (policy_.file_system != FileSystem::Network || seen_.own_size >= 0) return record_count();
    // One status call tells the size and whether any name still leads to the file: a table
    // renamed over this one (a pack) leaves it without links.
    struct stat st {};
    if (!fresh_.status(fd_, st)) throw os_failure(ErrorKind::Io, name(), "fstat failed", errno);
    if (st.st_nlink == 0)
        throw os_failure(ErrorKind::Io, name(), "the table was replaced under its name", ESTALE);
    return count_of_size(static_cast<std::uint64_t>(st.st_size));
}

void DbfFile::sync() {
    assert_state();
    if (!owed_.sync) return;
    sync_file(ops(), fd_, name());
    owed_.sync = false;
}

void DbfFile::sync_in(SyncBatch& batch) {
    if (owed_.sync) batch.add(fd_, name(), [this] { owed_.sync = false; });
}

void DbfFile::flush() {
    assert_state();
    if (!owed_.header) return;
    if (mode_ == OpenMode::Exclusive) {
        write_header(record_count());
    } else if (try_lock_range(fd_, kLockBase, 1, LockType::Exclusive, name())) {
        const RangeLock appending = held(kLockBase, 1);
        write_header(record_count());
    }
    owed_.header = false;
}

}  // namespace xbase
