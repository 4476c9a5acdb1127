// The kind of file system a mail directory is on, for the warning `tavemail-setup check`
// gives about network file systems: the copies coordinate through flock() and byte-range
// locks, which a network file system must carry between clients (on NFS, flock() is
// emulated as a byte-range lock over the whole file, which conflicts with record locks).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace setup {

// "NFS", "SMB/CIFS" or "FUSE" (sshfs and the like) when the directory is on one; nullopt for
// a local file system or when it cannot be told.
std::optional<std::string> network_file_system(const std::filesystem::path& dir);

}  // namespace setup
