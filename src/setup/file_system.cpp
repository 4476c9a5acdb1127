/*
 * Names the network file system under a directory. A kind other than FUSE is returned as it is;
 * for FUSE the mount table supplies the precise type, and for GlusterFS also the mount point from
 * which the client's settings are read.
 */
#include "setup/file_system.h"

#include <fstream>
#include <sstream>

#include "setup/gluster_client.h"
#include "xbase/file_system.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

struct Mount {
    std::string point;
    std::string type;
};

// The mount that holds `dir`, from /proc/self/mounts (the longest mount point that contains
// it); empty when it cannot be told.
Mount mount_of(const fs::path& dir) {
    std::error_code ec;
    const std::string path = fs::weakly_canonical(dir, ec).string();
    std::ifstream in("/proc/self/mounts");
    std::string line;
    Mount best;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        // The character after the prefix must be a slash, so /mail holds /mail/a but not /mailbox.
        const bool holds = point == "/" || path == point ||
                           (path.size() > point.size() &&
                            path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
        // With >=, the later of two mounts on the same point wins, as it covers the earlier.
        if (holds && point.size() >= best.point.size()) best = {point, type};
    }
    return best;
}

}  // namespace

std::optional<NetworkFileSystem> network_file_system(const fs::path& dir) {
    const std::string kind = xbase::network_file_system_name(dir);
    if (kind.empty()) return std::nullopt;
    NetworkFileSystem nfs;
    nfs.name = kind;
    if (kind != "FUSE") return nfs;
    const Mount mount = mount_of(dir);
    if (mount.type == "fuse.glusterfs") {
        nfs.name = "GlusterFS (FUSE)";
        read_gluster_client(mount.point, nfs);
    } else if (mount.type.rfind("fuse.", 0) == 0) {
        // "fuse.sshfs" gives "sshfs (FUSE)"; a type without the prefix leaves plain "FUSE".
        nfs.name = mount.type.substr(5) + " (FUSE)";
    }
    return nfs;
}

}  // namespace setup
