// The menu functions, one module each, called from the menus with the App of the copy.
// Each draws its screen in the work area, does its work, restores the screen and returns to
// the menu that called it. What each does, and the name the error log gives it, is its row
// in the table of procedures (navigation/procedures.h).
#pragma once

#include "app/app.h"

namespace app {

// main menu
void EREADX(App& app);
void ESENDX(App& app);
void EEDITX(App& app);
void EDELETEX(App& app);
// level 1
void EREREADX(App& app);
void EQUICKX(App& app);
void EACCOUNTX(App& app);
// level 2
void EPMAILX(App& app);
void ESENDFX(App& app);
void EFOWARDX(App& app);
void ESENDAX(App& app);
// level 3
void EQUICKGX(App& app);
void ESENDGX(App& app);
void EFOWARDAX(App& app);
void EQUICKAX(App& app);
// level 4
void EADDUSRX(App& app);
void EDELUSRX(App& app);
void ESETTINGX(App& app);
void ESENDRX(App& app);
// level 5
void EINDEXX(App& app);
void ENOVELLLX(App& app);
void EDATEDX(App& app);
void ERECORDX(App& app);
// level 6
void ELISTX(App& app);
void EREADALLX(App& app);
void EARCHIVEX(App& app);
void EFOWARDNX(App& app);
// super user
void EPACKX(App& app);
void ESETDBFX(App& app);
void EDEFDBFX(App& app);

}  // namespace app
