// The fields of a dBASE III record and the text form of their values.
//
// A record is record_length bytes: byte 0 is the deletion flag (' ' live, '*' deleted), then
// the fields in descriptor order, each exactly its width:
//   C  text, blank-padded on the right (cut to the width when longer)
//   D  "YYYYMMDD", or eight blanks for no date
//   N  the number right-aligned in the width with `decimals` digits after the point; blanks
//      read as 0; a value that does not fit is an overflow error (never silently cut)
//   L  one of "TtYy" (true), "FfNn" (false), or "?"/blank (not set, reads as false)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace xbase {

enum class FieldType : char { Character = 'C', Date = 'D', Numeric = 'N', Logical = 'L' };

// What a caller asks for when creating a table.
struct FieldSpec {
    std::string name;  // up to 10 characters; stored upper case
    FieldType type;
    int length;  // D is always 8 and L always 1
    int decimals = 0;
};

struct Field {
    std::string name;  // upper case, as stored
    FieldType type;
    int length;
    int decimals;
    int offset;  // position of the field's first byte in the record (the first field is at 1)
};

inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

// Case-insensitive lookup among fields; nullptr when there is no such field.
const Field* find_field(const std::vector<Field>& fields, std::string_view name);

// The raw bytes of a field within a record.
std::string_view field_bytes(const Field& f, std::string_view record);

// Decodes a field. Character values keep their trailing blanks (the full width).
Value decode_field(const Field& f, std::string_view record);

// Encodes a value into the field's bytes within record. The value must be of the field's
// type (Error(Field) otherwise, naming `file` and the field); numbers that do not fit give
// Error(Field) "field numeric overflow".
void encode_field(const Field& f, std::string& record, const Value& v, const std::string& file);

// Text for character fields, cut or blank-padded to the width.
std::string fit_text(std::string_view text, int width);

// A number formatted as xBase STR() does: right-aligned in width with decimals digits;
// a value that does not fit gives width asterisks.
std::string format_number(double n, int width, int decimals);

// Where two records of one length differ: bytes [from, to) hold every difference (from == to
// when there is none).
struct ChangedSpan {
    size_t from = 0, to = 0;
    bool empty() const { return from == to; }
};
ChangedSpan changed_span(std::string_view before, std::string_view after);

}  // namespace xbase
