// The calendar date picker and its key legend.
//
// PCAL(P, T, L) draws P's month in a single-framed box at rows T..T+9, columns L..L+21: the
// title "[Month yyyy]" on the top line, the weekday heading on row T+1, a separator on row
// T+2, and the days as prompts of a light-bar menu in up to six week rows, P's day highlighted
// first. While it runs PgUp, PgDn, Ctrl-PgUp and Ctrl-PgDn are bound to the paging procedures,
// which move ui.TDATE to the next month, the previous month, the month 365 days on or the
// month 365 days back (see calendar_math.h) and end the picker; Esc is lifted around the menu.
// The result is the highlighted day of the month shown, or the blank date after Esc; the
// console's last key tells how it ended (Return: a date was chosen). Callers repeat
//   result = PCAL(ctx, ctx.ui.TDATE, 5, 15)
// until the last key is Return.
//
// CAL_TXT draws the legend at rows 6-13, columns 38-68 and leaves RED_BLUE current.
#pragma once

#include "screen/context.h"
#include "xbase/date.h"

namespace screen {

xbase::Date PCAL(ScreenContext& ctx, xbase::Date p, int top, int left);
void CAL_TXT(ScreenContext& ctx);

}  // namespace screen
