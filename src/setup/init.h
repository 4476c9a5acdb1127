// `tavemail-setup init`: a new installation in a directory: the six shared tables, their
// three indexes, the counter at 1, the setup record, twelve text lines, a default "ul.bat",
// and a first user at level 9. Refuses, changing nothing, when any table already exists.
#pragma once

#include <filesystem>
#include <string>

namespace setup {

struct FirstUser {
    std::string key;       // key name, upper case, 1..10 of A-Z 0-9 _ - .
    std::string name;      // full name in code page 437, up to 35 bytes
    std::string password;  // upper case, 1..10 characters
};

// Checks and normalises the first user's entries (the full name from UTF-8 to code page 437);
// Failure with a plain reason otherwise.
FirstUser validated_user(std::string key, std::string name, std::string password);

// Failure when the directory already holds one of the tables; nothing is written then.
void refuse_existing(const std::filesystem::path& dir);

void init_directory(const std::filesystem::path& dir, const FirstUser& admin);

}  // namespace setup
