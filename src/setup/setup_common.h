// Shared pieces of the installer's commands: the problem report and the message a failure
// leaves on standard error.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace setup {

namespace fs = std::filesystem;

// A failure of a command: one line naming the file, printed as "tavemail-setup: <what>".
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The directory a command works on; Failure when it is missing or not a directory.
fs::path existing_directory(const std::string& dir);

}  // namespace setup
