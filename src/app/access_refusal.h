// Why the permission bits of a file or directory keep a user from what the program needs of it,
// and the line that tells the user so on standard error before the terminal is taken.
//
// The program reads and writes every shared table and index, and creates files in the mail
// directory (work tables, rebuilt indexes, "error.txt"). The bits grant by one class alone:
// the owner's bits for the owner, else the group's for a member of the file's group (by the
// effective or a supplementary group), else the others'. Effective user id 0 is never refused
// by the bits. What is needed: read and write of a file, write and search of a directory.
// The cause, for a user whom the bits refuse:
//   ReadOnly          the class that applies may do all but write, and joining the file's
//                     group would not help: for the owner the owner's bits, for a user outside
//                     the group the others' bits, with the group's denying write as well
//   ReadOnlyForGroup  a member of the file's group (not the owner) whose group bits may do all
//                     but write
//   NotInGroup        a user outside the file's group (not the owner) whom the others' bits
//                     refuse and the group's bits would let in
//   Denied            any other refusal (a file that may not be read, a directory that may not
//                     be searched)
// None when the bits allow it all; a refusal then comes from elsewhere (an access control list,
// a security module) and is told as Denied would be.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace app {

struct FileModes {    // the fields of stat() that decide
    mode_t mode = 0;  // st_mode: the type and the permission bits
    uid_t owner = 0;
    gid_t group = 0;
};

struct Identity {  // the user's effective ids and supplementary groups
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

enum class AccessCause { None, ReadOnly, ReadOnlyForGroup, NotInGroup, Denied };

AccessCause access_cause(const FileModes& file, const Identity& user);

// The line for a refusal of `cause` (None as Denied), naming the file (or directory) `name`;
// owner_name and group_name are the names of file.owner and file.group.
//   ReadOnly:          "NAME: read-only (mode 0444, owner alice): the program needs to write
//                      it; ask the administrator (tavemail-setup share)"
//   ReadOnlyForGroup:  "NAME: read-only for the group office (mode 0640): the program needs to
//                      write it; ask the administrator (tavemail-setup share)"
//   NotInGroup:        "NAME: permission denied; the mail tables here belong to the group
//                      office: ask the administrator to add you to it"
//   Denied, None:      "NAME: permission denied"
// For a directory "the program needs to create files in it" stands for "... to write it".
std::string refusal_message(AccessCause cause, const std::string& name, const FileModes& file,
                            const std::string& owner_name, const std::string& group_name);

}  // namespace app
