// Where the program's printer output goes: the printer of the environment, or the file the
// user named at the printer prompt (relative names are taken in the environment's directory).
#pragma once

#include <string>

#include "screen/context.h"
#include "term/printer.h"

namespace screen {

// The port printer output is written to now; null when there is no printer at all.
term::PrinterPort* printer_output(ScreenContext& ctx);

// Sends printer output into the named file from now on; an empty name sends it back to the
// printer.
void redirect_printer(ScreenContext& ctx, const std::string& file);

}  // namespace screen
