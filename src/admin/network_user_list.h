// The network user list (ENOVELLLX, level 5 menu, in app/functions.h) runs the installation's
// own command file "ul.bat" from the mail directory. The command line is made by the program
// alone: the file's absolute path (its existing spelling in any letter case, else "ul.bat"),
// quoted for /bin/sh as one word, so that no character of the directory's name (blanks,
// quotes, "$", ";") can change what runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace app {

// The text as one word for /bin/sh: in single quotes, each single quote written as '\''.
std::string shell_word(std::string_view text);

// The command line that runs "ul.bat" of the mail directory.
std::string user_list_command(const std::filesystem::path& directory);

}  // namespace app
