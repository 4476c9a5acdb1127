/*
 * Converts a table's structure to the bytes of its header and back, working on buffers only and
 * never on the file itself. For a new table, validate_specs checks the wanted fields and gives
 * them their offsets, and build_header lays the result out as bytes. For an existing one,
 * header_length_of judges the fixed first part and says how long the header is, and decode_header
 * repeats that check before it walks the descriptors. Reading is more lenient than creating: a
 * numeric field 20 wide is read but not made. Bad specs throw ErrorKind::Field, bad bytes
 * ErrorKind::Format.
 */
#include "xbase/dbf_format.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii.h"
#include "base/coding.h"
#include "xbase/error.h"

namespace xbase::dbf {

namespace {

std::string hex_byte(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
    return buf;
}

// Version bytes whose header and field descriptors have the dBASE III layout: dBASE III
// (0x03), dBASE III with memo file (0x83), dBASE IV with memo (0x8B) and FoxPro 2 with memo
// (0xF5). A memo field itself is refused by its type. Visual FoxPro (0x30-0x32, with a
// backlink after the descriptors) and dBASE 7 (0x04, 48-byte descriptors) are not read.
bool readable_version(unsigned v) {
    return v == 0x03 || v == 0x83 || v == 0x8B || v == 0xF5;
}

// Expects the name in upper case already, since a lower-case letter fails here; validate_specs
// converts it first. The limit of 10 leaves at least one NUL in the 11 bytes a descriptor has for
// the name, which is where decode_descriptor stops.
bool valid_name(const std::string& n) {
    if (n.empty() || n.size() > 10 || !(n[0] >= 'A' && n[0] <= 'Z')) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

std::vector<Field> validate_specs(const std::vector<FieldSpec>& specs, const std::string& file) {
    if (specs.empty()) throw Error(ErrorKind::Field, file, "a table needs at least one field");
    if (specs.size() > static_cast<size_t>(kMaxCreateFields))
        throw Error(ErrorKind::Field, file, "more than 128 fields");
    std::vector<Field> fields;
    // Byte 0 of a record is the deletion flag, so the first field starts at 1. Widths 10 and 5
    // give offsets 1 and 11 and leave 16 here, which is the record length.
    int offset = 1;
    for (const FieldSpec& s : specs) {
        const std::string name = base::upper(s.name);
        // Always throws, so code after a call to it can rely on the check having passed.
        auto bad = [&](const std::string& what) {
            throw Error(ErrorKind::Field, file, "field " + name + ": " + what);
        };
        if (!valid_name(name)) bad("invalid field name (1-10 letters, digits or _)");
        // Both sides are in upper case by now, so names that differ only in letter case count as
        // duplicates.
        if (find_field(fields, name)) bad("duplicate field name");
        const int w = s.length, d = s.decimals;
        switch (s.type) {
            case FieldType::Character:
                if (w < 1 || w > 254 || d != 0) bad("character width must be 1..254");
                break;
            case FieldType::Numeric:
                if (w < 1 || w > 19) bad("numeric width must be 1..19");
                // Leaves room for the point and one digit before it: width 5 takes up to 3
                // decimals (9.999), and widths 1 and 2 take none.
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
    // The year is kept in one byte as years since 1900, so 2024 becomes 124; years outside 1900 to
    // 2155 are stored as the nearest end.
    header[1] = static_cast<char>(std::clamp(d.year() - 1900, 0, 255));
    header[2] = static_cast<char>(d.month());
    header[3] = static_cast<char>(d.day());
}

// Relies on fields that passed validate_specs: a longer name would run into the type byte, and a
// width above 255 would lose its high bits. The record count starts at 0.
std::string build_header(const std::vector<Field>& fields, Date today) {
    const size_t n = fields.size();
    std::string h(kHeaderSize + kDescriptorSize * n + 1, '\0');
    h[0] = 0x03;
    stamp_date(h, today);
    base::put_u32(h, 4, 0);
    base::put_u16(h, 8, static_cast<std::uint16_t>(h.size()));
    int record_length = 1;
    for (size_t i = 0; i < n; ++i) {
        const Field& f = fields[i];
        const size_t at = kHeaderSize + kDescriptorSize * i;
        // Replaces as many bytes as it writes, so the header keeps its size and the rest of the
        // name stays NUL.
        h.replace(at, f.name.size(), f.name);
        h[at + 11] = static_cast<char>(f.type);
        h[at + 16] = static_cast<char>(f.length);
        h[at + 17] = static_cast<char>(f.decimals);
        record_length += f.length;
    }
    base::put_u16(h, 10, static_cast<std::uint16_t>(record_length));
    h[h.size() - 1] = static_cast<char>(kTerminator);
    return h;
}

unsigned header_length_of(std::string_view top, std::uint64_t size, const std::string& file) {
    auto fail = [&](const std::string& what) { throw Error(ErrorKind::Format, file, what); };
    if (size < static_cast<std::uint64_t>(kHeaderSize + 1))
        fail("not a DBF table: file too short for a header (" + std::to_string(size) + " bytes)");
    if (top.size() < static_cast<size_t>(kHeaderSize)) fail("not a DBF table: header cut short");
    const auto version = static_cast<unsigned char>(top[0]);
    if (!readable_version(version))
        fail("not a dBASE III table (version byte " + hex_byte(version) + ")");
    const unsigned hl = base::get_u16(top, 8);
    if (hl < static_cast<unsigned>(kHeaderSize + kDescriptorSize + 1))
        fail("header length " + std::to_string(hl) + " too small for one field");
    // Also keeps the subtraction size - hl in decode_header from wrapping around.
    if (hl > size)
        fail("file of " + std::to_string(size) + " bytes is shorter than its header length " +
             std::to_string(hl));
    return hl;
}

namespace {

// The field of the 32-byte descriptor `d`, field `number` of the file, which starts at `offset`
// in the record: its name checked and in upper case, its type and width checked as dBASE III
// writes them.
Field decode_descriptor(std::string_view d, size_t number, int offset, const std::string& file) {
    auto fail = [&](const std::string& what) { throw Error(ErrorKind::Format, file, what); };
    auto byte = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
    std::string fname;
    // A name that fills all 11 bytes without a NUL is accepted.
    for (size_t i = 0; i < 11 && byte(i) != 0; ++i) fname += d[i];
    for (char c : fname)
        if (c <= ' ' || c > '~') fail("field " + std::to_string(number) + " has an invalid name");
    if (fname.empty()) fail("field " + std::to_string(number) + " has no name");
    fname = base::upper(fname);
    const char type = d[11];
    const int w = byte(16);
    int decimals = byte(17);
    auto bad = [&](const std::string& what) { fail("field " + fname + ": " + what); };
    switch (type) {
        case 'C':
            if (w < 1) bad("character width 0");
            // For types without decimals the stored byte is ignored, not refused.
            decimals = 0;
            break;
        case 'N':
            if (w < 1 || w > 20) bad("numeric width " + std::to_string(w));
            if (decimals > 0 && decimals >= w - 1)
                bad("decimals " + std::to_string(decimals) + " do not fit");
            break;
        case 'D':
            if (w != 8) bad("date width " + std::to_string(w));
            decimals = 0;
            break;
        case 'L':
            if (w != 1) bad("logical width " + std::to_string(w));
            decimals = 0;
            break;
        default: {
            const unsigned t = static_cast<unsigned char>(type);
            bad("unsupported field type " +
                (t > ' ' && t <= '~' ? std::string("'") + type + "'" : hex_byte(t)));
        }
    }
    return Field{fname, static_cast<FieldType>(type), w, decimals, offset};
}

}  // namespace

// `h` must hold at least the whole header, while `size` is the length of the file and not of `h`.
Layout decode_header(std::string_view h, std::uint64_t size, const std::string& file) {
    auto fail = [&](const std::string& what) { throw Error(ErrorKind::Format, file, what); };
    const unsigned hl = header_length_of(h.substr(0, kHeaderSize), size, file);
    if (h.size() < hl) fail("header cut short");
    const unsigned rl = base::get_u16(h, 10);
    auto byte = [&](size_t i) { return static_cast<unsigned char>(h[i]); };

    Layout layout;
    size_t pos = kHeaderSize;
    int offset = 1;
    for (;;) {
        // Looked for before the length check below, because the terminator may be the header's
        // last byte, where no whole descriptor fits any more. It cannot be mistaken for a field,
        // as a name may not hold a control character.
        if (pos < hl && byte(pos) == kTerminator) break;
        if (pos + kDescriptorSize > hl)
            fail("field descriptors have no terminator within the header length");
        layout.fields.push_back(decode_descriptor(h.substr(pos, kDescriptorSize),
                                                  layout.fields.size() + 1, offset, file));
        offset += layout.fields.back().length;
        pos += kDescriptorSize;
    }
    if (layout.fields.empty()) fail("no fields");
    // dBASE III writes the terminator as the header's last byte; some writers add one NUL.
    if (!(hl == pos + 1 || (hl == pos + 2 && byte(pos + 1) == 0)))
        fail("header length " + std::to_string(hl) + " disagrees with " +
             std::to_string(layout.fields.size()) + " field descriptors (expected " +
             std::to_string(pos + 1) + ")");
    // Past this check rl is at least 2, the flag and one field of width 1 or more, so the division
    // below is never by zero.
    if (rl != static_cast<unsigned>(offset))
        fail("record length " + std::to_string(rl) + " disagrees with the fields (" +
             std::to_string(offset) + ")");
    layout.header_length = static_cast<int>(hl);
    layout.record_length = static_cast<int>(rl);
    layout.header_count = base::get_u32(h, 4);
    // With a header of 97 bytes and records of 16, a file of 146 bytes holds 49 / 16 = 3 records,
    // the odd byte being dropped. The header's own count is handed on beside it without being
    // compared.
    layout.held = (size - hl) / rl;
    return layout;
}

}  // namespace xbase::dbf
