/*
 * Explains a permission refusal from the mode bits alone, then words it for the user. One function
 * reduces mode and identity to a cause, and the other turns that cause into a line of text;
 * neither touches the file system, so the caller supplies the modes, ids and names. Both judge
 * directories and plain files by different needs.
 */
#include "app/access_refusal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

// The three bits of one class, as they stand for the owner (<< 6), the group (<< 3) and others.
constexpr mode_t kRead = 4, kWrite = 2, kSearch = 1;
constexpr int kOwnerShift = 6, kGroupShift = 3, kOthersShift = 0;

// For mode 0640 and the group shift, 0640 >> 3 is 064, and the mask leaves 4: read without write.
mode_t class_bits(mode_t mode, int shift) {
    return (mode >> shift) & 7;
}

mode_t needed(const FileModes& file) {
    return S_ISDIR(file.mode) ? (kWrite | kSearch) : (kRead | kWrite);
}

bool allows(mode_t bits, mode_t need) {
    return (bits & need) == need;
}

// All that is needed but writing, and no writing.
bool read_only(mode_t bits, mode_t need) {
    // Write is taken out of the need before comparing, so a file must still grant read and a
    // directory search: bits 5 on a directory count as read-only, bits 4 do not.
    return !(bits & kWrite) && allows(bits, need & ~kWrite);
}

// The effective group is tested separately because the supplementary list need not contain it.
bool member(const Identity& user, gid_t group) {
    return user.gid == group ||
           std::find(user.groups.begin(), user.groups.end(), group) != user.groups.end();
}

// The mask drops the file type, so 0100640 prints as "0640", and four digits with the terminator
// fit the buffer.
std::string octal(mode_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

}  // namespace

AccessCause access_cause(const FileModes& file, const Identity& user) {
    if (user.uid == 0) return AccessCause::None;
    const mode_t need = needed(file);
    // The owner is judged by the owner's bits even when also in the group: with mode 0460 the
    // owner lacks write and gets ReadOnly, although the group could write.
    if (user.uid == file.owner || member(user, file.group)) {
        const bool owner = user.uid == file.owner;
        const mode_t bits = class_bits(file.mode, owner ? kOwnerShift : kGroupShift);
        if (allows(bits, need)) return AccessCause::None;
        if (!read_only(bits, need)) return AccessCause::Denied;
        return owner ? AccessCause::ReadOnly : AccessCause::ReadOnlyForGroup;
    }
    const mode_t others = class_bits(file.mode, kOthersShift);
    const mode_t group = class_bits(file.mode, kGroupShift);
    if (allows(others, need)) return AccessCause::None;
    // Tested before read-only, since joining the group is the more useful answer: an outsider to a
    // 0664 file gets NotInGroup, to a 0444 file ReadOnly.
    if (allows(group, need)) return AccessCause::NotInGroup;
    // The group's write bit matters when the group can write but not read: 0424 lets others read,
    // yet ends as Denied.
    if (read_only(others, need) && !(group & kWrite)) return AccessCause::ReadOnly;
    return AccessCause::Denied;
}

std::string refusal_message(AccessCause cause, const std::string& name, const FileModes& file,
                            const std::string& owner_name, const std::string& group_name) {
    const std::string needs = S_ISDIR(file.mode) ? "the program needs to create files in it"
                                                 : "the program needs to write it";
    const std::string fix = "; ask the administrator (tavemail-setup share)";
    switch (cause) {
        case AccessCause::ReadOnly:
            return name + ": read-only (mode " + octal(file.mode) + ", owner " + owner_name +
                   "): " + needs + fix;
        case AccessCause::ReadOnlyForGroup:
            return name + ": read-only for the group " + group_name + " (mode " + octal(file.mode) +
                   "): " + needs + fix;
        case AccessCause::NotInGroup:
            return name + ": permission denied; the mail tables here belong to the group " +
                   group_name + ": ask the administrator to add you to it";
        // Neither cause has a remedy to name, so both leave the switch for the plain line below.
        case AccessCause::None:
        case AccessCause::Denied:
            break;
    }
    return name + ": permission denied";
}

}  // namespace app
