// Calendar dates as xBase stores them: a date field holds "YYYYMMDD" or eight blanks.
// A Date is a proleptic Gregorian day; the blank date is a distinct value that sorts first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xbase {

class Date {
  public:
    Date() = default;                    // the blank date
    Date(int year, int month, int day);  // throws std::invalid_argument when no such day

    static Date from_days(std::int64_t days);  // days since 1970-01-01
    // "YYYYMMDD" -> date; eight blanks (or empty) -> blank; anything else -> nullopt.
    static std::optional<Date> from_dtos(std::string_view text);

    bool blank() const { return !valid_; }
    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    int weekday() const;        // 0 = Sunday .. 6 = Saturday; blank dates give -1
    std::int64_t days() const;  // days since 1970-01-01; blank dates give 0

    std::string dtos() const;  // "YYYYMMDD", or eight blanks for the blank date
    std::string mdy() const;   // "mm/dd/yy", or "  /  /  " for the blank date

    Date plus_days(std::int64_t n) const;  // blank stays blank

    static int days_in_month(int year, int month);

    friend bool operator==(const Date& a, const Date& b) { return a.dtos() == b.dtos(); }
    friend auto operator<=>(const Date& a, const Date& b) { return a.dtos() <=> b.dtos(); }

  private:
    bool valid_ = false;
    int year_ = 0, month_ = 0, day_ = 0;
};

}  // namespace xbase
