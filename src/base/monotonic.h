// The monotonic clock in nanoseconds: for spans within one process (how long a lock request has
// waited, how recently a file was looked at), never for a time of day.
#pragma once

#include <time.h>

#include <cstdint>

namespace base {

inline std::int64_t monotonic_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace base
