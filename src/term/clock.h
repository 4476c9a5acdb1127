// Time as the terminal layer sees it: today's date, the time of day, and a monotonic "now" in
// milliseconds that timed waits and the one-second tick are measured against. RealClock reads
// the system; VirtualClock moves only when told, so tests that wait "10 seconds" take no time.
// VirtualClock is safe to read and advance from different threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "base/civil.h"

namespace term {

// A calendar day (base/civil.h, the day arithmetic the table engine's dates use too).
using CivilDate = base::CivilDate;

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

class Clock {
  public:
    using Ms = std::chrono::milliseconds;
    virtual ~Clock() = default;
    virtual CivilDate today() const = 0;
    virtual TimeOfDay time_of_day() const = 0;
    virtual Ms now() const = 0;  // monotonic
};

// The system's local date and time and its steady clock.
class RealClock : public Clock {
  public:
    CivilDate today() const override;
    TimeOfDay time_of_day() const override;
    Ms now() const override;
};

// Starts at the given local date and time; now() starts at 0. Advancing moves the time of day
// and the date with it (across midnight, month and year ends).
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(CivilDate date = {2026, 1, 15}, TimeOfDay time = {9, 0, 0});

    CivilDate today() const override;
    TimeOfDay time_of_day() const override;
    Ms now() const override;

    void advance(Ms by);
    void advance_to(Ms when);                  // no-op when when <= now()
    void set(CivilDate date, TimeOfDay time);  // jumps the civil time; now() is unchanged

  private:
    mutable std::mutex mutex_;
    std::int64_t civil_ms_;  // local civil time in ms since 1970-01-01 00:00
    Ms now_{0};
};

}  // namespace term
