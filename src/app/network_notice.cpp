/*
 * Hands the store the workspace or its directory; the flush comes after the notice is written and
 * before the clock runs again.
 */
#include "app/network_notice.h"

#include "screen/clock.h"
#include "store/network_notice.h"

namespace app {

bool network_on(App& app) {
    return store::network_on(app.ws);
}

bool write_network_notice(App& app, std::string_view key_name) {
    screen::CLK_OFF(app.ctx);
    const bool written = store::write_network_notice(app.ws.directory(), key_name);
    app.ws.flush_all();
    screen::CLK_ON(app.ctx);
    return written;
}

}  // namespace app
