// decode_field and encode_field on arbitrary bytes. The first three input bytes choose a
// field as a table header may describe it (type, width, decimals within what opening a table
// accepts); the rest is the record, of any length. Decoding never fails; a decoded value
// encodes either into exactly the field's bytes or into Error(Field) (a number too wide), and
// encoding is stable: what it wrote decodes and encodes to the same bytes again.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "xbase/error.h"
#include "xbase/record.h"

namespace {

using namespace xbase;

Field field_of(std::uint8_t t, std::uint8_t w, std::uint8_t d) {
    Field f{"F", FieldType::Character, 1, 0, 1};
    switch (t % 4) {
        case 0:
            f.length = w == 0 ? 1 : w;
            break;
        case 1:
            f.type = FieldType::Date;
            f.length = 8;
            break;
        case 2:
            f.type = FieldType::Numeric;
            f.length = 1 + w % 20;
            f.decimals = d % 16;
            if (f.decimals >= f.length - 1) f.decimals = 0;
            break;
        default:
            f.type = FieldType::Logical;
            break;
    }
    f.offset = 1 + (t >> 2) % 4;  // a field behind others, or one the record is too short for
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const Field f = field_of(data[0], data[1], data[2]);
    std::string record(reinterpret_cast<const char*>(data) + 3, size - 3);
    const Value v = decode_field(f, record);
    static constexpr ValueType kTypeOf[] = {ValueType::Character, ValueType::Date,
                                            ValueType::Numeric, ValueType::Logical};
    FUZZ_CHECK(v.type == kTypeOf[data[0] % 4]);
    const bool fits = static_cast<size_t>(f.offset + f.length) <= record.size();
    if (f.type == FieldType::Character)
        FUZZ_CHECK(v.text.size() == (fits ? static_cast<size_t>(f.length) : 0));
    if (!fits) return 0;

    std::string once = record;
    try {
        encode_field(f, once, v, "T.DBF");
    } catch (const Error& e) {
        FUZZ_CHECK(e.kind() == ErrorKind::Field && f.type == FieldType::Numeric);
        return 0;
    }
    FUZZ_CHECK(once.size() == record.size());
    FUZZ_CHECK(once.compare(0, f.offset, record, 0, f.offset) == 0);
    const size_t end = static_cast<size_t>(f.offset + f.length);
    FUZZ_CHECK(once.compare(end, std::string::npos, record, end, std::string::npos) == 0);
    std::string twice = once;
    encode_field(f, twice, decode_field(f, once), "T.DBF");
    FUZZ_CHECK(twice == once);
    return 0;
}
