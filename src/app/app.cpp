#include "app/app.h"

#include <cstdio>

#include "app/server_fault.h"

namespace app {

App::App(const Platform& platform)
    : con(platform.console),
      writes(platform.file_ops),
      ws(platform.directory,
         xbase::LockPolicy{.file_system = platform.file_system, .ops = &writes}),
      command(platform.command),
      server_wait_s(platform.server_wait_s),
      rejoin_grace_ms(platform.rejoin_grace_ms) {
    env.host = platform.host;
    env.dir = platform.directory;
    env.printer = platform.printer;
    env.close_tables = [this] { ws.close_all(); };
    // What a screen acknowledges is on the disk: every write of the shared tables is synced
    // before the screen that follows it is shown (a no-op when nothing was written since).
    con.set_before_show([this] { before_show(); });
    // What a change wrote since the last commit can be taken back when a write or a sync of
    // it fails (not_done.h).
    ws.set_take_back(true);
}

App::~App() {
    // The bindings and the tick hook refer to this App; the console may outlive it.
    con.set_tick(nullptr);
    con.set_before_show(nullptr);
    for (int k = -9; k <= 28; ++k) con.unbind(k);
}

void App::before_show() {
    if (recovering) return;
    ws.commit();
    if (!ui.handling_failure) probe_when_due(*this, Probe::WhenDue);
}

xbase::Date App::today() const {
    const term::CivilDate d = con.clock().today();
    return xbase::Date(d.year, d.month, d.day);
}

std::string App::time_now() const {
    const term::TimeOfDay t = con.clock().time_of_day();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

}  // namespace app
