// The printer port: a status byte in the PC form (bit 7 not busy, bit 6 acknowledge, bit 5
// out of paper, bit 4 selected, bit 3 I/O error, bit 0 time-out; 0x90 = ready) and a byte sink.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace term {

inline constexpr std::uint8_t kPrinterReady = 0x90;

class PrinterError : public std::runtime_error {
  public:
    PrinterError(const std::string& device, const std::string& what, int os_error = 0)
        : std::runtime_error(device + ": " + what), device_(device), os_error_(os_error) {}
    const std::string& device() const { return device_; }
    int os_error() const { return os_error_; }

  private:
    std::string device_;
    int os_error_;
};

class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    virtual std::uint8_t status() = 0;
    bool ready() { return status() == kPrinterReady; }
    // Sends bytes; throws PrinterError when they cannot be delivered.
    virtual void write(std::string_view bytes) = 0;
    // Ends the current job: everything written so far goes out (a queued printer prints it).
    virtual void end_job() = 0;
};

// Converts the parallel port's status register (as the LPGETSTATUS ioctl returns it) to the
// PC status byte: the acknowledge and error lines are active low.
std::uint8_t pc_status_from_register(int reg);

// The first parallel printer: /dev/lp0 when it exists (status from LPGETSTATUS); else, when a
// default print queue exists (`lpstat -d` names one), a job for that queue given to `lp` at
// end_job; else never ready. The device path is a parameter for tests.
struct SystemPrinterOptions {
    std::string device = "/dev/lp0";
    std::string lpstat = "lpstat";  // programs looked up on PATH, run without a shell
    std::string lp = "lp";
};
std::unique_ptr<PrinterPort> open_system_printer(const SystemPrinterOptions& options);
inline std::unique_ptr<PrinterPort> open_system_printer(const std::string& device = "/dev/lp0") {
    SystemPrinterOptions options;
    options.device = device;
    return open_system_printer(options);
}

// The default print queue that `lpstat -d` names, or "" when there is none (or no lpstat).
std::string default_print_queue(const std::string& lpstat = "lpstat");

// Writes into a named file (appending), always ready; used to redirect printer output to a
// file and in tests.
class FilePrinter : public PrinterPort {
  public:
    explicit FilePrinter(std::string path);
    ~FilePrinter() override;
    std::uint8_t status() override { return kPrinterReady; }
    void write(std::string_view bytes) override;
    void end_job() override;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace term
