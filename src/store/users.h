// The user records (EMAILUSR) and the rules of their values: finding a user by key name, what a
// key name may hold, and what a security level stands for.
//
// A key name is found in full: the index search is made for the whole key name, so "AB" never
// finds "ABC", and trailing blanks do not count. A user record is changed by its record number
// (the one a function found and showed, even where two records share a key name) under the
// lock discipline of store/locking.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/locking.h"
#include "xbase/workarea.h"
#include "xbase/workspace.h"

namespace store {

// Selects EMAILUSR in index order 1 and positions it on the user whose USERNAME equals
// `key_name` (trailing blanks ignored on both sides); false, the table at its end, when there
// is none visible or the key name is blank.
bool find_user(xbase::Workspace& ws, std::string_view key_name);
// The same, without a new search when EMAILUSR, in index order 1, is on that user's record
// already, just moved there by the caller (a pick list's seek or pick): the record as read by
// that move.
bool find_user_here(xbase::Workspace& ws, std::string_view key_name);

// Whether a key name may be stored: letters, digits and _ - . only, at least one character.
// Key names become parts of file names and of the network notice command. `key` is the key
// name without its trailing blanks.
bool key_name_allowed(std::string_view key);

// The level a SEC_LEVEL field grants: the number its digits make after blanks are trimmed
// (at most six digits); 0 for anything else, so text that is not a whole number grants none.
int level_of(std::string_view field);

// The SEC_LEVEL stored for a new user: the level as entered, or "1" when its value as xBase
// reads it (leading blanks, a sign, then digits; no number counts as 0) is below 1.
std::string new_user_level(std::string_view entered);

// Changes user record number `recno` as change_answered does; Gone, nothing moved, for a
// number the table does not hold.
Change change_user(xbase::WorkArea& users, std::uint32_t recno, const std::function<void()>& change,
                   const Wanted& wanted = {});

}  // namespace store
