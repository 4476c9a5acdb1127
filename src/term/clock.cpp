#include "term/clock.h"

#include <ctime>

namespace term {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::tm local_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

CivilDate RealClock::today() const {
    std::tm tm = local_now();
    return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

TimeOfDay RealClock::time_of_day() const {
    std::tm tm = local_now();
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec};
}

Clock::Ms RealClock::now() const {
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch());
}

VirtualClock::VirtualClock(CivilDate date, TimeOfDay time) : civil_ms_(0) {
    set(date, time);
}

CivilDate VirtualClock::today() const {
    std::lock_guard lock(mutex_);
    return civil_from_days(floor_div(civil_ms_, kMsPerDay));
}

TimeOfDay VirtualClock::time_of_day() const {
    std::lock_guard lock(mutex_);
    std::int64_t ms = civil_ms_ - floor_div(civil_ms_, kMsPerDay) * kMsPerDay;
    std::int64_t s = ms / 1000;
    return TimeOfDay{static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                     static_cast<int>(s % 60)};
}

Clock::Ms VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualClock::advance(Ms by) {
    if (by.count() <= 0) return;
    std::lock_guard lock(mutex_);
    now_ += by;
    civil_ms_ += by.count();
}

void VirtualClock::advance_to(Ms when) {
    std::lock_guard lock(mutex_);
    if (when <= now_) return;
    civil_ms_ += (when - now_).count();
    now_ = when;
}

void VirtualClock::set(CivilDate date, TimeOfDay time) {
    std::lock_guard lock(mutex_);
    civil_ms_ = days_from_civil(date.year, date.month, date.day) * kMsPerDay +
                ((time.hour * 60 + time.minute) * 60 + time.second) * std::int64_t{1000};
}

}  // namespace term
