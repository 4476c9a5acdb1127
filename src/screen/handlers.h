// The run-time failure handlers.
//
// GOOFED reports a fatal failure: output back to the screen, the error box (rows 10-13,
// columns 8-72, single frame, ERROR_COLO) with "A system error has occurred - please consult
// your programmer" (and, for a write the disk refused, its cause on the row below), four
// falling tones, one entry appended to "error.txt" (error_log.h), a
// wait for a key, then the cursor on, the default colour, a clear screen, the clock off, and
// ProgramEnd. A failure reported while another is being handled ends the program at once.
//
// EXPR_ERROR answers a zero divide (0, or the dividend _1 when MODEL is a remainder "%") and
// is fatal otherwise. OPEN_ERROR answers a network refusal of "USE" with false (quietly, no
// box, no log) and is fatal otherwise. UNDEF_ERRO, MISC_ERROR and DB_ERROR are fatal.
//
// PRINT_ERRO asks on rows 0-1 what to do about a printer that is not ready: I (drop the
// output: false), R (retry: true), B (abandon the print: ProgramEnd PrintBreak), F (ask for a
// file name on row 1 and send printer output into that file from now on, an empty name sends
// it back to the printer; then retry: true), Q (ProgramEnd Quit). Lower case works alike; any
// other key is ignored.
#pragma once

#include <string>

#include "screen/context.h"
#include "screen/failure.h"
#include "xbase/value.h"

namespace screen {

inline constexpr const char* kSystemErrorText =
    "A system error has occurred - please consult your programmer";

[[noreturn]] void GOOFED(ScreenContext& ctx, const std::string& failure_text,
                         const std::string& cause = {});

// Logs a repair the program made on its own ("Repaired: " entry in error.txt); the user's
// screen is left alone, the work goes on.
void LOG_REPAIR(ScreenContext& ctx, const std::string& what);
// Logs a function that a write or sync the disk refused ended ("Disk Error: " entry); the
// user is told on the screen by the caller.
void LOG_DISK_FAILURE(ScreenContext& ctx, const std::string& what);

xbase::Value EXPR_ERROR(ScreenContext& ctx, const FailureReport& report);
[[noreturn]] void UNDEF_ERRO(ScreenContext& ctx, const FailureReport& report);
[[noreturn]] void MISC_ERROR(ScreenContext& ctx, const FailureReport& report);
bool OPEN_ERROR(ScreenContext& ctx, const FailureReport& report);
[[noreturn]] void DB_ERROR(ScreenContext& ctx, const FailureReport& report);
bool PRINT_ERRO(ScreenContext& ctx, const std::string& name, int line);

// Gives a failure to the handler of its kind. Returns the handler's answer when there is one
// (the value for a zero divide, logical false for a refused open); the fatal kinds do not
// return. A Printer failure is asked about and answers logical true (retry) or false (drop).
xbase::Value handle_failure(ScreenContext& ctx, const Failure& failure);

// The answer EXPR_ERROR gives for a zero divide, for code that divides by itself:
// a / b, or 0 when b is 0;  a % b (sign of a, as fmod), or a when b is 0.
double checked_divide(double a, double b);
double checked_remainder(double a, double b);

}  // namespace screen
