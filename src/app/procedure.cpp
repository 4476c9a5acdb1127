/*
 * Swaps the procedure name in the App for one scope, telling a return from an unwinding by
 * exception counts.
 */
#include "app/procedure.h"

#include <exception>

namespace app {

RunningProcedure::RunningProcedure(App& app, const Procedure& procedure)
    : app_(app), before_(app.procedure), exceptions_at_entry_(std::uncaught_exceptions()) {
    app_.procedure = procedure.name;
}

RunningProcedure::~RunningProcedure() {
    // Compared with the count at entry, not with zero, so a scope begun during another unwinding
    // still restores the name.
    if (std::uncaught_exceptions() > exceptions_at_entry_) return;
    app_.procedure = before_;
}

}  // namespace app
