// The quick-note notice. The note is read from the signed-on user's record, shown, and then
// cleared under the record's lock only while the record still holds the note that was shown:
// taking the lock re-reads the record, so a note another copy wrote in the meantime is left
// in the slot and shown at the next menu pass. The lock is released before the wait for the
// user's key. With no note pending nothing changes, and the caller's work area stays current.
#include "navigation/read_quick.h"

#include <string>

#include "app/text_util.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/users.h"

namespace app {

namespace {

namespace u = store::user;

void centred(App& app, int row, const std::string& text) {
    app.ui.LROW = row;
    app.ui.MSG = text;
    screen::CENTER_MSG(app.ctx);
}

}  // namespace

void READ_QUICK(App& app) {
    const xbase::Workspace::Saved caller = app.ws.save();
    auto nothing_pending = [&] {
        if (!caller.alias.empty()) app.ws.restore(caller);
    };
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    // The menu pass left the user's own record current; make sure of it before a note of
    // that record is shown and cleared.
    const std::string me = rtrim(app.session.LUSERNAME);
    if (!users.eof() && rtrim(users.str(u::USERNAME)) == me) {
        users.skip(0);  // read the record afresh
    } else if (!store::find_user(app.ws, me)) {
        nothing_pending();
        return;
    }

    const std::string note = users.str(u::QMSG);
    const std::string sender = users.str(u::QMSGSNTBY);
    if (alltrim(note).empty()) {
        nothing_pending();
        return;
    }

    app.ui.MSG = " YOU HAVE QUICK MAIL WAITING FOR YOU ! ";
    screen::SAY_MSG(app.ctx);

    const term::SavedRegion under = app.con.save(18, 2, 23, 78);
    centred(app, 19, "Press return to continue after reading your quick message");
    centred(app, 21, alltrim(note));
    centred(app, 23, "sent by : " + alltrim(sender));

    store::change_record(users, [&] {
        if (users.str(u::QMSG) != note || users.str(u::QMSGSNTBY) != sender) return;
        users.replace({{std::string(u::QMSG), xbase::Value::of_text(std::string(70, ' '))},
                       {std::string(u::QMSGSNTBY), xbase::Value::of_text(std::string(35, ' '))}});
    });

    app.con.inkey(0);
    app.con.restore(under);
    app.con.set_colour(app.colours.MENUCOLOR);
}

}  // namespace app
