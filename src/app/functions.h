// The menu functions, one module each, called from the menus with the App of the copy.
// Each draws its screen in the work area, does its work, restores the screen and returns to
// the menu that called it.
#pragma once

#include "app/app.h"

namespace app {

// main menu
void EREADX(App& app);    // read new mail
void ESENDX(App& app);    // send mail
void EEDITX(App& app);    // edit unread sent mail
void EDELETEX(App& app);  // delete or recall mail
// level 1
void EREREADX(App& app);   // re-read mail
void EQUICKX(App& app);    // quick note to one user online
void EACCOUNTX(App& app);  // edit one's own account
// level 2
void EPMAILX(App& app);   // print mail
void ESENDFX(App& app);   // future mail
void EFOWARDX(App& app);  // forward own mail
void ESENDAX(App& app);   // send to all
// level 3
void EQUICKGX(App& app);   // quick mail to a group
void ESENDGX(App& app);    // send to a group
void EFOWARDAX(App& app);  // forward to all users
void EQUICKAX(App& app);   // quick mail to all users
// level 4
void EADDUSRX(App& app);   // add a user
void EDELUSRX(App& app);   // delete or recall a user
void ESETTINGX(App& app);  // edit a user's settings
void ESENDRX(App& app);    // reminder mail
// level 5
void EINDEXX(App& app);    // re-index
void ENOVELLLX(App& app);  // network user list
void EDATEDX(App& app);    // delete mail by date
void ERECORDX(App& app);   // record counts
// level 6
void ELISTX(App& app);     // list users
void EREADALLX(App& app);  // read any mail
void EARCHIVEX(App& app);  // archive mail by date
void EFOWARDNX(App& app);  // forward any mail
// super user
void EPACKX(App& app);    // pack the tables
void ESETDBFX(App& app);  // setup record editor
void EDEFDBFX(App& app);  // text line editor

}  // namespace app
