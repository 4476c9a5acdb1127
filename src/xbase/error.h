// Failures of the table engine. Every failure names the file (and the field, where one is
// concerned) and carries the operating system's error code when a system call failed, so the
// error handlers above can report "open error EMAIL.DBF (2)" without guessing.
// A message says what was tried, never the system's text for the code: each front end renders
// the code once, its own way.
#pragma once

#include <stdexcept>
#include <string>

namespace xbase {

enum class ErrorKind {
    Open,        // a file could not be opened or created (os_error set)
    Busy,        // an exclusive open was refused because another handle has the file open
    Io,          // a read or write failed or came up short (os_error set when a call failed)
    Format,      // the file is not a valid DBF/NTX file, or uses an unsupported feature
    Corrupt,     // structure is damaged: index page out of range, counts out of bounds ...
    Expression,  // a key expression could not be parsed or evaluated
    Field,       // a field name that the table does not have, or a value of the wrong type
    Exclusive,   // an operation that needs exclusive access was tried on a shared open
    Lock,        // a lock that the operation needs could not be taken in the bounded time
    Unfinished,  // an index still carries the "being updated" mark of a copy that stopped
                 // part-way through an update: it may be damaged and is to be rebuilt
};

class Error : public std::runtime_error {
  public:
    Error(ErrorKind kind, std::string file, const std::string& what, int os_error = 0)
        : std::runtime_error(file.empty() ? what : file + ": " + what),
          kind_(kind),
          file_(std::move(file)),
          os_error_(os_error) {}

    ErrorKind kind() const { return kind_; }
    const std::string& file() const { return file_; }
    int os_error() const { return os_error_; }
    // What went wrong, without the file name that what() begins with.
    std::string detail() const {
        const std::string all = what();
        return file_.empty() ? all : all.substr(file_.size() + 2);
    }
    // The same error, told of `file` (a file written under a passing name, reported under the
    // name it was being written for).
    Error about(std::string file) const {
        return Error(kind_, std::move(file), detail(), os_error_);
    }

  private:
    ErrorKind kind_;
    std::string file_;
    int os_error_;
};

// A system call on `file` failed with errno `os_error` while doing `done` ("cannot open table",
// "write failed"): the one way the engine reports an operating system failure.
inline Error os_failure(ErrorKind kind, std::string file, const std::string& done, int os_error) {
    return Error(kind, std::move(file), done, os_error);
}

// Runs `step`; false when it stopped because another handle held a lock it needs past the
// bounded wait (Error Lock). The engine's try_ operations answer contention with it, as a value.
template <class Step>
bool unless_locked(Step&& step) {
    try {
        step();
        return true;
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::Lock) throw;
        return false;
    }
}

}  // namespace xbase
