// The pieces the four user-record functions share: the name and address rows of the user
// forms, the masked password field, the ATTN stamps, and the answer to a refused lock. The
// rules for a new user's key name and level are the store's (store/users.h).
//
// Form rows (labels at column 2, each entry field one blank after its label, at column 23):
//   row 7 "Full Name         : " LBNAME      row 10 "State             : " LBSTATE
//   row 8 "Address           : " LBSTREET    row 11 "Zip Code          : " LBZIP
//   row 9 "City              : " LBCITY
//
// Password invariant: the password is never on the screen. Its field is drawn in PASSWORD_C
// (foreground equals background) AND every cell of it shows a blank whatever it holds, so
// neither the terminal nor any capture of the screen model carries it. It is never put into
// a message, a log or an exception.
//
// ATTN stamps: "Added by ", "Deleted by ", "Recalled by " + the signed-on user's full name
// trimmed + " " + mm/dd/yy + " " + hh:mm:ss; an edit "Edited on  : " + date + " " + time.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"
#include "store/field_values.h"
#include "store/layout.h"
#include "store/locking.h"
#include "term/form.h"

namespace app::users {

inline constexpr const char* kAddedBy = "Added by ";
inline constexpr const char* kDeletedBy = "Deleted by ";
inline constexpr const char* kRecalledBy = "Recalled by ";
inline constexpr const char* kEditedOn = "Edited on  : ";
// The prompt after a user function's message (with a capital R, unlike the general one).
inline constexpr const char* kReturn = "Please enter Return to continue";

// The fields of one user form, blank-padded to the widths of their entry fields; each pass
// of a user function fills its own.
struct UserForm {
    std::string LBNAME = std::string(store::kNameWidth, ' ');
    std::string LBSTREET = std::string(store::kNameWidth, ' ');
    std::string LBCITY = std::string(20, ' ');
    std::string LBSTATE = std::string(2, ' ');
    std::string LBZIP = std::string(store::kZipWidth, ' ');
    std::string LPASSWORD = std::string(store::kPasswordWidth, ' ');
    std::string LSEC_LEVEL = std::string(3, ' ');
    std::string LWONLINE = " ";
    std::string LNEWMAIL = " ";
    std::string LTRAINING = " ";
    std::string LGROUP1 = std::string(store::kGroupWidth, ' ');
    std::string LGROUP2 = std::string(store::kGroupWidth, ' ');
    std::string LGROUP3 = std::string(store::kGroupWidth, ' ');
};

// "Added by " and the like, with the administrator's name, date and time.
std::string action_stamp(const App& app, std::string_view action);
// "Edited on  : " + date + " " + time.
std::string edit_stamp(const App& app);

// The name, address and password of the current user record into LBNAME .. LBZIP and
// LPASSWORD, and those buffers as the fields to write back (UNAME .. UZIP, PASSWORD).
void take_name_address(UserForm& user, const xbase::WorkArea& users);
store::FieldValues name_address_values(const UserForm& user);

// Writes the labels of rows 7-11 and adds their entry fields (picture none) to `form`.
void name_address_rows(App& app, term::Form& form, UserForm& user);
// Writes `label` at (row, 2) and adds the masked password field LPASSWORD (picture "@!").
void password_row(App& app, term::Form& form, int row, const char* label, UserForm& user);
// Writes `label` at (row, 2) and adds an entry field for `value` with picture "@!".
void upper_row(App& app, term::Form& form, int row, const char* label, std::string& value);

// The message for a change that was not made, in the error window: the user record is in use
// at another station (InUse), or was deleted or packed away there after it was shown (Gone).
// Returns whether one was said; AUTHOR_COL is current afterwards.
bool say_not_changed(App& app, store::Change outcome);
// The end of an editor's change: the message when it was not made, the Return prompt, and
// the screen as it was before the form (`before`).
void end_edit(App& app, store::Change outcome, const term::SavedRegion& before);

}  // namespace app::users
