// The command processor: runs a command line through /bin/sh -c and waits for it, with the
// terminal handed to it for the time it runs and taken back (and redrawn) afterwards.
// The command line is the caller's; callers must not splice untrusted text into it.
#pragma once

#include <string>
#include <vector>

#include "term/console.h"

namespace term {

class CommandProcessor {
  public:
    virtual ~CommandProcessor() = default;
    // Returns the command's exit status (128 + signal number when a signal ended it, -1 when
    // it could not be started).
    virtual int run(const std::string& command_line) = 0;
};

class ShellCommandProcessor : public CommandProcessor {
  public:
    explicit ShellCommandProcessor(Console& console) : console_(console) {}
    int run(const std::string& command_line) override;

  private:
    Console& console_;
};

// Records the command lines instead of running them; answers with a fixed status.
class RecordingCommandProcessor : public CommandProcessor {
  public:
    explicit RecordingCommandProcessor(int status = 0) : status_(status) {}
    int run(const std::string& command_line) override {
        commands.push_back(command_line);
        return status_;
    }
    std::vector<std::string> commands;

  private:
    int status_;
};

}  // namespace term
