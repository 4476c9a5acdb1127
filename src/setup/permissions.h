// File permissions of a mail directory: kept to its owner alone, or shared by the members of
// one Unix group.
//
// A directory kept to its owner is mode 0700, every table, index and file in it 0600 ("ul.bat"
// 0700): the user table holds the passwords.
//
// A shared directory is owned by the group, setgid (so every file created in it later gets
// the group, whoever creates it) and mode 2770; every table, index and file in it is group
// readable and writable (0660; "ul.bat" 0770) and not accessible to others. The program
// itself sets its umask to 007 when it starts in a setgid directory, so the files it creates
// there later (work tables, "error.txt", "snd.bat", rebuilt indexes, packed tables) keep
// these modes.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace setup {

// The group's id; Failure when no such group exists.
gid_t group_id(const std::string& group);

// Gives the directory and every file in it to the group with the modes above. Failure
// naming the file when a change is refused (only root and members of the group may do it).
void share_with_group(const std::filesystem::path& dir, gid_t gid);

// Gives the directory and every file in it the owner-only modes above. Failure naming the
// file when a change is refused.
void keep_to_owner(const std::filesystem::path& dir);

// Sets the umask to 007 when the directory is setgid (shared by a group), so that files this
// process creates there (rebuilt indexes) stay group readable and writable.
void keep_group_modes(const std::filesystem::path& dir);

// Sets the directory's group and mode only (before the tables are made in it).
void share_directory(const std::filesystem::path& dir, gid_t gid);

struct PermissionWarning {
    std::string file;  // file name within the directory, or the directory itself
    std::string what;
};

// What would lock a member of the directory's group out, or let other users read the mail:
// in a directory shared by its group (setgid or group-writable), a directory without group
// rwx or without setgid, files of another group or without group read and write; in any
// directory that others may enter, files other than the command files (.bat) that others may
// read or write.
std::vector<PermissionWarning> permission_warnings(const std::filesystem::path& dir);

// Whether this process may use `path` as the program does (a directory: list and enter it;
// a file: read and write it), judged by access(2) with the real user and groups. nullopt when
// it may; else "permission denied: mode M, owner O, group G; " and the cure: run as a
// member of G (newgrp G), or give the directory to its users' group (tavemail-setup share).
std::optional<std::string> access_refusal(const std::filesystem::path& path);

}  // namespace setup
