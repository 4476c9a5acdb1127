// The menus: the main menu loop (the rest of START_EMAI), the six level menus EMENUX1 ..
// EMENUX6 and the super-user menu EMENUX7, each a light-bar menu of six prompts in a shadowed
// box on rows 6-15, four columns further right per level, messages on row 23.
//
// A level menu is entered only when SEC_LEVEL passes its number; the super-user menu sets the
// sign-in switch back from "NO" to "OK" when it is left. Every pass checks for a forced
// log-off, redraws, shows a pending quick note and reads the choice with Esc lifted.
#pragma once

#include "app/app.h"

namespace app {

// Runs the main menu until the program ends (by ProgramEnd).
[[noreturn]] void main_menu_loop(App& app);

void EMENUX1(App& app);
void EMENUX2(App& app);
void EMENUX3(App& app);
void EMENUX4(App& app);
void EMENUX5(App& app);
void EMENUX6(App& app);
void EMENUX7(App& app);

// The level menu of number 1..7 (7 = super user).
void EMENUX(App& app, int level);

}  // namespace app
