#include "app/init_varia.h"

namespace app {

void INIT_VARIA(App& app) {
    app.entry = EntryBuffers{};
}

}  // namespace app
