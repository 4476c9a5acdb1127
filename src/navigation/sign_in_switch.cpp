// The sign-in toggle. The switch is read and flipped under the setup record's lock (taking
// the lock re-reads the record), so the flip is made on the value as it is in the file. A
// refused lock changes nothing; the super-user menu shows the unchanged state at its next
// pass, so nothing is claimed that did not happen.
#include "navigation/sign_in_switch.h"

#include <string>

#include "app/text_util.h"
#include "store/layout.h"
#include "store/locking.h"

namespace app {

void EOKX(App& app) {
    xbase::WorkArea& setup = app.ws.select(store::kSetup.alias);
    if (setup.eof()) setup.go_top();
    setup.skip(0);
    const std::string now = rtrim(setup.str(store::setup::OK));
    if (now != "OK" && now != "NO") return;
    store::change_record(setup, [&] {
        const std::string v = rtrim(setup.str(store::setup::OK));
        if (v == "OK") {
            setup.replace(store::setup::OK, "NO");
        } else if (v == "NO") {
            setup.replace(store::setup::OK, "OK");
        }
    });
}

}  // namespace app
