// The targets a run is judged by, and the block that names every one it misses.
//
//   against SQLite OFF: every operation's time (and the many-copies time per unit) at most
//     kSqliteRatio of SQLite's;
//   memory: the engine's peak resident memory under kPeakRssMb at kLargeSize messages, and
//     growing by less than kRssGrowthMb from kSmallSize to kLargeSize (with --scaling or
//     several sizes);
//   full scan: at most kScanRatio times one read of EMAIL.DBF from the page cache;
//   pack steady: the engine's pack times within kPackSpread of each other (max / min);
//   durable, against SQLite with synchronous=FULL: the single durable sends at most
//     kDurableSendRatio of its time, the processes sending at once at least
//     kDurableCopiesRatio of its rate;
//   against the engine before (--baseline): each operation at most before_target() of its
//     time (the durable steps too, when the engine before has them).
// A target set for another size is printed with its figure and not judged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "figures.h"
#include "options.h"

namespace bench {

inline constexpr double kSqliteRatio = 0.8;
inline constexpr double kPeakRssMb = 16;
inline constexpr double kRssGrowthMb = 2;
inline constexpr std::uint32_t kSmallSize = 100'000;
inline constexpr std::uint32_t kLargeSize = 1'000'000;
inline constexpr double kScanRatio = 1.5;
inline constexpr double kPackSpread = 1.2;
inline constexpr double kDurableSendRatio = 0.8;
inline constexpr double kDurableCopiesRatio = 1.25;

// The most the engine now may take of the engine before's time for the figure `key` at
// `messages` messages, and how the table writes it. The index rebuild's 0.5 is set for
// kLargeSize messages; below that it only must not be slower. 4b is not judged.
struct BeforeTarget {
    double most = 1.0;
    bool judged = true;
    std::string text;  // "at most 0.6", "at most 1.0; 0.5 at 1000000", "-"
};
BeforeTarget before_target(const std::string& key, std::uint32_t messages);

// max / min of the pack times (0 for fewer than two).
double pack_spread(const std::vector<double>& packs);

// Prints the targets block of all runs; returns the number of targets missed.
int print_targets(const std::vector<Run>& runs, const Args& a);

}  // namespace bench
