/*
 * Shows the time through the console's tick hook. The four-number CLOCK writes position and
 * attribute into ctx.ui.clock, and clock_tick reads them from there at each tick, so a call while
 * the clock is on moves it without a new hook.
 */
#include "screen/clock.h"

#include "screen/clock_text.h"

namespace screen {

namespace {

constexpr std::uint8_t kDoubleTopLeft = 0xC9;

}  // namespace

void clock_tick(ClockState& state, term::Screen& screen, const term::Clock& clock) {
    // Leaving before the flip keeps the colon's phase unchanged while drawing is held back.
    if (screen.at(0, 0).ch == kDoubleTopLeft) return;
    term::TimeOfDay now = clock.time_of_day();
    state.colon = !state.colon;
    ClockCells cells = clock_text(now.hour, now.minute, state.colon);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        screen.put(
            state.row, state.col + i,
            term::Cell{static_cast<std::uint8_t>(cells[static_cast<std::size_t>(i)]), state.attr});
    }
}

int CLOCK(ScreenContext& ctx) {
    return ctx.ui.clock.on ? 1 : 0;
}

int CLOCK(ScreenContext& ctx, double on, double row, double col, double attr) {
    // The negated form also refuses NaN, which fails every comparison. Fractions are dropped only
    // later, so row 24.5 gives -1.
    if (!(row >= 0 && row <= 24) || !(col >= 0 && col <= 79)) return -1;
    ClockState& state = ctx.ui.clock;
    state.row = static_cast<int>(row);
    state.col = static_cast<int>(col);
    state.attr = static_cast<std::uint8_t>(static_cast<int>(attr) & 0xFF);
    if (on != 0) {
        if (!state.on) {
            // The hook keeps a reference to the state, so ctx.ui must outlive it.
            ctx.con.set_tick([&state](term::Screen& screen, const term::Clock& clock) {
                clock_tick(state, screen, clock);
            });
        }
        state.on = true;
    } else {
        if (state.on) ctx.con.set_tick(nullptr);
        state.on = false;
    }
    return CLOCK(ctx);
}

int CLOCK(ScreenContext& ctx, std::span<const xbase::Value> args) {
    if (args.empty()) return CLOCK(ctx);
    if (args.size() != 4) return -1;
    for (const xbase::Value& v : args) {
        if (v.type != xbase::ValueType::Numeric) return -1;
    }
    return CLOCK(ctx, args[0].number, args[1].number, args[2].number, args[3].number);
}

void CLK_ON(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.CLOCK_COLO);
    if (CLOCK(ctx) == 0) CLOCK(ctx, 1, 3, 70, 63);
}

void CLK_OFF(ScreenContext& ctx) {
    // The ones have to pass the range check and they overwrite the stored position, which is why
    // CLK_ON passes a full position again.
    if (CLOCK(ctx) == 1) CLOCK(ctx, 0, 1, 1, 1);
}

}  // namespace screen
