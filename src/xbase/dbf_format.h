// The bytes of a dBASE III table's header and field descriptors, as pure functions of a
// buffer: nothing here reads or writes a file, so every check runs (and is fuzzed) on bytes.
//
// Layout (little-endian; doc/file-formats.md, "DBF tables"):
//   header  32 bytes: version (0x03), last update YY MM DD (YY = year - 1900), u32 record
//           count, u16 header length, u16 record length, 20 reserved bytes: written zero,
//           but for byte 12 of the run table, the in-use mark (run_lock.h)
//   fields  32 bytes each: name (11 bytes, NUL-padded), type, 4 reserved, u8 length,
//           u8 decimals, 14 reserved; then the terminator 0x0D (header length = 32*n + 33)
//   records header length + (n-1) * record length each; then the end-of-file mark 0x1A
//
// Decoding takes the structure from the header alone and checks it against the file's size:
// a known version byte (0x03; 0x83, 0x8B, 0xF5 share the layout, their memo fields are refused
// by type), header length = 32 * fields + 33 (one trailing NUL tolerated), record length = 1 +
// the widths, types C D N L only. Anything else is Error(Format) naming the file (and the
// field, where one is at fault). A header record count that the file's size does not hold is
// no fault of the structure: it is one of the ways a table's end can be torn (dbf_tail.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/date.h"
#include "xbase/record.h"

namespace xbase::dbf {

inline constexpr char kEofMark = 0x1A;
inline constexpr unsigned char kTerminator = 0x0D;
inline constexpr int kHeaderSize = 32;
inline constexpr int kDescriptorSize = 32;
// The reserved header byte that carries the in-use mark of a directory's run (run_lock.h):
// 0 after a clean end, kInUse while copies run, kUnsettled once a copy ended that may have left
// a write off the disk. Bytes 12 and 13 are reserved in dBASE III and IV alike (dBASE IV's
// transaction and encryption flags are bytes 14 and 15, the code page byte 29); dbfread
// ignores them and python-dbf keeps them as it finds them (tests/compat/dbf_compat.py).
inline constexpr int kInUseByte = 12;
inline constexpr char kInUse = 1;
inline constexpr char kUnsettled = 2;
// dBASE III's own limits, kept when creating so that every dBASE III reader takes our files.
inline constexpr int kMaxCreateFields = 128;
inline constexpr int kMaxCreateRecordLength = 4000;

// What a header describes.
struct Layout {
    std::vector<Field> fields;
    int header_length = 0;
    int record_length = 0;
    std::uint32_t header_count = 0;  // the record count the header states
    std::uint64_t held = 0;          // whole records the file's size holds
};

// The header length stated by `top`, the first kHeaderSize bytes of a file of `size` bytes
// (fewer when the file is shorter), after checking the size, the version byte, and that the
// length holds one field and fits the file.
unsigned header_length_of(std::string_view top, std::uint64_t size, const std::string& file);

// Decodes a header: `bytes` holds at least the first header-length bytes of a file of `size`
// bytes. Checks everything header_length_of does, then the descriptors and the record length.
Layout decode_header(std::string_view bytes, std::uint64_t size, const std::string& file);

// The fields of a new table with their offsets. Error(Field) for an invalid structure: no
// fields, more than kMaxCreateFields, a name that is not 1-10 letters, digits or '_' starting
// with a letter, a duplicate name, a width out of range (C 1..254, N 1..19 with decimals 0 or
// below width - 1, D 8, L 1), or a record longer than kMaxCreateRecordLength.
std::vector<Field> validate_specs(const std::vector<FieldSpec>& specs, const std::string& file);

// The header of a new table of `fields` holding no records: version 0x03, `today` as its
// last-update date, the descriptors and the terminator.
std::string build_header(const std::vector<Field>& fields, Date today);

// Writes `d` as the last-update date into bytes 1..3 of `header`.
void stamp_date(std::string& header, Date d);

}  // namespace xbase::dbf
