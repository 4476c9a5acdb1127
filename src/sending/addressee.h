// Choosing the addressee of a one-addressee function: the key name is typed (10 characters,
// forced upper case) after the function's prompt on row 5; a key name that
// exists exactly skips the user pick list, any other (also a blank one) opens it on the
// nearest following key name. Esc at the prompt or in the pick list bails out; nothing is
// written either way.
#pragma once

#include <string_view>

#include "app/app.h"
#include "app/compose.h"

namespace app {

// Prompt at row 5, column 2; the field at (5, field_col). pick_list is the IS_MAIL member
// (1 for mail, 10 for quick notes). Returns true with the addressee's EMAILUSR record
// current; false after bailing out. A key name that cannot be found after the pick list (the
// user was removed meanwhile) bails out as well.
bool choose_addressee(App& app, ComposeScreen& screen, std::string_view prompt, int field_col,
                      int pick_list);

// A message to one user (send mail, future and reminder mail): the addressee from the user
// pick list (choose_addressee), the card and its READ, the body box and its READ. Returns
// false after Esc at any of them, the screen bailed out.
bool compose_to_one(App& app, ComposeScreen& screen, std::string_view prompt, int field_col);

}  // namespace app
