#include "setup/file_system.h"

#include <fstream>
#include <sstream>

#include "xbase/file_system.h"

namespace setup {

namespace {

// The type of the mount that holds `dir`, from /proc/self/mounts (the longest mount point
// that contains it); empty when it cannot be told.
std::string mount_type(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::string path = std::filesystem::weakly_canonical(dir, ec).string();
    std::ifstream in("/proc/self/mounts");
    std::string line, best_point, best_type;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        const bool holds = point == "/" || path == point ||
                           (path.size() > point.size() &&
                            path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
        if (holds && point.size() >= best_point.size()) {
            best_point = point;
            best_type = type;
        }
    }
    return best_type;
}

}  // namespace

std::optional<std::string> network_file_system(const std::filesystem::path& dir) {
    const std::string kind = xbase::network_file_system_name(dir);
    if (kind.empty()) return std::nullopt;
    if (kind != "FUSE") return kind;
    const std::string type = mount_type(dir);
    if (type == "fuse.glusterfs") return "GlusterFS (FUSE)";
    if (type.rfind("fuse.", 0) == 0) return type.substr(5) + " (FUSE)";
    return kind;
}

}  // namespace setup
