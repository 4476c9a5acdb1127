#include "xbase/dbf.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>

#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/io.h"

namespace xbase {

namespace {

constexpr char kEofMark = 0x1A;
constexpr unsigned char kTerminator = 0x0D;
constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
// dBASE III's own limits, kept when creating so that every dBASE III reader takes our files.
constexpr int kMaxCreateFields = 128;
constexpr int kMaxCreateRecordLength = 4000;
// Records moved per system call while packing.
constexpr std::uint32_t kPackBlock = 512;

Date system_today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

unsigned get_u16(const unsigned char* p) {
    return p[0] | (p[1] << 8u);
}
std::uint32_t get_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put_u16(std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put_u32(std::string& s, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string hex_byte(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
    return buf;
}

std::uint64_t file_size(const Freshness& fresh, int fd, const std::string& file) {
    struct stat st {};
    if (!fresh.status(fd, st)) throw Error(ErrorKind::Io, file, "fstat failed", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

// Version bytes whose header and field descriptors have the dBASE III layout: dBASE III
// (0x03), dBASE III with memo file (0x83), dBASE IV with memo (0x8B) and FoxPro 2 with memo
// (0xF5). A memo field itself is refused by its type. Visual FoxPro (0x30-0x32, with a
// backlink after the descriptors) and dBASE 7 (0x04, 48-byte descriptors) are not read.
bool readable_version(unsigned v) {
    return v == 0x03 || v == 0x83 || v == 0x8B || v == 0xF5;
}

bool valid_name(const std::string& n) {
    if (n.empty() || n.size() > 10 || !(n[0] >= 'A' && n[0] <= 'Z')) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::vector<Field> validate_specs(const std::vector<FieldSpec>& specs, const std::string& file) {
    if (specs.empty()) throw Error(ErrorKind::Field, file, "a table needs at least one field");
    if (specs.size() > static_cast<size_t>(kMaxCreateFields))
        throw Error(ErrorKind::Field, file, "more than 128 fields");
    std::vector<Field> fields;
    int offset = 1;
    for (const FieldSpec& s : specs) {
        const std::string name = upper(s.name);
        auto bad = [&](const std::string& what) {
            throw Error(ErrorKind::Field, file, "field " + name + ": " + what);
        };
        if (!valid_name(name)) bad("invalid field name (1-10 letters, digits or _)");
        if (find_field(fields, name)) bad("duplicate field name");
        const int w = s.length, d = s.decimals;
        switch (s.type) {
            case FieldType::Character:
                if (w < 1 || w > 254 || d != 0) bad("character width must be 1..254");
                break;
            case FieldType::Numeric:
                if (w < 1 || w > 19) bad("numeric width must be 1..19");
                if (d < 0 || d > 15 || (d > 0 && d >= w - 1))
                    bad("decimals must be 0 or less than width - 1");
                break;
            case FieldType::Date:
                if (w != 8 || d != 0) bad("date width must be 8");
                break;
            case FieldType::Logical:
                if (w != 1 || d != 0) bad("logical width must be 1");
                break;
            default:
                bad("unsupported field type");
        }
        fields.push_back(Field{name, s.type, w, d, offset});
        offset += w;
    }
    if (offset > kMaxCreateRecordLength)
        throw Error(ErrorKind::Field, file, "record longer than 4000 bytes");
    return fields;
}

void stamp_date(std::string& header, Date d) {
    header[1] = static_cast<char>(std::clamp(d.year() - 1900, 0, 255));
    header[2] = static_cast<char>(d.month());
    header[3] = static_cast<char>(d.day());
}

std::string build_header(const std::vector<Field>& fields, Date today) {
    const size_t n = fields.size();
    std::string h(kHeaderSize + kDescriptorSize * n + 1, '\0');
    h[0] = 0x03;
    stamp_date(h, today);
    put_u32(h, 4, 0);
    put_u16(h, 8, static_cast<unsigned>(h.size()));
    int record_length = 1;
    for (size_t i = 0; i < n; ++i) {
        const Field& f = fields[i];
        const size_t at = kHeaderSize + kDescriptorSize * i;
        h.replace(at, f.name.size(), f.name);
        h[at + 11] = static_cast<char>(f.type);
        h[at + 16] = static_cast<char>(f.length);
        h[at + 17] = static_cast<char>(f.decimals);
        record_length += f.length;
    }
    put_u16(h, 10, static_cast<unsigned>(record_length));
    h[h.size() - 1] = static_cast<char>(kTerminator);
    return h;
}

// Writes every part in order from offset 0, IOV_MAX parts at a time, resuming after short
// writes.
void pwritev_full(int fd, std::vector<iovec>& parts, const std::string& label) {
    off_t at = 0;
    size_t first = 0;
    while (first < parts.size()) {
        const int n = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
        ssize_t put = ::pwritev(fd, parts.data() + first, n, at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw Error(ErrorKind::Io, label, "cannot write table", put < 0 ? errno : 0);
        at += put;
        for (auto left = static_cast<size_t>(put); left > 0;) {
            iovec& v = parts[first];
            if (left >= v.iov_len) {
                left -= v.iov_len;
                ++first;
            } else {
                v.iov_base = static_cast<char*>(v.iov_base) + left;
                v.iov_len -= left;
                left = 0;
            }
        }
        while (first < parts.size() && parts[first].iov_len == 0) ++first;
    }
}

// Makes the file `p` from `parts`, in order; a file that could not be written whole is removed.
void write_new_file(const fs::path& p, std::vector<iovec> parts, bool exclusive_create,
                    const std::string& label) {
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive_create ? O_EXCL : O_TRUNC);
    int fd = ::open(p.c_str(), flags, 0666);
    if (fd < 0) throw Error(ErrorKind::Open, label, "cannot create table", errno);
    try {
        pwritev_full(fd, parts, label);
    } catch (...) {
        ::close(fd);
        ::unlink(p.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(p.c_str());
        throw Error(ErrorKind::Io, label, "cannot write table", e);
    }
}

void write_new_file(const fs::path& p, const std::string& bytes, bool exclusive_create,
                    const std::string& label) {
    write_new_file(p, {{const_cast<char*>(bytes.data()), bytes.size()}}, exclusive_create, label);
}

}  // namespace

std::unique_ptr<DbfFile> DbfFile::open(const fs::path& path, OpenMode mode, LockPolicy policy,
                                       bool repair) {
    const std::string label = path.filename().string();
    auto found = find_file(path);
    if (!found) throw Error(ErrorKind::Open, label, "cannot open table", ENOENT);
    const ModeOpen opened = open_in_mode(*found, mode, policy, found->filename().string());
    if (opened.busy)
        throw Error(ErrorKind::Busy, found->filename().string(),
                    mode == OpenMode::Exclusive ? "table is in use by another handle"
                                                : "table is open exclusively elsewhere",
                    EWOULDBLOCK);
    if (opened.fd < 0) throw Error(ErrorKind::Open, label, "cannot open table", opened.error);
    const int fd = opened.fd;
    std::unique_ptr<DbfFile> t(new DbfFile);
    t->fd_ = fd;
    t->path_ = *found;
    t->mode_ = mode;
    t->policy_ = policy;
    t->policy_.file_system = opened.file_system;
    t->fresh_.network = opened.file_system == FileSystem::Network;
    auto parse = [&] {
        struct stat st {};
        if (!t->fresh_.status(fd, st))
            throw Error(ErrorKind::Open, t->name(), "fstat failed", errno);
        if (!S_ISREG(st.st_mode)) throw Error(ErrorKind::Format, t->name(), "not a regular file");
        t->parse_header(static_cast<std::uint64_t>(st.st_size));
    };
    try {
        parse();
    } catch (const Error& e) {
        // Another copy may be appending right now: its record and the header's count are
        // written one after the other, so the size read before the header can be one record
        // behind. Under the append lock no append is half-way; a header that still
        // disagrees with the file is damaged.
        if (e.kind() != ErrorKind::Format || mode != OpenMode::Shared ||
            !lock_range(fd, kLockBase, 1, LockType::Exclusive, policy, t->name()))
            throw;
        struct Release {
            int fd;
            ~Release() { unlock_range(fd, kLockBase, 1); }
        } release{fd};
        t->fresh_.after_lock(fd, 0, kHeaderSize);
        parse();
    }
    if (t->header_behind_ && repair) t->catch_up_header();
    return t;
}

void DbfFile::catch_up_header() {
    // A copy that stopped between writing a record and the header's count leaves the count
    // behind the file. Such a record counts here (the count comes from the size), but other
    // dBASE readers go by the header: it is put right, under the append lock so that no
    // append is half-way, when that lock is free at once (else its holder writes the header
    // itself). Best effort: a table this handle may not write keeps its header.
    if (mode_ == OpenMode::Shared &&
        !try_lock_range(fd_, kLockBase, 1, LockType::Exclusive, name()))
        return;
    fresh_.after_lock(fd_, 0, kHeaderSize);
    try {
        unsigned char count[4];
        const std::uint32_t held = record_count();
        if (read_at(fd_, reinterpret_cast<char*>(count), 4, 4, name()) == 4 &&
            get_u32(count) < held)
            write_header(held);
    } catch (const Error&) {
    }
    if (mode_ == OpenMode::Shared) release(kLockBase, 1);
    header_behind_ = false;
}

void DbfFile::parse_header(std::uint64_t size) {
    const std::string file = name();
    auto fail = [&](const std::string& what) { throw Error(ErrorKind::Format, file, what); };
    if (size < static_cast<std::uint64_t>(kHeaderSize + 1))
        fail("not a DBF table: file too short for a header (" + std::to_string(size) + " bytes)");
    unsigned char top[kHeaderSize];
    if (read_at(fd_, reinterpret_cast<char*>(top), kHeaderSize, 0, file) != kHeaderSize)
        fail("not a DBF table: header cut short");
    if (!readable_version(top[0]))
        fail("not a dBASE III table (version byte " + hex_byte(top[0]) + ")");
    const std::uint32_t header_count = get_u32(top + 4);
    const unsigned hl = get_u16(top + 8);
    const unsigned rl = get_u16(top + 10);
    if (hl < static_cast<unsigned>(kHeaderSize + kDescriptorSize + 1))
        fail("header length " + std::to_string(hl) + " too small for one field");
    if (hl > size)
        fail("file of " + std::to_string(size) + " bytes is shorter than its header length " +
             std::to_string(hl));
    std::string h(hl, '\0');
    if (read_at(fd_, h.data(), hl, 0, file) != hl) fail("header cut short");
    auto byte = [&](size_t i) { return static_cast<unsigned char>(h[i]); };

    std::vector<Field> fields;
    size_t pos = kHeaderSize;
    int offset = 1;
    for (;;) {
        if (pos < hl && byte(pos) == kTerminator) break;
        if (pos + kDescriptorSize > hl)
            fail("field descriptors have no terminator within the header length");
        const std::string number = std::to_string(fields.size() + 1);
        std::string fname;
        for (size_t i = 0; i < 11 && byte(pos + i) != 0; ++i) fname += h[pos + i];
        for (char c : fname)
            if (c <= ' ' || c > '~') fail("field " + number + " has an invalid name");
        if (fname.empty()) fail("field " + number + " has no name");
        fname = upper(fname);
        const char type = h[pos + 11];
        const int w = byte(pos + 16);
        int d = byte(pos + 17);
        auto bad = [&](const std::string& what) { fail("field " + fname + ": " + what); };
        switch (type) {
            case 'C':
                if (w < 1) bad("character width 0");
                d = 0;
                break;
            case 'N':
                if (w < 1 || w > 20) bad("numeric width " + std::to_string(w));
                if (d > 0 && d >= w - 1) bad("decimals " + std::to_string(d) + " do not fit");
                break;
            case 'D':
                if (w != 8) bad("date width " + std::to_string(w));
                d = 0;
                break;
            case 'L':
                if (w != 1) bad("logical width " + std::to_string(w));
                d = 0;
                break;
            default: {
                const unsigned t = static_cast<unsigned char>(type);
                bad("unsupported field type " +
                    (t > ' ' && t <= '~' ? std::string("'") + type + "'" : hex_byte(t)));
            }
        }
        fields.push_back(Field{fname, static_cast<FieldType>(type), w, d, offset});
        offset += w;
        pos += kDescriptorSize;
    }
    if (fields.empty()) fail("no fields");
    // dBASE III writes the terminator as the header's last byte; some writers add one NUL.
    if (!(hl == pos + 1 || (hl == pos + 2 && byte(pos + 1) == 0)))
        fail("header length " + std::to_string(hl) + " disagrees with " +
             std::to_string(fields.size()) + " field descriptors (expected " +
             std::to_string(pos + 1) + ")");
    if (rl != static_cast<unsigned>(offset))
        fail("record length " + std::to_string(rl) + " disagrees with the fields (" +
             std::to_string(offset) + ")");
    const std::uint64_t held = (size - hl) / rl;
    if (header_count > held)
        fail("header counts " + std::to_string(header_count) + " records but the file holds " +
             std::to_string(held));
    fields_ = std::move(fields);
    by_name_.clear();
    for (const Field& f : fields_) by_name_.emplace(f.name, &f);
    header_length_ = static_cast<int>(hl);
    record_length_ = static_cast<int>(rl);
    header_behind_ = header_count < held;
}

void DbfFile::create(const fs::path& path, const std::vector<FieldSpec>& specs, bool replace,
                     Date today) {
    const std::string label = path.filename().string();
    const std::vector<Field> fields = validate_specs(specs, label);
    std::string bytes = build_header(fields, today.blank() ? system_today() : today);
    bytes += kEofMark;
    const fs::path target = resolve_for_create(path);
    if (!replace) {
        if (file_exists(path)) throw Error(ErrorKind::Open, label, "table already exists", EEXIST);
        write_new_file(target, bytes, true, label);
        return;
    }
    // Written under a fresh hidden name beside the target, then renamed over it: a handle
    // open on the old file keeps its old file, and no reader ever sees a half-written one.
    std::random_device rd;
    const fs::path dir = target.parent_path();
    for (int attempt = 0;; ++attempt) {
        const fs::path tmp =
            dir / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                   std::to_string(rd()) + ".tmp");
        try {
            write_new_file(tmp, bytes, true, label);
        } catch (const Error& e) {
            if (e.os_error() == EEXIST && attempt < 100) continue;
            throw;
        }
        if (::rename(tmp.c_str(), target.c_str()) != 0) {
            int e = errno;
            ::unlink(tmp.c_str());
            throw Error(ErrorKind::Io, label, "cannot replace table", e);
        }
        return;
    }
}

void DbfFile::create_new(const fs::path& path, const std::vector<FieldSpec>& specs, Date today) {
    create_new(path, specs, {}, today);
}

void DbfFile::create_new(const fs::path& path, const std::vector<FieldSpec>& specs,
                         const std::vector<std::string>& records, Date today) {
    const std::string label = path.filename().string();
    const std::vector<Field> fields = validate_specs(specs, label);
    std::string header = build_header(fields, today.blank() ? system_today() : today);
    const size_t length = get_u16(reinterpret_cast<const unsigned char*>(header.data()) + 10);
    if (records.size() > UINT32_MAX)
        throw Error(ErrorKind::Field, label, "too many records for one table");
    for (const std::string& r : records)
        if (r.size() != length)
            throw Error(ErrorKind::Field, label,
                        "record of " + std::to_string(r.size()) + " bytes for a table of " +
                            std::to_string(length) + "-byte records");
    put_u32(header, 4, static_cast<std::uint32_t>(records.size()));
    // Header, records and end-of-file mark in as few writes as the vector allows.
    const std::string eof(1, static_cast<char>(kEofMark));
    std::vector<iovec> parts;
    parts.reserve(records.size() + 2);
    parts.push_back({header.data(), header.size()});
    for (const std::string& r : records) parts.push_back({const_cast<char*>(r.data()), r.size()});
    parts.push_back({const_cast<char*>(eof.data()), 1});
    write_new_file(path, std::move(parts), true, label);
}

DbfFile::~DbfFile() {
    if (fd_ < 0) return;
    try {
        flush();
    } catch (...) {
        // A destructor cannot report; the records themselves are already written.
    }
    ::close(fd_);  // releases the open-mode lock and every byte-range lock of this handle
}

const Field* DbfFile::field(std::string_view name) const {
    if (auto it = by_name_.find(name); it != by_name_.end()) return it->second;
    return find_field(fields_, name);
}

std::uint32_t DbfFile::record_count() {
    const std::uint64_t size = file_size(fresh_, fd_, name());
    const auto hl = static_cast<std::uint64_t>(header_length_);
    if (size < hl) throw Error(ErrorKind::Format, name(), "file shrank below its header");
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((size - hl) / static_cast<std::uint64_t>(record_length_),
                                std::numeric_limits<std::uint32_t>::max()));
    if (mode_ == OpenMode::Shared)
        known_count_ = std::max(known_count_, n);
    else
        known_count_ = n;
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
    if (!has_record(recno))
        throw Error(ErrorKind::Io, name(),
                    "record " + std::to_string(recno) + " out of range 1.." +
                        std::to_string(record_count()));
    buf.resize(static_cast<size_t>(record_length_));
    const off_t at = header_length_ + static_cast<off_t>(recno - 1) * record_length_;
    if (read_at(fd_, buf.data(), buf.size(), at, name()) != buf.size())
        throw Error(ErrorKind::Io, name(), "record " + std::to_string(recno) + " cut short");
}

std::uint32_t DbfFile::read_block(std::uint32_t first, std::uint32_t count, std::string& buf) {
    buf.clear();
    const std::uint32_t n = record_count();
    if (first == 0 || first > n || count == 0) return 0;
    const std::uint32_t k = std::min(count, n - first + 1);
    buf.resize(static_cast<size_t>(k) * static_cast<size_t>(record_length_));
    const off_t at = header_length_ + static_cast<off_t>(first - 1) * record_length_;
    const size_t got = read_at(fd_, buf.data(), buf.size(), at, name());
    const size_t whole = got / static_cast<size_t>(record_length_);
    buf.resize(whole * static_cast<size_t>(record_length_));
    return static_cast<std::uint32_t>(whole);
}

void DbfFile::write(std::uint32_t recno, std::string_view record) {
    check_record(record);
    if (!has_record(recno))
        throw Error(ErrorKind::Io, name(),
                    "record " + std::to_string(recno) + " out of range 1.." +
                        std::to_string(record_count()));
    const off_t at = header_length_ + static_cast<off_t>(recno - 1) * record_length_;
    write_at(fd_, record.data(), record.size(), at, name());
    modified_ = true;
    unpushed_ = true;
}

void DbfFile::write_changed(std::uint32_t recno, std::string_view before, std::string_view after) {
    check_record(after);
    if (before.size() != after.size()) {
        write(recno, after);
        return;
    }
    size_t from = 0, to = after.size();
    while (from < to && before[from] == after[from]) ++from;
    while (to > from && before[to - 1] == after[to - 1]) --to;
    if (from == to) return;
    if (!has_record(recno))
        throw Error(ErrorKind::Io, name(),
                    "record " + std::to_string(recno) + " out of range 1.." +
                        std::to_string(record_count()));
    const off_t at =
        header_length_ + static_cast<off_t>(recno - 1) * record_length_ + static_cast<off_t>(from);
    write_at(fd_, after.data() + from, to - from, at, name());
    modified_ = true;
    unpushed_ = true;
}

std::uint32_t DbfFile::append(std::string_view record) {
    check_record(record);
    AppendLock held(*this);

    const std::uint32_t n = record_count();
    if (n == std::numeric_limits<std::uint32_t>::max())
        throw Error(ErrorKind::Io, name(), "table is full");
    const std::uint32_t recno = n + 1;
    // The new record is locked before it is written: nobody can lock a record past the end
    // (lock_record checks), so no other handle ever sees it unlocked.
    const bool had = file_locked_;
    if (!had && !lock_range(fd_, kLockBase + recno, 1, LockType::Exclusive, policy_, name()))
        throw Error(ErrorKind::Lock, name(), "lock of new record not granted");
    const off_t at = header_length_ + static_cast<off_t>(n) * record_length_;
    try {
        std::string bytes(record);
        bytes += kEofMark;
        unpushed_ = true;
        write_at(fd_, bytes.data(), bytes.size(), at, name());
        write_header(recno);
    } catch (...) {
        take_back(at);
        if (!had) unlock_range(fd_, kLockBase + recno, 1);
        throw;
    }
    locked_.insert(recno);
    known_count_ = std::max(known_count_, recno);
    return recno;
}

std::uint32_t DbfFile::append_block(std::string_view records) {
    const auto rl = static_cast<size_t>(record_length_);
    if (records.empty() || records.size() % rl != 0)
        throw Error(ErrorKind::Field, name(),
                    "block of " + std::to_string(records.size()) +
                        " bytes is not a whole number of " + std::to_string(rl) + "-byte records");
    const auto k = static_cast<std::uint32_t>(records.size() / rl);
    AppendLock held(*this);

    const std::uint32_t n = record_count();
    if (n > std::numeric_limits<std::uint32_t>::max() - k)
        throw Error(ErrorKind::Io, name(), "table is full");
    // As in append: the new records are locked before they are written, so that no other
    // handle can lock one of them half-written.
    const bool range = !file_locked_;
    if (range && !lock_range(fd_, kLockBase + n + 1, k, LockType::Exclusive, policy_, name()))
        throw Error(ErrorKind::Lock, name(), "lock of the new records not granted");
    struct NewRecords {
        DbfFile& t;
        bool held;
        std::int64_t from, count;
        ~NewRecords() {
            if (held) t.release(from, count);
        }
    } new_records{*this, range, kLockBase + n + 1, k};
    std::string bytes;
    bytes.reserve(records.size() + 1);
    bytes.append(records);
    bytes += kEofMark;
    const off_t at = header_length_ + static_cast<off_t>(n) * record_length_;
    try {
        unpushed_ = true;
        write_at(fd_, bytes.data(), bytes.size(), at, name());
        write_header(n + k);
    } catch (...) {
        take_back(at);
        throw;
    }
    known_count_ = std::max(known_count_, n + k);
    return n + 1;
}

void DbfFile::take_back(off_t end) {
    // An append that failed part-way (a full disk, a file-size limit) must leave the table as
    // it was: the size decides the record count, so a partly or wholly written record that was
    // reported as not appended is cut off again and the end-of-file mark put back. Neither
    // step needs new space; a failure of either leaves the first error to be reported.
    while (::ftruncate(fd_, end) != 0 && errno == EINTR) {
    }
    const char eof = kEofMark;
    while (::pwrite(fd_, &eof, 1, end) < 0 && errno == EINTR) {
    }
}

void DbfFile::write_header(std::uint32_t count) {
    Date today = today_ ? today_() : Date();
    if (today.blank()) today = system_today();
    std::string h(8, '\0');
    stamp_date(h, today);
    put_u32(h, 4, count);
    unpushed_ = true;
    write_at(fd_, h.data() + 1, 7, 1, name());
}

bool DbfFile::lock_record(std::uint32_t recno) {
    if (locked_.count(recno)) return true;
    if (!has_record(recno)) return false;
    if (!file_locked_ &&
        !lock_range(fd_, kLockBase + recno, 1, LockType::Exclusive, policy_, name()))
        return false;
    // Checked again under the lock: a record that is being appended is locked by its
    // appender before it is written, so a record this lock covers exists only if it did.
    if (!has_record(recno)) {
        if (!file_locked_) unlock_range(fd_, kLockBase + recno, 1);
        return false;
    }
    locked_.insert(recno);
    fresh_.after_lock(fd_, header_length_ + static_cast<off_t>(recno - 1) * record_length_,
                      record_length_);
    return true;
}

void DbfFile::unlock_record(std::uint32_t recno) {
    if (locked_.erase(recno) == 0) return;
    // Under the file lock the byte stays covered; unlock_file releases it.
    if (!file_locked_) release(kLockBase + recno, 1);
}

void DbfFile::unlock_all() {
    if (!file_locked_)
        for (std::uint32_t r : locked_) release(kLockBase + r, 1);
    locked_.clear();
    unlock_file();
}

bool DbfFile::lock_file() {
    if (file_locked_) return true;
    if (!lock_range(fd_, kLockBase + 1, kFileLockLength, LockType::Exclusive, policy_, name()))
        return false;
    file_locked_ = true;
    fresh_.after_lock(fd_);
    return true;
}

void DbfFile::unlock_file() {
    if (!file_locked_) return;
    release_file_range();
    file_locked_ = false;
}

// Locks of one open file description merge, so the file lock absorbed this handle's record
// locks; release the range around the records still held so that they stay locked.
void DbfFile::release_file_range() {
    const std::int64_t end = kLockBase + 1 + kFileLockLength;
    std::int64_t from = kLockBase + 1;
    for (std::uint32_t r : locked_) {
        const std::int64_t at = kLockBase + r;
        if (at >= end) break;
        if (at > from) release(from, at - from);
        from = at + 1;
    }
    if (end > from) release(from, end - from);
}

void DbfFile::release(std::int64_t start, std::int64_t length) {
    if (unpushed_) {
        fresh_.before_unlock(fd_);
        unpushed_ = false;
    }
    unlock_range(fd_, start, length);
}

DbfFile::AppendLock::AppendLock(DbfFile& t) : t_(t) {
    if (!lock_range(t_.fd_, kLockBase, 1, LockType::Exclusive, t_.policy_, t_.name()))
        throw Error(ErrorKind::Lock, t_.name(), "append lock not granted");
}

DbfFile::AppendLock::~AppendLock() {
    t_.release(kLockBase, 1);
}

void DbfFile::flush() {
    if (!modified_) return;
    if (mode_ == OpenMode::Exclusive) {
        write_header(record_count());
    } else if (try_lock_range(fd_, kLockBase, 1, LockType::Exclusive, name())) {
        try {
            write_header(record_count());
        } catch (...) {
            release(kLockBase, 1);
            throw;
        }
        release(kLockBase, 1);
    }
    modified_ = false;
}

std::uint32_t DbfFile::pack() {
    if (mode_ != OpenMode::Exclusive)
        throw Error(ErrorKind::Exclusive, name(), "pack needs the table opened exclusively");
    unlock_all();
    // The packed table is written beside the old one and renamed over it, so a pack that is
    // stopped at any point leaves either the old table or the new one, never a mixture.
    const fs::path tmp = path_.parent_path() / ("." + path_.filename().string() + "." +
                                                std::to_string(::getpid()) + ".pack");
    ::unlink(tmp.c_str());
    int out = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) throw Error(ErrorKind::Io, name(), "cannot create the packed table", errno);
    struct Out {
        int fd;
        fs::path path;
        bool done = false;
        ~Out() {
            if (done) return;
            ::close(fd);
            ::unlink(path.c_str());
        }
    } guard{out, tmp};
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        // Keep the table's permissions and group, which the shared directory relies on.
        // A handle that may not give the file to the group leaves it its own group: the
        // mode set below still lets the group in where the directory's setgid bit did not.
        if (::fchown(out, static_cast<uid_t>(-1), st.st_gid) != 0) {
        }
        (void)::fchmod(out, st.st_mode & 07777);
    }
    // Copies that open the new name before this handle closes it must find it held.
    if (!lock_open_mode(out, OpenMode::Exclusive, LockPolicy::once(),
                        fresh_.network ? FileSystem::Network : FileSystem::Local, name()))
        throw Error(ErrorKind::Io, name(), "cannot lock the packed table", EWOULDBLOCK);

    std::string header(static_cast<size_t>(header_length_), '\0');
    read_at(fd_, header.data(), header.size(), 0, name());
    write_at(out, header.data(), header.size(), 0, name());
    const std::uint32_t n = record_count();
    const auto rl = static_cast<size_t>(record_length_);
    std::string block, keep;
    std::uint32_t kept = 0;
    for (std::uint32_t first = 1; first <= n;) {
        const std::uint32_t got = read_block(first, kPackBlock, block);
        if (got == 0) break;
        keep.clear();
        for (std::uint32_t i = 0; i < got; ++i) {
            if (block[i * rl] == kDeletedFlag) continue;
            keep.append(block, i * rl, rl);
        }
        if (!keep.empty())
            write_at(out, keep.data(), keep.size(),
                     header_length_ + static_cast<off_t>(kept) * record_length_, name());
        kept += static_cast<std::uint32_t>(keep.size() / rl);
        first += got;
    }
    write_at(out, &kEofMark, 1, header_length_ + static_cast<off_t>(kept) * record_length_, name());
    const int old = fd_;
    fd_ = out;
    try {
        write_header(kept);
    } catch (...) {
        fd_ = old;
        throw;
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        fd_ = old;
        throw Error(ErrorKind::Io, name(), "cannot put the packed table in place", errno);
    }
    guard.done = true;
    ::close(old);
    known_count_ = kept;
    modified_ = false;
    return kept;
}

}  // namespace xbase
