// Questions asked at the terminal by the installer.
#pragma once

#include <string>

namespace setup {

// One line from standard input after showing `question` on standard error; Failure at end
// of input.
std::string ask(const std::string& question);
// As ask, without echoing what is typed when standard input is a terminal.
std::string ask_secret(const std::string& question);

}  // namespace setup
