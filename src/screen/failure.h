// Run-time failures and the end of the program, carried as exceptions.
//
// A Failure carries the items its handler needs: the procedure (NAME, "<startup>" before any
// procedure runs), the LINE within it, the description INFO, the operation's template MODEL
// ("_1 / _2", "_1 % _2", "USE" ...), the operands _1.._3, and for file failures the file name
// and the operating system's error code. The kind picks the handler (see handlers.h).
//
// ProgramEnd ends the program in an orderly way: it unwinds to the program's top, where the
// tables are closed and the terminal is given back. Nothing below the top calls exit().
#pragma once

#include <stdexcept>
#include <string>

#include "xbase/error.h"
#include "xbase/value.h"

namespace screen {

enum class FailureKind {
    Expression,  // EXPR_ERROR
    Undefined,   // UNDEF_ERRO
    Misc,        // MISC_ERROR
    Open,        // OPEN_ERROR
    Database,    // DB_ERROR
    Printer,     // PRINT_ERRO
};

struct FailureReport {
    std::string NAME = "<startup>";
    int LINE = 0;
    std::string INFO;
    std::string MODEL;
    xbase::Value _1, _2, _3;
    std::string file;              // the file concerned, when there is one
    int os_error = 0;              // errno of the failed system call, 0 when none
    bool network_refusal = false;  // an open refused because another station holds the file
    // A write or sync the disk refused (disk_failure.h): the cause in words and the file,
    // shown under the error box's text ("disk full: EMAILUSR.DBF"); "" for any other failure.
    std::string cause;
};

class Failure : public std::runtime_error {
  public:
    Failure(FailureKind kind, FailureReport report);

    FailureKind kind() const { return kind_; }
    const FailureReport& report() const { return report_; }

  private:
    FailureKind kind_;
    FailureReport report_;
};

// Builders for the common rows; each fills the items the handler of its kind reads.
Failure zero_divide(std::string name, int line, bool remainder, double dividend, double divisor);
Failure undefined_name(std::string name, int line, std::string info, std::string missing);
Failure open_failure(std::string name, int line, std::string model, std::string file, int os_error,
                     bool network_refusal = false);
Failure database_failure(std::string name, int line, std::string info, std::string file = {});
Failure misc_failure(std::string name, int line, std::string info, std::string model = {},
                     std::string file = {});

// A table engine error as the failure of its row, naming the file the error names (its last
// component): Open and Io become "open error" with the file's name and OS error code (Busy as
// a network refusal), Exclusive "exclusive required", Lock "lock required", Corrupt, Format
// and Unfinished "index file corrupted" ("database file corrupted" for a .DBF), Expression
// "expression error", Field "type mismatch" (outside an expression). A disk's failure carries
// its cause as well (FailureReport::cause).
Failure engine_failure(const xbase::Error& error, std::string name, int line,
                       std::string model = "USE");

class ProgramEnd : public std::exception {
  public:
    enum class Reason {
        Normal,      // the user left the program
        Fatal,       // a run-time failure was reported and logged
        Quit,        // "Q" at the printer prompt
        PrintBreak,  // "B" at the printer prompt: the print and its callers are abandoned
        Multiple,    // a second failure while a handler was running
        Unreachable, // the file server did not answer within the copy's wait
    };
    explicit ProgramEnd(Reason reason = Reason::Normal) : reason_(reason) {}
    Reason reason() const { return reason_; }
    const char* what() const noexcept override { return "program end"; }

  private:
    Reason reason_;
};

}  // namespace screen
