/*
 * Chooses where printer output goes by owning at most one file port, which goes ahead of the
 * environment's printer while it exists.
 */
#include "screen/printer_route.h"

#include <filesystem>
#include <memory>

namespace screen {

term::PrinterPort* printer_output(ScreenContext& ctx) {
    if (ctx.ui.printer.file_port) return ctx.ui.printer.file_port.get();
    return ctx.env.printer;
}

void redirect_printer(ScreenContext& ctx, const std::string& file) {
    PrinterRoute& route = ctx.ui.printer;
    // Destroys the old port, so a pointer from an earlier printer_output call must not be used
    // afterwards.
    route.file_port.reset();
    route.file = file;
    if (file.empty()) return;
    std::filesystem::path path(file);
    if (path.is_relative()) path = ctx.env.dir / path;
    route.file_port = std::make_unique<term::FilePrinter>(path.string());
}

}  // namespace screen
