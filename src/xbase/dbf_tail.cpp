/*
 * Finds where the records of a table stop being whole and, if repair is wanted, cuts the file back
 * to there. examine_tail works from a descriptor and plain numbers and fills a Tail, whose methods
 * then put the faults into words. The DbfFile members feed it the header's count and the file's
 * size, and act on what it finds. A shared handle looks twice, first without a lock and then under
 * the append lock, and only the second look may lead to a cut.
 */
#include "xbase/dbf_tail.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "base/coding.h"

#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/io.h"
#include "xbase/record.h"

namespace xbase::dbf {

namespace {

// Bytes read per step while walking back over torn records.
constexpr std::uint64_t kStepBytes = 1u << 20;

// The flag alone decides: damage further inside a record is not noticed here.
bool whole_flag(unsigned char c) {
    return c == static_cast<unsigned char>(kLiveFlag) ||
           c == static_cast<unsigned char>(kDeletedFlag);
}

std::string records(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " trailing record" : " trailing records");
}

}  // namespace

std::vector<std::string> Tail::faults() const {
    std::vector<std::string> out;
    // first_torn means something only when there are torn records, and that one byte words the
    // message for all of them.
    if (const std::uint64_t n = torn_records(); n > 0) {
        if (first_torn == static_cast<unsigned char>(kEofMark))
            out.push_back(records(n) + " starting with the old end-of-file mark");
        else if (first_torn == 0)
            out.push_back(records(n) + " of NUL bytes");
        else
            out.push_back(records(n) + " whose deletion flag is neither blank nor '*'");
    }
    if (partial())
        out.push_back("a partial last record of " + std::to_string(rest) +
                      (rest == 1 ? " byte" : " bytes"));
    if (count_ahead())
        out.push_back("the header says " + std::to_string(header_count) +
                      " records, the file holds " + std::to_string(whole));
    return out;
}

std::string Tail::cause() const {
    const std::vector<std::string> all = faults();
    std::string text;
    for (size_t i = 0; i < all.size(); ++i) {
        // Three faults read "a, b and c", two read "a and b".
        if (i > 0) text += i + 1 == all.size() ? " and " : ", ";
        text += all[i];
    }
    return text;
}

Tail examine_tail(int fd, std::uint64_t size, unsigned header_length, unsigned record_length,
                  std::uint32_t header_count, const std::string& file) {
    Tail t;
    t.header_count = header_count;
    // A file shorter than its header counts as having no body; the unsigned subtraction would wrap
    // otherwise. With header length 97, record length 20 and size 358, the body is 261 bytes: 13
    // held records and 1 byte of rest.
    const std::uint64_t body = size > header_length ? size - header_length : 0;
    t.held = body / record_length;
    t.rest = body % record_length;
    // Where the record of 0-based number i starts.
    const auto offset = [&](std::uint64_t i) {
        return static_cast<off_t>(header_length + i * record_length);
    };
    // The last held record and what follows it, in one read: mostly all there is to look at.
    const std::uint64_t from = t.held > 0 ? t.held - 1 : 0;
    std::string last(static_cast<size_t>((t.held > 0 ? record_length : 0) + t.rest), '\0');
    if (read_at(fd, last.data(), last.size(), offset(from), file) < last.size())
        throw Error(ErrorKind::Io, file, "the end of the table could not be read");
    // Testing rest first also keeps back() off an empty string.
    t.end_mark = t.rest == 1 && last.back() == kEofMark;
    // The usual way out: a whole flag on the last held record ends the search, so torn records
    // before it are not looked for.
    if (t.held == 0 || whole_flag(static_cast<unsigned char>(last[0]))) {
        t.whole = t.held;
        return t;
    }
    // Back from there to the last record whose flag is whole, a block at a time.
    const std::uint64_t per_step = std::max<std::uint64_t>(1, kStepBytes / record_length);
    std::string block;
    std::uint64_t end = t.held - 1;  // records end + 1 .. held are torn
    // Every held record past the first `end` is known to be torn. With 10 held and the last 3
    // torn, end starts at 9, i falls from 9 to 7 and end becomes 7. If no flag is whole, end
    // reaches 0.
    while (end > 0) {
        const std::uint64_t first = end > per_step ? end - per_step : 0;  // 0-based
        block.resize(static_cast<size_t>((end - first) * record_length));
        if (read_at(fd, block.data(), block.size(), offset(first), file) < block.size())
            throw Error(ErrorKind::Io, file, "the end of the table could not be read");
        std::uint64_t i = end - first;
        while (i > 0 && !whole_flag(static_cast<unsigned char>(block[(i - 1) * record_length])))
            --i;
        if (i > 0) {
            end = first + i;
            break;
        }
        end = first;
    }
    t.whole = end;
    // Read afresh, because a later step of the walk may have overwritten the block that held this
    // record.
    char c = 0;
    if (read_at(fd, &c, 1, offset(t.whole), file) == 1)
        t.first_torn = static_cast<unsigned char>(c);
    return t;
}

}  // namespace xbase::dbf

