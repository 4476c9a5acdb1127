// The runs at one size: every side in turn, round after round, each run a fresh process on a
// fresh directory (side_process.h); the best figures of each side count.
//
// A round runs the full one-process run of every side (the engine, the engine before when
// there is a baseline, SQLite with synchronous=OFF, SQLite with synchronous=NORMAL), then the
// many-copies steps of every side in the same order, then the durable steps (the single sends
// and the processes sending at once, each in a process of its own) of the engine, the engine
// before and SQLite with synchronous=FULL; the two engines swap places every other round. A
// side whose program refuses the many-copies or the durable steps (an older build) runs
// without them from then on. After the rounds, the engines' packs alone run again until there are
// as many pack times as pack runs asked for.
#pragma once

#include <cstdint>

#include "figures.h"
#include "options.h"

namespace bench {

Run run_size(const Args& a, std::uint32_t messages, int users);

}  // namespace bench
