// The start of a pass of the functions that work on one user named by key name (add, delete,
// edit a user; log a user off):
//   read_user_key  EMAILUSR selected in index order 1, the work area cleared, the Esc hint
//                  box, the prompt at row 5, column 2 and ten blanks read ("@!") at row 5,
//                  Esc lifted around the read. nullopt after Esc, the bail-out window shown.
//   pick_user      the user pick list seeded with the typed key; after Esc in it the
//                  bail-out window has been shown.
#pragma once

#include <optional>
#include <string>

#include "app/app.h"
#include "app/pick_lists.h"

namespace app {

struct KeyPrompt {
    const char* text;
    int column;  // of the field on row 5
};

std::optional<std::string> read_user_key(App& app, const KeyPrompt& prompt);
Pick pick_user(App& app, int list, const std::string& typed);

}  // namespace app
