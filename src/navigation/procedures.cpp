/*
 * Holds one constant table that ties a procedure's name, entry function and short description
 * together, and looks rows up in it. The menus and the sign-on find their row by function address,
 * while the level menus build a name from their number and search by that. Both lookups scan from
 * the top and hand out references into the table itself, so callers may keep them. A failed lookup
 * throws instead of returning an empty row.
 */
#include "navigation/procedures.h"

#include <array>
#include <stdexcept>
#include <string>

#include "app/functions.h"
#include "navigation/log_user_off.h"
#include "navigation/menus.h"
#include "navigation/sign_in_switch.h"
#include "navigation/signon.h"
#include "navigation/tavemail.h"
#include "navigation/who_is_online.h"

namespace app {

namespace {

// The array's size follows from the rows, so adding a procedure takes one line here. A function
// put into a menu prompt needs a row too, since the lookup comes before the call. The EMENUX names
// must keep their spelling: level 3 is looked up as "EMENUX3".
const std::array kProcedures = std::to_array<Procedure>({
    // the start
    {"TAVEMAIL", nullptr, "settings, opening screen, the program's run and exit status"},
    {"START_EMAI", START_EMAI, "open the shared tables, sign on, run the main menu"},
    {"SIGNON", SIGNON, "sign on with a key name and a password"},
    // the menus
    {"EMENUX1", EMENUX1, "level 1 menu"},
    {"EMENUX2", EMENUX2, "level 2 menu"},
    {"EMENUX3", EMENUX3, "level 3 menu"},
    {"EMENUX4", EMENUX4, "level 4 menu"},
    {"EMENUX5", EMENUX5, "level 5 menu"},
    {"EMENUX6", EMENUX6, "level 6 menu"},
    {"EMENUX7", EMENUX7, "super-user menu"},
    // main menu
    {"EREADX", EREADX, "read new mail"},
    {"ESENDX", ESENDX, "send mail"},
    {"EEDITX", EEDITX, "edit unread sent mail"},
    {"EDELETEX", EDELETEX, "delete or recall mail"},
    // level 1
    {"EREREADX", EREREADX, "re-read mail"},
    {"EQUICKX", EQUICKX, "quick note to one user online"},
    {"EACCOUNTX", EACCOUNTX, "edit one's own account"},
    {"EUSINGX", EUSINGX, "who is online"},
    // level 2
    {"EPMAILX", EPMAILX, "print mail"},
    {"ESENDFX", ESENDFX, "future mail"},
    {"EFOWARDX", EFOWARDX, "forward own mail"},
    {"ESENDAX", ESENDAX, "send to all"},
    // level 3
    {"EQUICKGX", EQUICKGX, "quick mail to a group"},
    {"ESENDGX", ESENDGX, "send to a group"},
    {"EFOWARDAX", EFOWARDAX, "forward to all users"},
    {"EQUICKAX", EQUICKAX, "quick mail to all users"},
    // level 4
    {"EADDUSRX", EADDUSRX, "add a user"},
    {"EDELUSRX", EDELUSRX, "delete or recall a user"},
    {"ESETTINGX", ESETTINGX, "edit a user's settings"},
    {"ESENDRX", ESENDRX, "reminder mail"},
    // level 5
    {"EINDEXX", EINDEXX, "re-index"},
    {"ENOVELLLX", ENOVELLLX, "network user list"},
    {"EDATEDX", EDATEDX, "delete mail by date"},
    {"ERECORDX", ERECORDX, "record counts"},
    // level 6
    {"ELISTX", ELISTX, "list users"},
    {"EREADALLX", EREADALLX, "read any mail"},
    {"EARCHIVEX", EARCHIVEX, "archive mail by date"},
    {"EFOWARDNX", EFOWARDNX, "forward any mail"},
    // super user
    {"EPACKX", EPACKX, "pack the tables"},
    {"EOKX", EOKX, "sign-in switch"},
    {"ELOGOFFX", ELOGOFFX, "log a user off"},
    {"ESETDBFX", ESETDBFX, "setup record editor"},
    {"EDEFDBFX", EDEFDBFX, "text line editor"},
});

}  // namespace

std::span<const Procedure> procedures() {
    return kProcedures;
}

// A null pointer does not throw: it matches the TAVEMAIL row, the one row without a function.
const Procedure& procedure_of(void (*run)(App&)) {
    // Bound by reference because the row's own address is returned; a copy would dangle.
    for (const Procedure& p : kProcedures)
        if (p.run == run) return p;
    throw std::logic_error("procedure not in the table");
}

// The match is exact, including case.
const Procedure& procedure_named(std::string_view name) {
    for (const Procedure& p : kProcedures)
        if (name == p.name) return p;
    throw std::logic_error("procedure not in the table: " + std::string(name));
}

}  // namespace app
