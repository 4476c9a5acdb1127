#include "navigation/tavemail.h"

#include "app/server_fault.h"
#include "app/text_util.h"
#include "navigation/exits.h"
#include "navigation/fkeys.h"
#include "navigation/menus.h"
#include "navigation/procedures.h"
#include "navigation/signon.h"
#include "navigation/signon_scr.h"
#include "screen/boxes.h"
#include "screen/clock.h"
#include "screen/esc.h"
#include "screen/failure.h"
#include "screen/handlers.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/office_repair.h"
#include "store/tables.h"
#include "store/work_table.h"
#include "term/terminal.h"

namespace app {

namespace {

// The tables START_EMAI opens, in its order (the setup record and the texts are open already).
constexpr store::TableDef kOpenedAtStart[] = {store::kMail, store::kCounter, store::kUsers,
                                              store::kArchive};

// Runs `step` and turns an engine error into the failure of the running procedure at line
// `line`; a failure of the file server goes on as it is, to be waited out (server_fault.h).
template <typename Step>
decltype(auto) reported_at(App& app, int line, Step step) {
    try {
        return step();
    } catch (const xbase::Error& e) {
        if (is_server_failure(app, e)) throw;
        throw screen::engine_failure(e, app.procedure, line);
    }
}

// Every repair the copy makes on its own goes to the error log as one "Repaired:" entry.
xbase::RepairNote repair_note(App& app) {
    return [&app](const std::string& note) { screen::LOG_REPAIR(app.ctx, note); };
}

void run_wide_settings(App& app) {
    app.ws.set_hide_deleted(true);
    app.ws.set_exclusive(false);
    app.ws.set_repair_note(repair_note(app));
    app.con.set_cursor_visible(true);
    screen::bind_esc_to_dummy(app.con);
    bind_help(app);
}

// The sign-in switch: anything but "OK" in some letter case keeps everybody out.
void refuse_when_down(App& app) {
    xbase::WorkArea& setup = reported_at(app, 4, [&]() -> xbase::WorkArea& {
        xbase::WorkArea& a = store::open_shared_table(app.ws, store::kSetup);
        a.go_top();
        return a;
    });
    app.ui.BAILSPEED = setup.num(store::setup::BAILSPEED);
    if (upper(alltrim(setup.str(store::setup::OK))) == "OK") return;
    app.ui.MSG = "The email system is down temproraily";
    screen::SAY_MSG(app.ctx);
    app.ui.MSG = "Please try again in a few minutes";
    screen::SAY_MSG(app.ctx);
    end_run(app, "");
}

// Takes the copy's part in the run of the copies on the directory (xbase/run_lock.h). The
// first to start after a run that did not end cleanly puts the tables right before any other
// copy may use them: it holds the others back until it has.
void join_run(App& app) {
    reported_at(app, 4, [&] {
        app.run =
            xbase::RunLock::open(app.ws.table_path(store::kRunTable.file), app.ws.lock_policy());
        const xbase::RunLock::Joined joined =
            app.run.join(xbase::RunLock::kJoinWaitMs, app.rejoin_grace_ms);
        app.joined_at = app.last_probe = app.con.clock().now();
        if (!joined.first) return;
        if (joined.unclean) {
            screen::FP(app.ctx);
            store::put_right_after_unclean_stop(app.ws.directory(), app.ws.lock_policy(),
                                                repair_note(app));
            screen::EFP(app.ctx);
        }
        app.run.share();
    });
}

void start(App& app) {
    const RunningProcedure running(app, procedure_named("TAVEMAIL"));
    run_wide_settings(app);
    screen::SET_COLOR(app.colours, app.con);
    refuse_when_down(app);
    join_run(app);
    reported_at(app, 5, [&]() -> xbase::WorkArea& {
        return store::open_shared_table(app.ws, store::kTexts);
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

// The start up to the menus; should the file server fail before the menus take over (they
// wait it out themselves), the start begins again once it answers.
void start_surviving(App& app) {
    while (!survive_server(app, [&] { start(app); })) {
    }
}

}  // namespace

void START_EMAI(App& app) {
    const RunningProcedure running(app, procedure_of(START_EMAI));
    // The line of the failure report is the place of the table in this order.
    int line = 0;
    try {
        store::open_shared_tables(app.ws, kOpenedAtStart, [&](const store::TableDef&) { ++line; });
        app.run_tables_open = true;
    } catch (const xbase::Error& e) {
        if (is_server_failure(app, e)) throw;
        throw screen::engine_failure(e, app.procedure, line);
    }
    // The users whose copies are gone without signing off (stopped, or their machine) are
    // online no more.
    reported_at(app, line + 1, [&] {
        store::sign_off_ghosts(app.ws, app.ws.table_path(store::kRunTable.file), repair_note(app),
                               app.rejoin_grace_ms);
    });
    screen::EFP(app.ctx);
    SIGNON(app);
    screen::CLK_ON(app.ctx);
    if (app.session.TFLAG == SignOn::NoWay) end_run(app, "W+/n");
    screen::CLEAR_PART(app.ctx);
    app.session.LUSERNAME = rtrim(app.session.LUSERNAME);
    app.session.TMPX = store::work_table_name(app.session.LUSERNAME);
    // A failure of the file server that a menu below did not wait out itself brings the copy
    // back to the main menu once the server answers.
    for (;;) survive_server(app, [&] { main_menu_loop(app); });
}

int TAVEMAIL(App& app) {
    int status = 1;
    try {
        try {
            start_surviving(app);
        } catch (const xbase::Error& e) {
            screen::handle_failure(app.ctx, screen::engine_failure(e, app.procedure, 0));
        } catch (const screen::Failure& f) {
            screen::handle_failure(app.ctx, f);
        }
        // A failure whose handler answered (a refused open) leaves nothing to go on with.
    } catch (const screen::ProgramEnd& end) {
        status = exit_status(end.reason());
        // What the copy was writing when it failed may be half on the disk: the next first copy
        // checks the tables.
        if (status != 0) app.run.note_unsettled();
        // A server that does not answer gets no more writes: the tables are given up.
        if (end.reason() == screen::ProgramEnd::Reason::Unreachable) app.ws.abandon_all();
    } catch (const term::TerminalClosed&) {
        close_down(app);
        app.run.leave();
        throw;
    }
    screen::CLK_OFF(app.ctx);
    app.ws.close_all();
    app.run.leave();
    return status;
}

}  // namespace app