namespace xbase {

// A negative size means the size is asked for here. The count is read before it, so records
// appended in between make the count look behind, which is no tear, and not ahead.
dbf::Tail DbfFile::look_at_tail(off_t size) {
    char count[4] = {};
    if (!head_.read(count, sizeof count, 4) &&
        read_at(fd_, count, sizeof count, 4, name()) != sizeof count)
        throw Error(ErrorKind::Io, name(), "header cut short");
    if (size < 0 && !fresh_.size(fd_, size))
        throw os_failure(ErrorKind::Io, name(), "size of the file not read", errno);
    return dbf::examine_tail(fd_, static_cast<std::uint64_t>(size),
                             static_cast<unsigned>(header_length_),
                             static_cast<unsigned>(record_length_),
                             base::get_u32(std::string_view(count, 4), 0), name());
}

// Returns true only if the file was cut; a torn tail that is merely reported gives false.
bool DbfFile::mend_tail(off_t size, bool repair, const RepairNote& note) {
    dbf::Tail tail = look_at_tail(size);
    if (!tail.torn()) return false;
    // An append in progress may be half-way: its record and the header are written one after
    // the other. Under the append lock no append is, so what is still torn then is a tear.
    RangeLock appending;
    if (mode_ == OpenMode::Shared) {
        // Without the lock a tear cannot be told from an append in progress, so a repair gives up
        // with an error, while a plain look just passes on what it saw.
        if (!lock_range(fd_, kLockBase, 1, LockType::Exclusive, policy_, name())) {
            if (repair)
                throw Error(ErrorKind::Lock, name(),
                            "append lock not granted: the end of the table could not be "
                            "examined");
            if (note) note(name() + ": " + tail.cause());
            return false;
        }
        appending = held(kLockBase, 1);
        fresh_.after_lock(fd_);
        // The first look may be out of date by now, so the size is taken anew and not from the
        // caller.
        tail = look_at_tail();
        if (!tail.torn()) return false;
    }
    if (!repair) {
        if (note) note(name() + ": " + tail.cause());
        return false;
    }
    const auto whole = static_cast<std::uint32_t>(tail.whole);
    cut_back_to(whole);
    if (note)
        note(name() + ": " + tail.cause() + "; cut back to its last whole record (" +
             (whole == 0 ? std::string("none is left") : "record " + std::to_string(whole)) + ")");
    return true;
}

void DbfFile::cut_back_to(std::uint32_t whole) {
    const off_t end = end_of(whole);
    // Lowered before the file shrinks and raised only once the end mark is written, so that the
    // limit does not reach past the file's end.
    head_.set_limit(std::min(head_.limit(), end));
    written();
    cut_at(ops(), fd_, end, name());
    const char eof = dbf::kEofMark;
    write_at(ops(), fd_, &eof, 1, end, name());
    head_.set_limit(end + 1);
    // Written after the cut: a stop in between leaves a count that was too high still too high,
    // and the next look finds it.
    write_header(whole);
    sync();
    seen_.count = whole;
    seen_.own_size = -1;
}

}  // namespace xbase
