/*
 * Converts calendar dates between year, month and day, a day count and fixed-width text. A
 * non-blank date is built by the checking constructor, so the other methods rely on its parts and
 * test only for blank. Day arithmetic goes through the day count and back.
 */
#include "xbase/date.h"

#include <cstdio>
#include <stdexcept>

#include "base/civil.h"

namespace xbase {

namespace {

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

int Date::days_in_month(int year, int month) {
    static const int table[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month 0 or 13 gives 0 and never indexes the table.
    if (month < 1 || month > 12) return 0;
    return month == 2 && leap(year) ? 29 : table[month - 1];
}

Date::Date(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month)) {
        throw std::invalid_argument("no such date");
    }
    valid_ = true;
    year_ = year;
    month_ = month;
    day_ = day;
}

// Throws when the count lands outside years 1 to 9999; plus_days passes that on.
Date Date::from_days(std::int64_t days) {
    const base::CivilDate c = base::civil_from_days(days);
    return Date(c.year, c.month, c.day);
}

std::optional<Date> Date::from_dtos(std::string_view text) {
    if (text.empty() || text.find_first_not_of(' ') == std::string_view::npos) return Date();
    if (text.size() != 8) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    auto num = [&](size_t pos, size_t len) {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    int y = num(0, 4), m = num(4, 2), d = num(6, 2);
    // Tested here so that digits naming no day, such as 20230229, give nullopt instead of the
    // constructor's exception.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return std::nullopt;
    return Date(y, m, d);
}

int Date::weekday() const {
    if (!valid_) return -1;
    std::int64_t z = days();
    // Day 0 is a Thursday: (0 + 4) % 7 = 4. C++ remainders keep the sign, so days before -4 are
    // shifted: -5 gives 0 + 6, Saturday.
    return static_cast<int>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);
}

std::int64_t Date::days() const {
    if (!valid_) return 0;
    return base::days_from_civil(year_, month_, day_);
}

std::string Date::dtos() const {
    if (!valid_) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year_, month_, day_);
    return buf;
}

std::string Date::mdy() const {
    if (!valid_) return "  /  /  ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", month_, day_, year_ % 100);
    return buf;
}

Date Date::plus_days(std::int64_t n) const {
    if (!valid_) return *this;
    return from_days(days() + n);
}

}  // namespace xbase
