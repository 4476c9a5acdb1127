// The function keys. ASSIGN_FUN binds F1 (key help window), F2..F9 (nothing) and F10 (quit
// question, "N" preset); ZERO_FUNKE removes the ten bindings; each key procedure runs with the
// keys unbound and binds them again when it returns without ending the program.
// Before the first ASSIGN_FUN, F1 runs HELP: the quit question with "Y" preset, which erases
// the work-table files only when TMPX has been set.
#pragma once

#include "app/app.h"

namespace app {

void ASSIGN_FUN(App& app);
void ZERO_FUNKE(App& app);
void F_KEY_1(App& app);
void F_KEY_2(App& app);
void F_KEY_3(App& app);
void F_KEY_4(App& app);
void F_KEY_5(App& app);
void F_KEY_6(App& app);
void F_KEY_7(App& app);
void F_KEY_8(App& app);
void F_KEY_9(App& app);
void F_KEY_10(App& app);
void HELP(App& app);

// Binds F1 to HELP (start-up, until the first ASSIGN_FUN).
void bind_help(App& app);

}  // namespace app
