// The network file system a mail directory is on, for what `tavemail-setup check` says of it:
// the kind the program decides from statfs() (xbase/file_system.h), made precise by the mount's
// type where the kind is FUSE ("GlusterFS (FUSE)", "sshfs (FUSE)"), and, where the client shows
// them, the settings that would let it keep data or attributes that another client changed.
//
// A GlusterFS client shows its own set-up under the hidden directory .meta at the mount's
// root: graphs/active/<name>/type names every translator of the volume graph it runs
// ("performance/write-behind" ...), and cmdline its command line (the mount options).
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
    // Each setting that lets the client serve old contents, said with its remedy.
    std::vector<std::string> faults;
};

// nullopt for a local file system.
std::optional<NetworkFileSystem> network_file_system(const std::filesystem::path& dir);

}  // namespace setup
