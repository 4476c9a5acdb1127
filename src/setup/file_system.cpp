#include "setup/file_system.h"

#include <sys/vfs.h>

namespace setup {

std::optional<std::string> network_file_system(const std::filesystem::path& dir) {
    struct statfs fs {};
    if (::statfs(dir.c_str(), &fs) != 0) return std::nullopt;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969UL:  // NFS_SUPER_MAGIC
            return "NFS";
        case 0x517BUL:      // SMB_SUPER_MAGIC
        case 0xFF534D42UL:  // CIFS_SUPER_MAGIC
        case 0xFE534D42UL:  // SMB2_SUPER_MAGIC
            return "SMB/CIFS";
        case 0x65735546UL:  // FUSE_SUPER_MAGIC
            return "FUSE";
        default:
            return std::nullopt;
    }
}

}  // namespace setup
