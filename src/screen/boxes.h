// The small drawing helpers every screen uses. Coordinates are (row, column), rows 0-24 and
// columns 0-79; a computed coordinate with a fraction is used with the fraction dropped.
//
//   SHADOW      the box area blanked in WHITE_WHIT, a black band (BLACK_BLAC) one row under it
//               and one column right of it; the caller's colour is kept
//   CLEAR_IT    clear in the current colour and frame: single line for flag 0, else double
//   CLEAR_PART  NORMAL_COL, then clear the work area, rows 4-17, columns 0-79
//   REVERSE     REVERSE_CO becomes the current colour, in reverse video until the next colour
//               change (the monochrome REVERSE_CO alone would look like every box and prompt
//               around the status and title lines it draws);  UNREVERSE  UNREVERSE_ becomes it
#pragma once

#include "screen/context.h"

namespace screen {

void SHADOW(ScreenContext& ctx, int top, int left, int bottom, int right);
void CLEAR_IT(ScreenContext& ctx, int top, int left, int bottom, int right, int frame_flag);
void CLEAR_PART(ScreenContext& ctx);
void REVERSE(ScreenContext& ctx);
void UNREVERSE(ScreenContext& ctx);

}  // namespace screen
