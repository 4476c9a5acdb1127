/*
 * Runs the program from start to exit status. TAVEMAIL wraps start, which applies the wide
 * settings, checks the sign-in switch, opens the text table and shows the sign-on screen before it
 * hands over to START_EMAI; that opens the four indexed tables, signs the user on and enters the
 * main menu. A ProgramEnd exception unwinds to TAVEMAIL and supplies the status, while engine
 * errors become failures that name a procedure and a line.
 */
#include "app/tavemail.h"

#include "app/signon_scr.h"
#include "app/text_util.h"
#include "app/work_table.h"
#include "navigation/exits.h"
#include "navigation/fkeys.h"
#include "navigation/menus.h"
#include "navigation/signon.h"
#include "screen/boxes.h"
#include "screen/clock.h"
#include "screen/esc.h"
#include "screen/failure.h"
#include "screen/handlers.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "term/terminal.h"

namespace app {

namespace {

// Runs `step` and turns an engine error into the failure of procedure `name`, line `line`.
template <typename Step>
decltype(auto) reported_as(const char* name, int line, Step step) {
    try {
        // A reference returned by the step stays a reference, so the caller gets the open work
        // area itself.
        return step();
    } catch (const xbase::Error& e) {
        throw screen::engine_failure(e, name, line);
    }
}

void run_wide_settings(App& app) {
    app.ws.set_hide_deleted(true);
    app.ws.set_exclusive(false);
    app.ws.set_repair_note([&app](const std::string& note) { screen::LOG_REPAIR(app.ctx, note); });
    app.con.set_cursor_visible(true);
    screen::bind_esc_to_dummy(app.con);
    bind_help(app);
}

// The sign-in switch: anything but "OK" in some letter case keeps everybody out.
void refuse_when_down(App& app) {
    xbase::WorkArea& setup = reported_as("TAVEMAIL", 4, [&]() -> xbase::WorkArea& {
        xbase::WorkArea& a = app.ws.open(store::kSetup.file, store::kSetup.alias);
        a.go_top();
        return a;
    });
    app.ui.BAILSPEED = setup.num(store::setup::BAILSPEED);
    // Blanks around the value and its letter case do not count: " ok " lets people in, an empty
    // field does not.
    if (upper(alltrim(setup.str(store::setup::OK))) == "OK") return;
    app.ui.MSG = "The email system is down temproraily";
    screen::SAY_MSG(app.ctx);
    app.ui.MSG = "Please try again in a few minutes";
    screen::SAY_MSG(app.ctx);
    // start goes on to the sign-on once this function returns, so keeping people out depends on
    // end_run not returning.
    end_run(app, "");
}

void start(App& app) {
    // TAVEMAIL reports this name for an engine error that no reported_as has caught; START_EMAI
    // puts its own name here.
    app.procedure = "TAVEMAIL";
    run_wide_settings(app);
    screen::SET_COLOR(app.colours, app.con);
    refuse_when_down(app);
    reported_as("TAVEMAIL", 5, [&]() -> xbase::WorkArea& {
        return app.ws.open(store::kTexts.file, store::kTexts.alias);
    });
    SIGNON_SCR(app);
    app.ui.BLINE = std::string(77, ' ');
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.clear();
    screen::FP(app.ctx);
    START_EMAI(app);
}

int exit_status(screen::ProgramEnd::Reason reason) {
    using R = screen::ProgramEnd::Reason;
    return reason == R::Normal || reason == R::Quit ? 0 : 1;
}

}  // namespace

xbase::WorkArea& open_with_index(App& app, std::string_view table, std::string_view alias,
                                 std::string_view index_file, std::string_view key) {
    xbase::WorkArea& area = app.ws.open(table, alias);
    // A table without an index is returned as opened, without the move to the first row below.
    if (index_file.empty()) return area;
    // An index that cannot be used is rebuilt where it stands; a missing one is made by one
    // copy only, and copies that find it missing at the same time attach that one file.
    if (app.ws.exists(index_file)) {
        area.attach_index(app.ws.index_path(index_file), key);
    } else {
        area.build_index(app.ws.index_path(index_file), key, xbase::WorkArea::Existing::Keep);
    }
    area.go_top();
    return area;
}

void START_EMAI(App& app) {
    app.procedure = "START_EMAI";
    int line = 0;
    for (const store::TableDef* t :
         {&store::kMail, &store::kCounter, &store::kUsers, &store::kArchive}) {
        ++line;
        reported_as("START_EMAI", line, [&]() -> xbase::WorkArea& {
            return open_with_index(app, t->file, t->alias, t->index_file, t->index_key);
        });
    }
    screen::EFP(app.ctx);
    SIGNON(app);
    screen::CLK_ON(app.ctx);
    if (app.session.TFLAG == "noway") end_run(app, "W+/n");
    screen::CLEAR_PART(app.ctx);
    // Trimmed before the table name is made, because work_table_name writes a blank as "~20": "AB
    // " would give another table than "AB".
    app.session.LUSERNAME = rtrim(app.session.LUSERNAME);
    app.session.TMPX = work_table_name(app.session.LUSERNAME);
    main_menu_loop(app);
}

int TAVEMAIL(App& app) {
    // Stays 1 when a failure handler returns without a ProgramEnd, so such a run counts as failed.
    int status = 1;
    try {
        // The handlers of this inner try may throw ProgramEnd themselves; only the enclosing try
        // can catch that.
        try {
            start(app);
        } catch (const xbase::Error& e) {
            screen::handle_failure(app.ctx, screen::engine_failure(e, app.procedure, 0));
        } catch (const screen::Failure& f) {
            screen::handle_failure(app.ctx, f);
        }
        // A failure whose handler answered (a refused open) leaves nothing to go on with.
    } catch (const screen::ProgramEnd& end) {
        status = exit_status(end.reason());
    } catch (const term::TerminalClosed&) {
        close_down(app);
        throw;
    }
    screen::CLK_OFF(app.ctx);
    app.ws.close_all();
    return status;
}

}  // namespace app
