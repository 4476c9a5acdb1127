#include "app/not_done.h"

#include <exception>
#include <filesystem>

#include "screen/disk_failure.h"
#include "screen/handlers.h"
#include "screen/say.h"
#include "xbase/error.h"

namespace app {

namespace {

// What the step found, put back when it fails.
struct Found {
    term::SavedRegion screen;
    std::string colour;
    xbase::Workspace::Saved area;
};

void report(App& app, const xbase::Error& e, const Found& found) {
    app.ws.take_back();
    const std::string not_done = app.not_done != nullptr ? app.not_done : "this was NOT done";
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
    app.con.set_colour(found.colour);
    if (!found.area.alias.empty() && app.ws.find(found.area.alias)) app.ws.restore(found.area);
}

}  // namespace

void guarded(App& app, const char* not_done, const std::function<void()>& step) {
    const Found found{app.con.save_all(), app.con.colour(), app.ws.save()};
    NotDone scope(app, not_done);
    try {
        step();
        app.ws.commit();
    } catch (const xbase::Error& e) {
        if (!screen::is_disk_failure(e)) throw;
        report(app, e, found);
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
