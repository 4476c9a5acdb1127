/*
 * Blanks the shared entry variables between passes; other Globals, such as XACTNUM and QFLAG, keep
 * their values.
 */
#include "app/init_varia.h"

namespace app {

void INIT_VARIA(App& app) {
    app.g.DUMMY = ' ';
    app.g.DUMMY1 = ' ';
    app.g.DUMMY2 = 'N';
    app.g.COUNT = 0;
    app.g.LACTNUM = std::string(10, ' ');
    app.g.KEY = std::string(10, ' ');
    app.entry = EntryBuffers{};
}

}  // namespace app
