// The name of the network file system a mail directory is on, for what `tavemail-setup check`
// says of it: the kind the program decides from statfs() (xbase/file_system.h), made precise
// by the mount's type where the kind is FUSE ("GlusterFS (FUSE)", "sshfs (FUSE)").
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace setup {

// nullopt for a local file system.
std::optional<std::string> network_file_system(const std::filesystem::path& dir);

}  // namespace setup
