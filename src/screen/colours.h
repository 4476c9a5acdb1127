// The colour scheme: 21 named colour strings chosen once at start-up, one set for a colour
// display and one for a monochrome display. The strings use the xBase colour notation
// ("fg/bg[,fg/bg]"); the terminal layer turns them into attributes. After SET_COLOR has run
// the values never change for the rest of the run.
#pragma once

#include <string>

#include "term/console.h"

namespace screen {

struct Colours {
    std::string RED_BLUE;    // calendar date picker
    std::string MENUCOLOR;   // light-bar menus and their boxes
    std::string PASSWORD_C;  // password entry: foreground equals background
    std::string REVERSE_CO;  // REVERSE: status and title lines
    std::string UNREVERSE_;  // UNREVERSE
    std::string PROCESSING;  // blinking texts
    std::string NORMAL_COL;  // the work area's normal colour
    std::string AUTHOR_COL;  // entry screens, prompts, hint box, message windows
    std::string ERROR_COLO;  // refusal and failure windows, run-time error box
    std::string BOX_COLOR;   // frames of the main and sign-on screens
    std::string BOX_COLOR1;  // rule under the opening screen's title lines
    std::string SIGN_IN_CO;  // sign-on box
    std::string IS_MAIL_1_;  // browse pick lists and the screens around the date picker
    std::string CLOCK_COLO;  // the on-screen clock
    std::string WHITE_WHIT;  // SHADOW: the box area
    std::string BLACK_BLAC;  // SHADOW: the shadow
    std::string DATE_COLOR;  // today's date on the main and opening screens
    std::string SAVE_SCR_C;  // set by each menu action right after saving the work area
    std::string LETTER_COL;  // the opening screen's moving envelope
    std::string WHITE_GREE;  // training help screen
    std::string WHITE_MAGE;  // title and bottom lines of the main screen, message counter
};

// Fills all 21 variables with the colour set or the monochrome set.
void SET_COLOR(Colours& colours, bool colour_display);
// Chooses the set from what the console's display reports.
void SET_COLOR(Colours& colours, const term::Console& con);

}  // namespace screen
