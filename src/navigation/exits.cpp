/*
 * Ends a run by signing the user off, closing the tables and then erasing the work-table files, in
 * that order. leave_program and end_run finish by throwing ProgramEnd, while close_down returns
 * and gives each step its own try, so that one failure does not skip the next.
 */
#include "navigation/exits.h"

#include "navigation/signon.h"
#include "screen/clock.h"
#include "screen/failure.h"
#include "screen/messages.h"

namespace app {

void erase_work_table(App& app) {
    if (app.session.TMPX.empty()) return;
    app.ws.erase(app.session.TMPX + ".dbf");
    app.ws.erase(app.session.TMPX + ".ntx");
}

void close_tables(App& app) {
    try {
        app.ws.flush_all();
    } catch (const xbase::Error&) {
        app.run.note_unsettled();
    }
    // Reached after a failed flush too, so an xbase::Error there does not leave the tables open.
    app.ws.close_all();
}

void leave_program(App& app, std::string_view colour) {
    screen::FP(app.ctx);
    screen::CLK_OFF(app.ctx);
    // Only a copy that signed its user on marks the user as gone.
    if (app.session.TFLAG == SignOn::GoAhead) SIGNOFF(app);
    close_tables(app);
    erase_work_table(app);
    screen::EFP(app.ctx);
    app.con.set_colour(colour);
    app.con.clear();
    throw screen::ProgramEnd();
}

void end_run(App& app, std::string_view colour) {
    // No SIGNOFF and no erasing of the work table on this path, unlike leave_program.
    screen::CLK_OFF(app.ctx);
    close_tables(app);
    if (!colour.empty()) app.con.set_colour(colour);
    app.con.clear();
    throw screen::ProgramEnd();
}

void close_down(App& app) noexcept {
    screen::CLK_OFF(app.ctx);
    try {
        if (app.session.TFLAG == SignOn::GoAhead) SIGNOFF(app);
    } catch (const std::exception&) {
        // The user table cannot be reached: the tables are still closed below.
    }
    try {
        close_tables(app);
    } catch (const std::exception&) {
    }
    try {
        erase_work_table(app);
    } catch (const std::exception&) {
    }
}

}  // namespace app
