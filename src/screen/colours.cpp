/*
 * Fills the colour strings for a colour or a monochrome display; the second overload lets the
 * console decide which. Both branches set the same fields, so a repeated call leaves nothing over
 * from the other set, and a new field needs a value in both.
 */
#include "screen/colours.h"

namespace screen {

void SET_COLOR(Colours& c, bool colour_display) {
    if (colour_display) {
        c.RED_BLUE = "r+/b";
        // Each pair is foreground/background, with "+" for bright and "*" for blinking. The pair
        // after the comma is the enhanced colour, as used for a highlighted item.
        c.MENUCOLOR = "W+/B,W+/R";
        // Foreground equals background, so text written in it stays invisible.
        c.PASSWORD_C = "W/W,W/W";
        c.REVERSE_CO = "w+/r";
        c.UNREVERSE_ = "N/N";
        c.PROCESSING = "W+*/B";
        c.NORMAL_COL = "N/BG";
        c.AUTHOR_COL = "W+/B,w+/b";
        c.ERROR_COLO = "W+/R";
        c.BOX_COLOR = "N/BG";
        c.BOX_COLOR1 = "r/bg";
        c.SIGN_IN_CO = "W+/B,W+/B";
        c.IS_MAIL_1_ = "W+/N,R+/N";
        c.CLOCK_COLO = "W+/BG";
        c.WHITE_WHIT = "W/W";
        c.BLACK_BLAC = "N+/N+";
        c.DATE_COLOR = "W+/BG";
        c.SAVE_SCR_C = "W+/BG,W+/B";
        c.LETTER_COL = "N/W+";
        c.WHITE_GREE = "w+/rg+";
        c.WHITE_MAGE = "W+/G";
    } else {
        c.RED_BLUE = "n/w";
        c.MENUCOLOR = "n/w,n/r";
        c.PASSWORD_C = "n/n,n/n";
        c.REVERSE_CO = "n/w";
        c.UNREVERSE_ = "n/n";
        c.PROCESSING = "n/w*";
        c.NORMAL_COL = "n/n";
        c.AUTHOR_COL = "n/w,n/w";
        c.ERROR_COLO = "n/w";
        c.BOX_COLOR = "w/n";
        c.BOX_COLOR1 = "w/n";
        c.SIGN_IN_CO = "n/w,n/w";
        c.IS_MAIL_1_ = "n/w,w/n";
        c.CLOCK_COLO = "w/n";
        c.WHITE_WHIT = "w/w";
        c.BLACK_BLAC = "n+/n+";
        c.DATE_COLOR = "w/n";
        c.SAVE_SCR_C = "n/w,n/w";
        c.LETTER_COL = "n/w+";
        c.WHITE_GREE = "n/w";
        c.WHITE_MAGE = "N/W";
    }
}

void SET_COLOR(Colours& c, const term::Console& con) {
    SET_COLOR(c, con.colour_display());
}

}  // namespace screen
