// The on-screen clock: nine cells of twelve-hour time with a blinking colon, drawn by the
// console's one-second tick straight into the screen model, in a fixed attribute, without
// moving the cursor or touching the current colour. While the top-left corner of a double
// frame (code 201) sits at row 0, column 0 the clock is not redrawn.
//
//   CLOCK()                    1 when on, 0 when off; changes nothing
//   CLOCK(on, row, col, attr)  validates row 0-24 and col 0-79 (else -1, nothing changes),
//                              stores position and attribute, installs (on != 0) or removes
//                              (on == 0) the tick hook; returns the new state
//   CLOCK(args)                the general form: anything but none or four numeric
//                              arguments gives -1
//   CLK_ON     colour CLOCK_COLO; when off, CLOCK(1, 3, 70, 63)
//   CLK_OFF    when on, CLOCK(0, 1, 1, 1)
#pragma once

#include <span>

#include "screen/context.h"
#include "xbase/value.h"

namespace screen {

int CLOCK(ScreenContext& ctx);
int CLOCK(ScreenContext& ctx, double on, double row, double col, double attr);
int CLOCK(ScreenContext& ctx, std::span<const xbase::Value> args);

void CLK_ON(ScreenContext& ctx);
void CLK_OFF(ScreenContext& ctx);

// One refresh: what the tick hook does once a second.
void clock_tick(ClockState& state, term::Screen& screen, const term::Clock& clock);

}  // namespace screen
