/*
 * Sets the group and modes of a mail directory and of the files directly in it, and reports in
 * words what would keep people out or let others in. share_with_group and keep_to_owner change the
 * directory first and then its regular files, choosing each file's mode by is_command_file; the
 * first refused change ends them with a Failure, and the changes made before it stay.
 * permission_warnings and access_refusal change nothing: they look at what is on the disk and
 * return text.
 */
#include "setup/permissions.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/ascii.h"
#include "setup/setup_common.h"

namespace setup {

namespace {

constexpr mode_t kDirectoryMode = S_ISGID | S_IRWXU | S_IRWXG;       // 2770
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;  // 0660
constexpr mode_t kCommandMode = kFileMode | S_IXUSR | S_IXGRP;       // 0770
constexpr mode_t kOwnDirectoryMode = S_IRWXU;                        // 0700
constexpr mode_t kOwnFileMode = S_IRUSR | S_IWUSR;                   // 0600
constexpr mode_t kOwnCommandMode = kOwnFileMode | S_IXUSR;           // 0700

std::string octal(mode_t mode) {
    char buf[8];
    // The mask drops the file type bits that st_mode carries: a directory's 042770 prints as
    // "2770", a file's 0100660 as "0660".
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

std::string group_name(gid_t gid) {
    std::vector<char> buf(16384);
    group g{};
    group* found = nullptr;
    // The name found points into buf, so it is copied into the returned string before buf goes. A
    // failed lookup and a gid without an entry both fall through to the number.
    if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

void set_mode(const fs::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0)
        throw os_failure(path.string(), "mode cannot be set to " + octal(mode), errno);
}

void give(const fs::path& path, gid_t gid, mode_t mode) {
    // An owner of -1 leaves the owner as it is. A refusal throws before the mode is touched.
    if (::chown(path.c_str(), static_cast<uid_t>(-1), gid) != 0)
        throw Failure(path.string() + ": cannot be given to group " + group_name(gid) + " (" +
                      os_reason(errno) + "; only root and members of the group may)");
    // The mode comes after the group: chown can clear set-ID bits, and the former group must not
    // get the wider group access.
    set_mode(path, mode);
}

bool is_command_file(const fs::path& p) {
    // Lower-cased first, so "UL.BAT" counts as well.
    const std::string n = base::lower(p.filename().string());
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".bat") == 0;
}

}  // namespace

gid_t group_id(const std::string& name) {
    std::vector<char> buf(16384);
    group g{};
    group* found = nullptr;
    int rc = ::getgrnam_r(name.c_str(), &g, buf.data(), buf.size(), &found);
    if (rc != 0 || !found) throw Failure("no such group: " + name);
    return found->gr_gid;
}

void keep_group_modes(const fs::path& dir) {
    struct stat st {};
    // The umask belongs to the whole process, so it also reaches files created outside this
    // directory. A file asked for as 0666 then comes out as 0660.
    if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & S_ISGID)) ::umask(007);
}

void share_directory(const fs::path& dir, gid_t gid) {
    give(dir, gid, kDirectoryMode);
}

void share_with_group(const fs::path& dir, gid_t gid) {
    share_directory(dir, gid);
    for (const auto& entry : fs::directory_iterator(dir)) {
        // is_regular_file follows a link, as chown and chmod do, so links are left out by a test
        // of their own; otherwise the target, perhaps outside the directory, would be changed.
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        give(entry.path(), gid, is_command_file(entry.path()) ? kCommandMode : kFileMode);
    }
}

void keep_to_owner(const fs::path& dir) {
    set_mode(dir, kOwnDirectoryMode);
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        set_mode(entry.path(), is_command_file(entry.path()) ? kOwnCommandMode : kOwnFileMode);
    }
}

std::vector<PermissionWarning> permission_warnings(const fs::path& dir) {
    std::vector<PermissionWarning> out;
    struct stat d {};
    if (::stat(dir.c_str(), &d) != 0) return out;
    std::string dname = dir.string();
    std::string gname = group_name(d.st_gid);
    // Either bit counts as shared, so half-made sharing is noticed too: 0770 counts by its group
    // write bit and gets the setgid warning, 2750 counts by setgid and gets the rwx warning.
    bool shared = (d.st_mode & S_ISGID) || (d.st_mode & S_IWGRP);
    bool others_enter = d.st_mode & S_IXOTH;
    const std::string fix = " (tavemail-setup share --group " + gname + " fixes it)";
    if (shared) {
        if ((d.st_mode & S_IRWXG) != S_IRWXG)
            out.push_back({dname, "the group " + gname + " has mode " + octal(d.st_mode) +
                                      " on the directory, not rwx: its members cannot create "
                                      "their work tables" +
                                      fix});
        if (!(d.st_mode & S_ISGID))
            out.push_back({dname,
                           "not setgid: files created later get their creator's own "
                           "group, which locks the other members out of them" +
                               fix});
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    // directory_iterator promises no order; sorting gives the same warnings in the same order each
    // time.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        struct stat f {};
        // lstat looks at a link itself, so links are passed over, as is a file that has gone since
        // it was listed.
        if (::lstat(path.c_str(), &f) != 0 || !S_ISREG(f.st_mode)) continue;
        std::string name = path.filename().string();
        // A file of another group gets this warning alone: its group bits say nothing about the
        // directory's group.
        if (shared && f.st_gid != d.st_gid)
            out.push_back({name, "belongs to group " + group_name(f.st_gid) + ", not " + gname +
                                     ": members of " + gname + " may be locked out" + fix});
        else if (shared && (f.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
            out.push_back({name, "mode " + octal(f.st_mode) +
                                     " is not group readable and "
                                     "writable: members of " +
                                     gname + " cannot open it" + fix});
        // Asked whether or not the directory is shared, so a file can get a second warning here. A
        // file of mode 0664 is named in a 0771 directory but not in a 0770 one, which others
        // cannot pass through.
        if (others_enter && !is_command_file(path) && (f.st_mode & (S_IROTH | S_IWOTH)))
            out.push_back({name, "mode " + octal(f.st_mode) +
                                     " lets other users read or change the mail (chmod o-rwx)"});
    }
    return out;
}

std::optional<std::string> access_refusal(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;  // missing: reported as that
    const bool directory = S_ISDIR(st.st_mode);
    const int wanted = directory ? (R_OK | X_OK) : (R_OK | W_OK);
    if (::access(path.c_str(), wanted) == 0) return std::nullopt;
    // The number stands when the uid has no name to be found.
    std::string owner = std::to_string(st.st_uid);
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(st.st_uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        owner = found->pw_name;
    const std::string group = group_name(st.st_gid);
    return std::string("permission denied: mode ") + octal(st.st_mode) + ", owner " + owner +
           ", group " + group +
           (directory ? "; it must be listed and entered"
                      : "; the program must read and write it") +
           " (run as a member of the group " + group + ", e.g. after 'newgrp " + group +
           "', or as root give the directory to its users' group: tavemail-setup share --group "
           "GROUP)";
}

}  // namespace setup
