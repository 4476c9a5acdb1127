/*
 * Builds the Failure exceptions that carry a filled report beside their message text. Each builder
 * starts from report_of, adds the fields its kind of failure needs and returns the exception,
 * leaving the throw to the caller. Errors of the database engine come in through engine_failure,
 * which picks a builder by error kind, or fills in the report itself where extra fields are
 * needed.
 */
#include "screen/failure.h"

#include <filesystem>
#include <utility>

#include "base/ascii.h"
#include "screen/disk_failure.h"

namespace screen {

namespace {

std::string describe(const FailureReport& r) {
    std::string s = "Proc " + r.NAME + " line " + std::to_string(r.LINE) + ", " + r.INFO;
    if (!r.file.empty()) s += " " + r.file;
    return s;
}

// A report naming the procedure, the line and what went wrong; the rest blank.
FailureReport report_of(std::string name, int line, std::string info) {
    FailureReport r;
    r.NAME = std::move(name);
    r.LINE = line;
    r.INFO = std::move(info);
    return r;
}

}  // namespace

// The base class is initialised first, so describe reads the report before the last initialiser
// moves it away.
Failure::Failure(FailureKind kind, FailureReport report)
    : std::runtime_error(describe(report)), kind_(kind), report_(std::move(report)) {}

Failure zero_divide(std::string name, int line, bool remainder, double dividend, double divisor) {
    FailureReport r = report_of(std::move(name), line, "zero divide");
    // A remainder of 7 by 0 gives MODEL "_1 % _2" with _1 as 7 and _2 as 0, so the operands can be
    // matched to the model.
    r.MODEL = remainder ? "_1 % _2" : "_1 / _2";
    r._1 = xbase::Value::of_number(dividend);
    r._2 = xbase::Value::of_number(divisor);
    return Failure(FailureKind::Expression, std::move(r));
}

Failure undefined_name(std::string name, int line, std::string info, std::string missing) {
    FailureReport r = report_of(std::move(name), line, std::move(info));
    r._1 = xbase::Value::of_text(std::move(missing));
    return Failure(FailureKind::Undefined, std::move(r));
}

Failure open_failure(std::string name, int line, std::string model, std::string file, int os_error,
                     bool network_refusal) {
    FailureReport r = report_of(std::move(name), line, "open error");
    r.MODEL = std::move(model);
    // The name is stored twice: failure_text takes it from _1 for open failures, describe from
    // file. This copy must come before the move on the next line.
    r._1 = xbase::Value::of_text(file);
    r.file = std::move(file);
    r.os_error = os_error;
    r.network_refusal = network_refusal;
    return Failure(FailureKind::Open, std::move(r));
}

Failure database_failure(std::string name, int line, std::string info, std::string file) {
    FailureReport r = report_of(std::move(name), line, std::move(info));
    r.file = std::move(file);
    return Failure(FailureKind::Database, std::move(r));
}

Failure misc_failure(std::string name, int line, std::string info, std::string model,
                     std::string file) {
    FailureReport r = report_of(std::move(name), line, std::move(info));
    r.MODEL = std::move(model);
    r.file = std::move(file);
    return Failure(FailureKind::Misc, std::move(r));
}

namespace {

// What a damaged or foreign file is called: "database file corrupted" for a table (.DBF),
// "index file corrupted" for an index and for a file of no known kind.
std::string corrupted(const std::string& file) {
    // Upper-casing first makes mail.dbf count as a table too.
    const std::string ext = base::upper(std::filesystem::path(file).extension().string());
    return ext == ".DBF" ? "database file corrupted" : "index file corrupted";
}

}  // namespace

Failure engine_failure(const xbase::Error& error, std::string name, int line, std::string model) {
    // Only the last part of the path is kept, so data/MAIL.DBF is reported as MAIL.DBF.
    std::string file = std::filesystem::path(error.file()).filename().string();
    switch (error.kind()) {
        case xbase::ErrorKind::Open:
        case xbase::ErrorKind::Io: {
            // The file name is copied here, not moved, because the disk cause below still needs
            // it.
            Failure f =
                open_failure(std::move(name), line, std::move(model), file, error.os_error());
            if (!is_disk_failure(error)) return f;
            // A copy of the report receives the cause and goes into a new Failure; describe does
            // not use the cause, so the message text stays the same.
            FailureReport r = f.report();
            r.cause = disk_cause(error.os_error()) + ": " + file;
            return Failure(FailureKind::Open, std::move(r));
        }
        case xbase::ErrorKind::Busy:
            return open_failure(std::move(name), line, std::move(model), file, error.os_error(),
                                true);
        case xbase::ErrorKind::Exclusive:
            return database_failure(std::move(name), line, "exclusive required", std::move(file));
        case xbase::ErrorKind::Lock:
            return database_failure(std::move(name), line, "lock required", std::move(file));
        case xbase::ErrorKind::Corrupt:
        case xbase::ErrorKind::Format:
        case xbase::ErrorKind::Unfinished: {
            // The words are worked out in a statement of their own because argument order is
            // unspecified: inside the call, file might already have been moved from.
            std::string info = corrupted(file);
            return database_failure(std::move(name), line, std::move(info), std::move(file));
        }
        case xbase::ErrorKind::Expression: {
            FailureReport r = report_of(std::move(name), line, "expression error");
            r.file = std::move(file);
            return Failure(FailureKind::Expression, std::move(r));
        }
        // A Field error leaves the switch and is reported as the type mismatch below.
        case xbase::ErrorKind::Field:
            break;
    }
    return misc_failure(std::move(name), line, "type mismatch", {}, std::move(file));
}

}  // namespace screen
