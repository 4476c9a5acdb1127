/*
 * Supplies the date, the time of day and a running millisecond count, either from the system or
 * from values held in memory. The virtual clock derives date and time of day from one count,
 * civil_ms_, which the advancing calls move by the same amount as now_. Each call takes the mutex
 * by itself, so a date and a time read in two calls may lie on either side of an advance.
 */
#include "term/clock.h"

#include <ctime>

namespace term {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division in C++ cuts towards zero, so a negative inexact quotient is lowered by one: -1 ms
    // falls on day -1, not day 0.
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
    return base::local_today();
}

TimeOfDay RealClock::time_of_day() const {
    std::tm tm = local_now();
    // tm_sec can be 60 in a leap second; it is held at 59.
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
    return base::civil_from_days(floor_div(civil_ms_, kMsPerDay));
}

TimeOfDay VirtualClock::time_of_day() const {
    std::lock_guard lock(mutex_);
    // Subtracting the floored day keeps the rest between 0 and 86399999, even before 1970: -1
    // gives 23:59:59.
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
    // Compared under the lock, so no other thread can move now_ between the test and the step.
    if (when <= now_) return;
    civil_ms_ += (when - now_).count();
    now_ = when;
}

void VirtualClock::set(CivilDate date, TimeOfDay time) {
    std::lock_guard lock(mutex_);
    civil_ms_ = base::days_from_civil(date.year, date.month, date.day) * kMsPerDay +
                ((time.hour * 60 + time.minute) * 60 + time.second) * std::int64_t{1000};
}

}  // namespace term
