// The network file system a mail directory is on, for what `tavemail-setup check` says of it:
// the kind the program decides from statfs() (xbase/file_system.h), made precise by the mount's
// type where the kind is FUSE ("GlusterFS (FUSE)", "sshfs (FUSE)"), and, where the client shows
// them (a GlusterFS client: setup/gluster_client.h), the settings that would let it keep data
// or attributes that another client changed or lose the copies' locks unnoticed, and those that
// are as the program needs them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct NetworkFileSystem {
    std::string name;  // "NFS", "SMB/CIFS", "GlusterFS (FUSE)" ...
    // Whether the client's settings could be read (else `faults` says nothing).
    bool settings_seen = false;
    // Each setting that lets the client serve old contents or lose the copies' locks unnoticed,
    // said with its remedy: the directory is not sound.
    std::vector<std::string> faults;
    // Each setting found as the program needs it, said with what it does.
    std::vector<std::string> settings;
};

// nullopt for a local file system.
std::optional<NetworkFileSystem> network_file_system(const std::filesystem::path& dir);

}  // namespace setup
