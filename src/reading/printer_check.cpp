#include "reading/printer_check.h"

#include "app/mail_texts.h"
#include "screen/messages.h"
#include "screen/printer_route.h"

namespace app {

bool PRNCHECK(App& app) {
    term::PrinterPort* port = screen::printer_output(app.ctx);
    bool ready = false;
    try {
        ready = port != nullptr && port->ready();
    } catch (const term::PrinterError&) {
        ready = false;
    }
    if (ready) return true;
    app.con.tone(800, 1);  // the bell
    app.con.set_colour(app.colours.AUTHOR_COL);
    app.ui.MSG = texts::kNoPrinter;
    screen::SAY_MSG(app.ctx);
    return false;
}

}  // namespace app
