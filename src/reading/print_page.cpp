/*
 * Composes one message as a single string and sends it to the printer, repeating the whole page
 * while the error handler asks for another try.
 */
#include "reading/print_page.h"

#include "app/mail_screen.h"
#include "screen/handlers.h"
#include "screen/printer_route.h"
#include "store/layout.h"

namespace app {

namespace {

// Printer output on, screen output off, for the scope.
class ToPrinter {
  public:
    // The destructor sets the flag to false, not to its earlier value, so these scopes must not be
    // nested.
    explicit ToPrinter(App& app) : app_(app) { app_.ui.printer.to_printer = true; }
    ~ToPrinter() { app_.ui.printer.to_printer = false; }
    ToPrinter(const ToPrinter&) = delete;
    ToPrinter& operator=(const ToPrinter&) = delete;

  private:
    App& app_;
};

}  // namespace

std::string print_page(const xbase::WorkArea& mail) {
    std::string page;
    auto line = [&](const std::string& text) { page += "\r\n" + text; };
    for (const std::string& text : card_lines(mail, MailCard::Print)) line(text);
    line(std::string(77, static_cast<char>(196)));
    for (int n = 1; n <= 10; ++n) line(mail.str(store::mail::body(n)));
    page += "\f\r";
    return page;
}

// Prints the current record of the table, so the caller positions it first. The page is built
// before the loop, and a retry does not read the record again.
void PMAIL(App& app, const store::TableDef& table) {
    const std::string page = print_page(app.ws.select(table.alias));
    ToPrinter on(app);
    for (;;) {
        term::PrinterPort* port = screen::printer_output(app.ctx);
        try {
            // A missing port takes the same path as a failed write.
            if (!port) throw term::PrinterError("printer", "no printer");
            port->write(page);
            port->end_job();
            return;
        } catch (const term::PrinterError&) {
            if (!screen::PRINT_ERRO(app.ctx, "PMAIL", 2)) return;  // dropped
            app.ui.printer.to_printer = true;
        }
    }
}

}  // namespace app
