/*
 * Builds the signed-on user's mail copy and clears up after it. build_work_table closes any open
 * copy, puts EMAIL in index order 1 and has the store write a new one; WorkTableScope closes it
 * and returns to EMAIL.
 */
#include "app/work_table_copy.h"

#include "app/text_util.h"
#include "screen/messages.h"
#include "store/layout.h"

namespace app {

xbase::WorkArea& build_work_table(App& app, store::MailSelection selection) {
    const std::string me = rtrim(app.session.LUSERNAME);
    const xbase::Date today = app.today();
    store::close_work_table(app.ws);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    mail.set_order(1);
    screen::FP(app.ctx);
    xbase::WorkArea& work =
        store::write_work_table(app.ws, mail, app.session.TMPX, selection, me, today);
    screen::EFP(app.ctx);
    return work;
}

void WorkTableScope::close() {
    if (closed_) return;
    // Set before the work, so that if an explicit close throws, the destructor does not try again
    // during unwinding.
    closed_ = true;
    store::close_work_table(app_.ws);
    if (xbase::WorkArea* mail = app_.ws.find(store::kMail.alias)) {
        app_.ws.select(store::kMail.alias);
        mail->set_order(1);
    }
}

}  // namespace app
