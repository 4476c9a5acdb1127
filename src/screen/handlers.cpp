/*
 * Turns a run-time failure into an answer, a retry or the end of the program. handle_failure picks
 * a handler by the failure's kind; zero divides, refused opens and the printer prompt can come
 * back with a value, and the remaining cases end in GOOFED, which shows the box, writes the log
 * and throws ProgramEnd. GOOFED and the printer prompt both switch ctx.ui.printer.to_printer off
 * before they draw. The two LOG_ functions append to the same log and return.
 */
#include "screen/handlers.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/ascii.h"
#include "screen/clock.h"
#include "screen/error_log.h"
#include "screen/printer_route.h"
#include "term/form.h"

namespace screen {

namespace {

std::string hh_mm_ss(const term::TimeOfDay& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

xbase::Date today(term::Console& con) {
    term::CivilDate d = con.clock().today();
    return xbase::Date(d.year, d.month, d.day);
}

void clear_prompt_rows(term::Console& con) {
    con.clear_eol(0, 0);
    con.clear_eol(1, 0);
}

}  // namespace

void GOOFED(ScreenContext& ctx, const std::string& failure_text, const std::string& cause) {
    // The flag is not cleared here, so a failure that comes back into GOOFED from any step below
    // throws Multiple instead of drawing and logging a second time.
    if (ctx.ui.handling_failure) throw ProgramEnd(ProgramEnd::Reason::Multiple);
    ctx.ui.handling_failure = true;
    term::Console& con = ctx.con;

    // Must come before the drawing: while the flag is set, positioned output goes to the printer
    // and the box text would miss the screen.
    ctx.ui.printer.to_printer = false;
    con.set_colour(ctx.colours.ERROR_COLO);
    con.clear_rect(10, 8, 13, 72);
    con.frame_single(10, 8, 13, 72);
    con.say(11, 10, kSystemErrorText);
    // 61 characters from column 10 end at column 70, which leaves column 71 blank before the frame
    // at 72.
    if (!cause.empty()) con.say(12, 10, cause.substr(0, 61));
    for (double hz : {880.0, 440.0, 220.0, 110.0}) con.tone(hz, 1);

    const std::string user = ctx.env.host ? ctx.env.host->name() : std::string();
    const std::string entry =
        error_log_entry(failure_text, today(con), hh_mm_ss(con.clock().time_of_day()), user);
    // The log is written before the wait for a key, so the entry does not depend on the user
    // answering the box. The callback stops the clock before the tables close, and tests
    // close_tables because calling an empty std::function throws.
    append_error_log(ctx.env.dir / kErrorLogName, entry, [&ctx] {
        CLK_OFF(ctx);
        if (ctx.env.close_tables) ctx.env.close_tables();
    });

    con.inkey(0);
    con.set_cursor_visible(true);
    con.set_colour("");
    con.clear();
    CLK_OFF(ctx);
    throw ProgramEnd(ProgramEnd::Reason::Fatal);
}

// Passes an empty callback, unlike GOOFED, so logging from here neither closes the tables nor
// stops the clock while the work goes on.
void LOG_REPAIR(ScreenContext& ctx, const std::string& what) {
    term::Console& con = ctx.con;
    const std::string user = ctx.env.host ? ctx.env.host->name() : std::string();
    append_error_log(ctx.env.dir / kErrorLogName,
                     repair_log_entry(what, today(con), hh_mm_ss(con.clock().time_of_day()), user),
                     {});
}

void LOG_DISK_FAILURE(ScreenContext& ctx, const std::string& what) {
    term::Console& con = ctx.con;
    const std::string user = ctx.env.host ? ctx.env.host->name() : std::string();
    append_error_log(
        ctx.env.dir / kErrorLogName,
        disk_failure_log_entry(what, today(con), hh_mm_ss(con.clock().time_of_day()), user), {});
}

// Only the exact INFO "zero divide" is answered: 7 / 0 gives 0, 7 % 0 gives 7. GOOFED does not
// return, so no value is needed after it.
xbase::Value EXPR_ERROR(ScreenContext& ctx, const FailureReport& report) {
    if (report.INFO == "zero divide") {
        if (report.MODEL.find('%') != std::string::npos) return report._1;
        return xbase::Value::of_number(0);
    }
    GOOFED(ctx, failure_text(FailureKind::Expression, report));
}

void UNDEF_ERRO(ScreenContext& ctx, const FailureReport& report) {
    GOOFED(ctx, failure_text(FailureKind::Undefined, report));
}

void MISC_ERROR(ScreenContext& ctx, const FailureReport& report) {
    GOOFED(ctx, failure_text(FailureKind::Misc, report));
}

bool OPEN_ERROR(ScreenContext& ctx, const FailureReport& report) {
    // Both conditions must hold; a network refusal under another MODEL is fatal. False is the only
    // value this handler returns.
    if (report.network_refusal && report.MODEL == "USE") return false;
    GOOFED(ctx, failure_text(FailureKind::Open, report), report.cause);
}

void DB_ERROR(ScreenContext& ctx, const FailureReport& report) {
    GOOFED(ctx, failure_text(FailureKind::Database, report));
}

bool PRINT_ERRO(ScreenContext& ctx, const std::string& name, int line) {
    term::Console& con = ctx.con;
    ctx.ui.printer.to_printer = false;
    con.clear_eol(0, 0);
    con.say(0, 0, "Proc " + name + " line " + std::to_string(line) + ", printer not ready");
    con.say(1, 0, "Press <I>gnore, <R>etry, <B>REAK, F<ile>, <Q>uit...");
    for (;;) {
        int k = con.inkey(0);
        // std::toupper is defined only for unsigned char values and EOF, so other key codes become
        // 0 and fall to the default, which waits for the next key; 'r' becomes 'R'.
        int ch = k > 0 && k < 256 ? std::toupper(k) : 0;
        switch (ch) {
            case 'Q':
                throw ProgramEnd(ProgramEnd::Reason::Quit);
            case 'I':
                clear_prompt_rows(con);
                return false;
            case 'R':
                clear_prompt_rows(con);
                return true;
            case 'B':
                clear_prompt_rows(con);
                throw ProgramEnd(ProgramEnd::Reason::PrintBreak);
            case 'F': {
                clear_prompt_rows(con);
                con.say(1, 0, "Filename - ");
                // Starting at column 11, the field ends at column kCols - 2. It is padded with
                // blanks, so the trim below is what turns an untouched field into the empty name.
                std::string name_field(term::kCols - 12, ' ');
                term::Form form(con);
                form.get(1, 11, name_field);
                form.read();
                redirect_printer(ctx, std::string(base::trim_right(name_field)));
                clear_prompt_rows(con);
                return true;
            }
            default:
                break;
        }
    }
}

xbase::Value handle_failure(ScreenContext& ctx, const Failure& failure) {
    const FailureReport& r = failure.report();
    switch (failure.kind()) {
        case FailureKind::Expression:
            return EXPR_ERROR(ctx, r);
        case FailureKind::Undefined:
            // No break is needed here or after MISC_ERROR and DB_ERROR: they are [[noreturn]], so
            // control cannot fall into the next case.
            UNDEF_ERRO(ctx, r);
        case FailureKind::Misc:
            MISC_ERROR(ctx, r);
        case FailureKind::Open:
            return xbase::Value::of_logical(OPEN_ERROR(ctx, r));
        case FailureKind::Database:
            DB_ERROR(ctx, r);
        case FailureKind::Printer:
            return xbase::Value::of_logical(PRINT_ERRO(ctx, r.NAME, r.LINE));
    }
    GOOFED(ctx, failure_text(failure.kind(), r));
}

double checked_divide(double a, double b) {
    return b == 0 ? 0 : a / b;
}

double checked_remainder(double a, double b) {
    // The test keeps NaN out of the result, since fmod by zero yields it; fmod(-7, 3) is -1, and
    // with b = 0 the answer is -7.
    return b == 0 ? a : std::fmod(a, b);
}

}  // namespace screen
