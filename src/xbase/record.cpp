#include "xbase/record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "xbase/error.h"

namespace xbase {

// Returns a pointer into the caller's vector, valid only while that vector is left unchanged; the
// first match wins, and null means no match.
const Field* find_field(const std::vector<Field>& fields, std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const Field& f : fields)
        if (base::iequal(f.name, name)) return &f;
    return nullptr;
}

// The result is a view into the record, not a copy, and is empty when the record ends before the
// field does.
std::string_view field_bytes(const Field& f, std::string_view record) {
    if (static_cast<size_t>(f.offset + f.length) > record.size()) return {};
    return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
}

std::string fit_text(std::string_view text, int width) {
    std::string out(text.substr(0, static_cast<size_t>(width)));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
}

std::string format_number(double n, int width, int decimals) {
    // xBase rounds half away from zero (STR(2.5) is "3"); printf would round half to even.
    // Only while the digits kept fit the 15 a double holds exactly: beyond them the scaled value
    // is itself rounded, and the rounding would move the number each time it is written again.
    if (std::isfinite(n) && decimals >= 0 && decimals < 16) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = n * scale;
        if (std::fabs(scaled) < 1e15) n = std::round(scaled) / scale;
    }
    char buf[64];
    const int len = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, n);
    if (len < 0 || len > width) return std::string(static_cast<size_t>(width), '*');
    if (static_cast<size_t>(len) < sizeof buf) return std::string(buf, static_cast<size_t>(len));
    // Wider than the buffer (STR() lengths go up to the key size): print again in full.
    std::string s(static_cast<size_t>(len) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%*.*f", width, decimals, n);
    s.pop_back();
    return s;
}

Value decode_field(const Field& f, std::string_view record) {
    std::string_view raw = field_bytes(f, record);
    switch (f.type) {
        case FieldType::Character:
            return Value::of_text(std::string(raw));
        case FieldType::Date: {
            auto d = Date::from_dtos(raw);
            return Value::of_date(d ? *d : Date());
        }
        case FieldType::Numeric: {
            std::string s(raw);
            size_t b = s.find_first_not_of(' ');
            if (b == std::string::npos) return Value::of_number(0);
            char* end = nullptr;
            double v = std::strtod(s.c_str() + b, &end);
            // strtod yields 0 when nothing parses, and an infinity or NaN is turned into 0 here.
            return Value::of_number(std::isfinite(v) ? v : 0);
        }
        case FieldType::Logical: {
            char c = raw.empty() ? ' ' : raw[0];
            return Value::of_logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        }
    }
    return Value();
}

void encode_field(const Field& f, std::string& record, const Value& v, const std::string& file) {
    if (static_cast<size_t>(f.offset + f.length) > record.size())
        throw Error(ErrorKind::Field, file, "record buffer too short for field " + f.name);
    auto mismatch = [&] {
        throw Error(ErrorKind::Field, file, "type mismatch for field " + f.name);
    };
    std::string bytes;
    switch (f.type) {
        case FieldType::Character:
            if (v.type != ValueType::Character) mismatch();
            bytes = fit_text(v.text, f.length);
            break;
        case FieldType::Date:
            if (v.type != ValueType::Date) mismatch();
            bytes = fit_text(v.date.dtos(), f.length);
            break;
        case FieldType::Numeric: {
            if (v.type != ValueType::Numeric) mismatch();
            if (!std::isfinite(v.number))
                throw Error(ErrorKind::Field, file, "field numeric overflow: " + f.name);
            bytes = format_number(v.number, f.length, f.decimals);
            // A leading star can only come from format_number's overflow fill, since printed
            // finite numbers never contain one.
            if (bytes[0] == '*')
                throw Error(ErrorKind::Field, file, "field numeric overflow: " + f.name);
            break;
        }
        case FieldType::Logical:
            if (v.type != ValueType::Logical) mismatch();
            bytes = fit_text(v.logical ? "T" : "F", f.length);
            break;
    }
    // Every throw comes before this point, so a failed encode leaves the record untouched.
    record.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.length), bytes);
}

ChangedSpan changed_span(std::string_view before, std::string_view after) {
    // Eight bytes at a time and then byte by byte: a record is some hundreds of bytes, of which
    // a replace of one field changes a few.
    constexpr size_t kWord = 8;
    const char* b = before.data();
    const char* a = after.data();
    size_t from = 0, to = after.size();
    while (to - from >= kWord && std::memcmp(b + from, a + from, kWord) == 0) from += kWord;
    while (from < to && b[from] == a[from]) ++from;
    while (to - from >= kWord && std::memcmp(b + to - kWord, a + to - kWord, kWord) == 0)
        to -= kWord;
    while (to > from && b[to - 1] == a[to - 1]) --to;
    return {from, to};
}

}  // namespace xbase
