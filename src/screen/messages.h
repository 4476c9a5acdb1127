// Message windows, the centred prompt line and the "Processing" box.
//
// Message window (ERR_MESSG): saves the box with its shadow and one cell around, paints the
// shadow, clears and double-frames the box in the current colour, writes the message on the
// box's second row, waits for a key at most BAILSPEED seconds (0: until a key; a key ends the
// wait and is consumed), then restores exactly what was under it. The current colour is left
// as the window set it. The standard window is rows 12-14, columns 5 to LEN(text)+8, text at
// row 13, column 7; a text longer than 71 moves it left so that it ends at column 79 at most.
//
// CENTER_MSG blanks columns 2-78 of row LROW, writes MSG from column 40 - LEN/2 and sets
// LCOLUMN = 40 + LEN/2 + 3, keeping the fraction (the answer field goes at its whole part).
//
// FP saves rows 10-14, columns 1-14 into FP1 and shows the blinking "Processing" box at rows
// 11-13, columns 2-13 with its shadow; EFP switches to NORMAL_COL and puts FP1 back.
#pragma once

#include <string>

#include "screen/context.h"

namespace screen {

inline constexpr const char* kBailOutText = " Bailing Out ... Sending you back .... ";

void ERR_MESSG(ScreenContext& ctx, int top, int left, int bottom, int right, int text_col,
               const std::string& message);
// ERR_MESSG with the standard geometry, in the current colour.
void message_window(ScreenContext& ctx, const std::string& message);
// The standard window painted and left standing, for a message that lasts while the program
// does something else (waits for the file server); returns what was under it, to put back.
term::SavedRegion open_message_window(ScreenContext& ctx, const std::string& message);
void SAY_MSG(ScreenContext& ctx);     // AUTHOR_COL, MSG in the standard window
void SAY_MSG_BL(ScreenContext& ctx);  // PROCESSING (blinking), MSG in the standard window
void BAIL_OUT(ScreenContext& ctx);    // AUTHOR_COL, the bail-out text in the standard window

int CENTER_MSG(ScreenContext& ctx);  // centres ui.MSG on ui.LROW; returns LROW
// The whole column of LCOLUMN, where the answer field after a centred prompt goes.
int answer_column(const ScreenContext& ctx);

void FP(ScreenContext& ctx);
void EFP(ScreenContext& ctx);

}  // namespace screen
