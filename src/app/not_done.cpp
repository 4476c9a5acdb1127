#include "app/not_done.h"

#include <exception>
#include <filesystem>

#include "app/server_fault.h"
#include "screen/disk_failure.h"
#include "screen/handlers.h"
#include "screen/say.h"
#include "screen/server_failure.h"
#include "xbase/error.h"

namespace app {

namespace {

// What the step found, put back when it fails.
struct Found {
    term::SavedRegion screen;
    std::string colour;
    xbase::Workspace::Saved area;
};

std::string current_not_done(const App& app) {
    return app.not_done != nullptr ? app.not_done : "this was NOT done";
}

void put_back(App& app, const Found& found) {
    app.con.set_colour(found.colour);
    if (!found.area.alias.empty() && app.ws.find(found.area.alias)) app.ws.restore(found.area);
}

void report(App& app, const xbase::Error& e, const Found& found) {
    app.ws.take_back();
    const std::string not_done = current_not_done(app);
    const std::string line = screen::disk_failure_line(e, not_done);
    const std::string file = std::filesystem::path(e.file()).filename().string();
    screen::LOG_DISK_FAILURE(app.ctx, "Proc " + app.procedure + ", " + file + ": " + e.detail() +
                                          " (" + std::to_string(e.os_error()) + "), " +
                                          screen::disk_cause(e.os_error()) + ": " + not_done);
    app.con.restore(found.screen);
    try {
        screen::say_error(app.ctx, line);
    } catch (const xbase::Error& again) {
        if (!screen::is_disk_failure(again)) throw;
        app.ws.take_back();
    }
    put_back(app, found);
}

// A lock that stayed refused: another copy holds it (one whose machine may be cut off from
// the file server, holding it until the server lets it go). What the step wrote is taken back
// and the user told, as for a disk's failure, without the error log.
void refused(App& app, const xbase::Error& e, const Found& found) {
    app.ws.take_back();
    app.con.restore(found.screen);
    screen::say_error(app.ctx, screen::lock_refusal_line(e, current_not_done(app)));
    put_back(app, found);
}

// The file server failed: nothing of the step is trusted, the tables are opened again
// (server_fault.h), and the user told what was not done.
void server_failed(App& app, const xbase::Error& e, const Found& found) {
    const std::string not_done = current_not_done(app);
    app.con.restore(found.screen);
    recover_from_server(app, e);
    screen::say_error(app.ctx, screen::server_failure_line(not_done));
    put_back(app, found);
}

}  // namespace

void guarded(App& app, const char* not_done, const std::function<void()>& step) {
    const Found found{app.con.save_all(), app.con.colour(), app.ws.save()};
    NotDone scope(app, not_done);
    try {
        step();
        app.ws.commit();
        probe_when_due(app, Probe::AfterWrites);
    } catch (const xbase::Error& e) {
        if (is_server_failure(app, e)) {
            server_failed(app, e, found);
        } else if (e.kind() == xbase::ErrorKind::Lock) {
            refused(app, e, found);
        } else if (screen::is_disk_failure(e)) {
            report(app, e, found);
        } else {
            throw;
        }
    }
}

NotDone::NotDone(App& app, const char* text)
    : app_(app), before_(app.not_done), exceptions_at_entry_(std::uncaught_exceptions()) {
    app_.not_done = text;
}

NotDone::~NotDone() {
    // Unwinding a failure: what was under way when it came is what was not done.
    if (std::uncaught_exceptions() > exceptions_at_entry_) return;
    app_.not_done = before_;
}

}  // namespace app
