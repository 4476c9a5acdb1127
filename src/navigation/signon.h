// Sign-on, sign-off and the forced log-off check.
//
// SIGNON: up to three key names, one password. The key name is read upper-cased and must
// equal a USERNAME exactly (trailing blanks ignored; store::find_user), so "AB" never signs on
// as "ABC". The password is read
// in PASSWORD_C into a masked field, so it shows neither in the terminal nor in any capture
// of the screen. On success TFLAG is GoAhead, LUNAME is the user's full name, and the user
// record gets NEWMAIL "N" and WONLINE "Y" under a bounded lock, the copy holding the key name's
// presence from before (xbase/run_lock.h); a refused lock writes nothing and holds nothing, and
// the user is told and asked again. On failure TFLAG stays NoWay.
//
// SIGNOFF: WONLINE "N" for the signed-on key name, under a bounded lock, silently; then the
// presence is let go.
//
// CHECK_LOGO: at every menu pass. Ends the program (ProgramEnd) with " YOU HAVE BEEN LOGGED
// OFF BY THE SYSOP ! " when the user's WONLINE is "N"; shows " error in check logoff routine "
// when the user's record is gone. Leaves EMAILUSR positioned on the user's record and puts
// back the current work area, its order and the colour.
#pragma once

#include "app/app.h"

namespace app {

void SIGNON(App& app);
void SIGNOFF(App& app);
void CHECK_LOGO(App& app);

}  // namespace app
