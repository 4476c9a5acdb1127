// The program's table of procedures: every procedure the error log may name, with the
// function that runs it and what it does. The menus run their functions through it, and
// every procedure names itself for the log from its row (app/procedure.h).
#pragma once

#include <span>
#include <string_view>

#include "app/procedure.h"

namespace app {

std::span<const Procedure> procedures();

// The row of `run` or of `name`; a procedure missing from the table is a program error
// (std::logic_error).
const Procedure& procedure_of(void (*run)(App&));
const Procedure& procedure_named(std::string_view name);

}  // namespace app
