// Stand-ins for the presence functions, the quick-note notice and the pick lists until their
// own modules are built (navigation/eusing.cpp, elogoff.cpp, eok.cpp; reading/read_quick.cpp,
// reading/pick_lists.cpp). Each module that gets built removes its stand-in from this file.
#include "app/not_yet.h"
#include "navigation/elogoff.h"
#include "navigation/eok.h"
#include "navigation/eusing.h"
#include "reading/pick_lists.h"
#include "reading/read_quick.h"

namespace app {

void EUSINGX(App& app) {
    not_yet(app, "EUSINGX");
}

void ELOGOFFX(App& app) {
    not_yet(app, "ELOGOFFX");
}

void EOKX(App& app) {
    not_yet(app, "EOKX");
}

void READ_QUICK(App&) {}

bool IS_MAIL(App& app, int, const std::string&) {
    app.g.COUNTER = 0;
    return false;
}

}  // namespace app
