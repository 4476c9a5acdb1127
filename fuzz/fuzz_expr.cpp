// The input compiled as a key expression over a fixed field list (alias MAIL), then evaluated
// on fixed records: one with values, one blank, one of wrong bytes. Compiling fails only with
// Error(Expression); a compiled expression has a width of 0..256, its character value is
// exactly that wide, and its key (for any type but numeric) is exactly width() bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "xbase/error.h"
#include "xbase/expr.h"

namespace {

using namespace xbase;

std::vector<Field> fields() {
    return {{"NAME", FieldType::Character, 10, 0, 1},  {"SUBJECT", FieldType::Character, 30, 0, 11},
            {"SENT", FieldType::Date, 8, 0, 41},       {"COUNT", FieldType::Numeric, 5, 0, 49},
            {"AMOUNT", FieldType::Numeric, 10, 2, 54}, {"READ", FieldType::Logical, 1, 0, 64},
            {"LONG", FieldType::Character, 200, 0, 65}};
}

std::vector<std::string> records() {
    std::string live = " " + fit_text("Tom Smith", 10) + fit_text("Hello there", 30) + "20261220" +
                       "   42" + "  -1234.50" + "T" + std::string(200, 'x');
    std::string blank(live.size(), ' ');
    std::string odd(live.size(), '\xFF');
    odd[0] = '*';
    return {live, blank, odd};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const std::vector<Field> kFields = fields();
    static const std::vector<std::string> kRecords = records();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<KeyExpression> k;
    try {
        k = KeyExpression::compile(text, kFields, "mail");
    } catch (const Error& e) {
        FUZZ_CHECK(e.kind() == ErrorKind::Expression);
        return 0;
    }
    FUZZ_CHECK(k->width() >= 0 && k->width() <= 256);  // "" is 0 wide; build refuses it
    for (const std::string& r : kRecords) {
        const Value v = k->evaluate(r);
        FUZZ_CHECK(v.type == k->type());
        if (v.type == ValueType::Character)
            FUZZ_CHECK(v.text.size() == static_cast<size_t>(k->width()));
        if (k->type() == ValueType::Numeric) continue;
        FUZZ_CHECK(k->key(r).size() == static_cast<size_t>(k->width()));
    }
    return 0;
}
