#include "app/init_varia.h"

namespace app {

void INIT_VARIA(App& app) {
    app.g.DUMMY = ' ';
    app.g.DUMMY1 = ' ';
    app.g.DUMMY2 = 'N';
    app.entry = EntryBuffers{};
}

}  // namespace app
