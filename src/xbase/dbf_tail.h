// The end of a table as a stop that the disk did not see through leaves it.
//
// A write reaches the disk in whatever order the kernel writes it back, and a file's new size
// can reach it before the data that the size takes in. So after a power cut a table can end in
//   - "records" that are none: their deletion flag is neither ' ' (live) nor '*' (deleted),
//     because the space the size took in was never written (NUL bytes) or still holds the old
//     end-of-file mark 0x1A followed by NUL bytes;
//   - a partial last record: bytes after the last whole record other than the end mark alone;
//   - a header count ahead of the records the file holds (the header reached the disk, the
//     records it counts did not).
// The last whole record is the last one whose flag is ' ' or '*'; a record past it was never
// on the disk whole, so it was never acknowledged (an append syncs before anyone is told).
// Torn records in the middle of a table are not a tail and are left as they are.
//
// Cutting a tail back (DbfFile::open with repair on) cuts the file after the last whole record,
// writes the end mark after it and that record's number as the header count, and syncs. It is
// made under the append lock, which every copy and every other xBase program appends under:
// nothing that an append in progress writes is ever cut. A header count behind the records is
// no tear (a copy stopped between a record and its header); it is put right by the open as
// before (dbf.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xbase::dbf {

// What follows the last whole record of a table.
struct Tail {
    std::uint32_t header_count = 0;  // the count the header states
    std::uint64_t held = 0;          // records of the full length that the file's size holds
    std::uint64_t whole = 0;         // of them, those up to the last with a flag ' ' or '*'
    std::uint64_t rest = 0;          // bytes after the held records
    bool end_mark = false;           // those bytes are the end mark 0x1A alone
    unsigned char first_torn = 0;    // the first byte of the first record past the whole ones

    std::uint64_t torn_records() const { return held - whole; }
    bool partial() const { return rest > 1 || (rest == 1 && !end_mark); }
    bool count_ahead() const { return header_count > whole; }
    bool torn() const { return torn_records() > 0 || partial() || count_ahead(); }
    // One sentence per fault, in the order above ("3 trailing records of NUL bytes"); empty
    // when the tail is not torn.
    std::vector<std::string> faults() const;
    // The faults joined in one sentence.
    std::string cause() const;
};

// Examines the end of the table open as `fd`: `size` bytes long, with that header length,
// record length and header count. Reads the flags of the trailing records backwards, a block
// at a time, only as far as the last whole record. Error(Io) naming `file` when a read fails.
Tail examine_tail(int fd, std::uint64_t size, unsigned header_length, unsigned record_length,
                  std::uint32_t header_count, const std::string& file);

}  // namespace xbase::dbf
