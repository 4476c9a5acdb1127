#include "file_system.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

// The name of a statfs f_type, for the file systems a bench is likely to run on.
const char* type_name(unsigned long type) {
    switch (type) {
        case 0xEF53:
            return "ext2/3/4";
        case 0x01021994:
            return "tmpfs";
        case 0x858458F6:
            return "ramfs";
        case 0x794C7630:
            return "overlay";
        case 0x58465342:
            return "xfs";
        case 0x9123683E:
            return "btrfs";
        case 0x2FC12FC1:
            return "zfs";
        case 0xF2F52010:
            return "f2fs";
        case 0x6969:
            return "nfs";
        case 0xFE534D42:
            return "smb2";
        case 0xFF534D42:
            return "cifs";
        case 0x65735546:
            return "fuse";
        case 0x01021997:
            return "9p";
        default:
            return nullptr;
    }
}

// The fields of the mountinfo line for device `dev`: file system type, source and mount point.
struct Mount {
    std::string type, source, point;
};
bool mount_of(dev_t dev, Mount& m) {
    std::ifstream in("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        // id parent major:minor root point options [optional...] - type source super-options
        std::istringstream f(line);
        std::string id, parent, devno, root, point;
        f >> id >> parent >> devno >> root >> point;
        if (devno != wanted) continue;
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream rest(line.substr(dash + 3));
        Mount here;
        rest >> here.type >> here.source;
        here.point = point;
        // The last matching entry is the one mounted over the others.
        m = here;
        found = true;
    }
    return found;
}

}  // namespace

FileSystem file_system_of(const std::string& dir) {
    FileSystem fs;
    struct statfs sf {};
    const bool have_type = ::statfs(dir.c_str(), &sf) == 0;
    const auto type = have_type ? static_cast<unsigned long>(sf.f_type) : 0UL;
    struct stat st {};
    Mount m;
    const bool have_mount = ::stat(dir.c_str(), &st) == 0 && mount_of(st.st_dev, m);
    const char* by_type = have_type ? type_name(type) : nullptr;
    fs.text = have_mount ? m.type + " (" + m.source + " on " + m.point + ")"
              : by_type  ? std::string(by_type)
                         : std::string("unknown");
    if (have_type) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", type);
        fs.text += std::string(", statfs type ") + hex;
    }
    fs.no_disk = (have_type && (type == 0x01021994 || type == 0x858458F6)) ||
                 (have_mount && (m.type == "tmpfs" || m.type == "ramfs"));
    return fs;
}

}  // namespace bench
