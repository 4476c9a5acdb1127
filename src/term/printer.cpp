#include "term/printer.h"

namespace term {

std::uint8_t pc_status_from_register(int reg) {
    return static_cast<std::uint8_t>((reg & 0xF8) ^ 0x48);
}

std::unique_ptr<PrinterPort> open_system_printer(const std::string& device) {
    return std::make_unique<FilePrinter>(device);
}

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {}
FilePrinter::~FilePrinter() = default;
void FilePrinter::write(std::string_view) {}
void FilePrinter::end_job() {}

}  // namespace term
