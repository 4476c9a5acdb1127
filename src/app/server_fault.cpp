#include "app/server_fault.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "screen/failure.h"
#include "screen/messages.h"
#include "screen/server_failure.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/tables.h"
#include "store/users.h"

namespace app {

namespace {

using Ms = term::Clock::Ms;

// While recovering, the show hook neither commits nor probes (App::before_show).
class Recovering {
  public:
    explicit Recovering(App& app) : app_(app), before_(app.recovering) { app.recovering = true; }
    ~Recovering() { app_.recovering = before_; }
    Recovering(const Recovering&) = delete;
    Recovering& operator=(const Recovering&) = delete;

  private:
    App& app_;
    bool before_;
};

// The shared tables to open again, in their order: all of them once the run has opened them
// for its menus (a function that failed may have had some closed, as a pack has), else those
// open now.
std::vector<store::TableDef> tables_to_reopen(App& app) {
    std::vector<store::TableDef> open;
    for (const store::TableDef& t : store::kSharedTables)
        if (app.run_tables_open || app.ws.find(t.alias) != nullptr) open.push_back(t);
    return open;
}

// A copy signed on that another copy took for gone while the server had forgotten its
// presence (a start marks such users not online) is online: it says so again.
void still_online(App& app) {
    if (app.session.TFLAG != SignOn::GoAhead || app.ws.find(store::kUsers.alias) == nullptr) return;
    const xbase::Workspace::Saved saved = app.ws.save();
    if (store::find_user(app.ws, app.session.LUSERNAME)) {
        xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
        if (base::trim(users.str(store::user::WONLINE)) == "N")
            store::change_record(users, [&] { users.replace(store::user::WONLINE, "Y"); });
    }
    app.ws.restore(saved);
}

// The line stays on the screen as the program ends.
[[noreturn]] void end_unreachable(App& app, int os_error) {
    app.end_line = screen::unreachable_line(os_error);
    app.con.set_colour(app.colours.ERROR_COLO);
    screen::open_message_window(app.ctx, app.end_line);
    app.con.inkey(app.ui.BAILSPEED);
    throw screen::ProgramEnd(screen::ProgramEnd::Reason::Unreachable);
}

// One try at taking the run's part and the tables again; the error that refused it, if any.
bool try_again(App& app, const std::vector<store::TableDef>& tables, int& os_error) {
    try {
        if (app.run.is_open()) app.run.rejoin(0);
        for (const store::TableDef& t : tables) store::open_shared_table(app.ws, t);
        still_online(app);
        return true;
    } catch (const xbase::Error& e) {
        // A copy putting the directory right, or a pack of another copy, holds the tables for
        // a while: waited for like the server.
        const bool held = e.kind() == xbase::ErrorKind::Lock || e.kind() == xbase::ErrorKind::Busy;
        if (!held && !is_server_failure(app, e)) throw;
        if (!held) os_error = e.os_error();
        app.ws.abandon_all();
        return false;
    }
}

}  // namespace

bool is_server_failure(const App& app, const xbase::Error& error) {
    return screen::is_server_failure(error, app.ws.lock_policy().file_system);
}

void recover_from_server(App& app, const xbase::Error& cause) {
    const Recovering recovering(app);
    const std::vector<store::TableDef> tables = tables_to_reopen(app);
    const xbase::Workspace::Saved area = app.ws.save();
    const std::string colour = app.con.colour();
    app.ws.abandon_all();
    const term::Clock& clock = app.con.clock();
    const Ms until = clock.now() + Ms(std::int64_t{app.server_wait_s} * 1000);
    int os_error = cause.os_error();
    std::optional<term::SavedRegion> waiting;
    while (!try_again(app, tables, os_error)) {
        if (clock.now() >= until) end_unreachable(app, os_error);
        if (!waiting) {
            app.con.set_colour(app.colours.AUTHOR_COL);
            waiting = screen::open_message_window(app.ctx, screen::kWaitingForServer);
        }
        app.con.inkey(1.0);  // a key typed meanwhile is dropped: nothing can take it now
    }
    if (waiting) app.con.restore(*waiting);
    app.con.set_colour(colour);
    if (!area.alias.empty() && app.ws.find(area.alias) != nullptr) app.ws.restore(area);
    app.last_probe = app.joined_at = clock.now();
}

void check_locks(App& app) {
    if (app.run.locks_held()) return;
    throw xbase::Error(xbase::ErrorKind::Io, std::string(store::kRunTable.file),
                       "the file server forgot this copy's locks", ENOLCK);
}

void probe_when_due(App& app, Probe when) {
    if (!app.run.probes()) return;
    const term::Clock::Ms now = app.con.clock().now();
    const std::uint64_t changes = app.writes.changes();
    const bool due =
        when == Probe::WhenDue && now - app.last_probe >= Ms(xbase::RunLock::kProbePeriodMs);
    if (changes == app.probed_changes && !due) return;
    app.last_probe = now;
    check_locks(app);
    app.probed_changes = changes;
}

bool survive_server(App& app, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const xbase::Error& e) {
        if (!is_server_failure(app, e)) throw;
        recover_from_server(app, e);
        return false;
    }
}

void before_tables_alone(App& app) {
    if (!app.run.probes()) return;
    check_locks(app);
    const term::Clock& clock = app.con.clock();
    const Ms until = app.joined_at + Ms(app.rejoin_grace_ms);
    while (clock.now() < until)
        app.con.inkey(static_cast<double>((until - clock.now()).count()) / 1000.0);
    check_locks(app);
}

}  // namespace app
