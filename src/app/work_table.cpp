#include "app/work_table.h"

#include <cctype>

namespace app {

namespace {

// Base names of the files of the shared directory that a work table must never take.
constexpr std::string_view kReserved[] = {
    "EMAIL",    "EMAILUSR", "EMAILNUM", "EARCHIVE", "ESETUP",
    "EDEFAULT", "EUSR1",    "SND",      "UL",       "ERROR",
};

bool kept_as_is(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string work_table_name(std::string_view key_name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (char c : key_name) {
        if (kept_as_is(c)) {
            name += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += '~';
            name += kHex[byte >> 4];
            name += kHex[byte & 15];
        }
    }
    if (name.size() < 8) name.append(8 - name.size(), '!');
    // The files are name.dbf and name.ntx, so only the whole name can clash. The derived
    // name has at least eleven characters, more than any key name, so it is no user's own.
    for (std::string_view reserved : kReserved) {
        if (same_letters(name, reserved)) return "T!" + name + "!";
    }
    return name;
}

}  // namespace app
