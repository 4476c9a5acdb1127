// The file system a directory is on, as the report names it: what a sync costs depends on it
// (a file system in memory, tmpfs, makes fdatasync a no-op; ext4 or an overlay on a disk
// waits for the device).
//
// The mount is the entry of /proc/self/mountinfo whose device numbers are the directory's
// (st_dev), so an overlay or a bind mount is named as itself; where no entry matches, the
// statfs type alone names it.
#pragma once

#include <string>

namespace bench {

struct FileSystem {
    // "ext4 (/dev/vda on /), statfs type 0xef53"; "unknown" parts where a call failed.
    std::string text;
    bool no_disk = false;  // tmpfs or ramfs: nothing a sync does reaches a device
};

FileSystem file_system_of(const std::string& dir);

}  // namespace bench
