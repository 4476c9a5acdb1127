// The opening screen: text lines 1-3 of EDEFAULT centred on rows 0-2, a rule on row 3, text
// lines 4-10 centred on rows 6, 8, 9, 10, 12, 20 and 21, the moving envelope (LETTER), then
// " Enter Return to start TAV E-MAIL " on row 23 and a wait of at most 10 seconds for a key.
//
// LETTER draws the envelope (rows 14-18, 20 columns wide) 60 times, one column further right
// each time; after the 30th step it pauses for the setup pause time or until a key.
#pragma once

#include "app/app.h"

namespace app {

void SIGNON_SCR(App& app);
void LETTER(App& app);

}  // namespace app
