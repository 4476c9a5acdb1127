// What a GlusterFS client shows of its own set-up, for what `tavemail-setup check` says of a
// mail directory on it: the settings that would let it keep data or attributes that another
// client changed, and the settings that decide what becomes of the copies' locks when its
// connection to the server breaks.
//
// A client shows its set-up under the hidden directory .meta at the mount's root:
//   cmdline                          its command line (the mount options)
//   graphs/active/<name>/type        the type of every translator of the volume graph it runs
//                                    ("performance/write-behind", "protocol/client" ...)
//   graphs/active/<name>/options/<option>
//                                    each option as the graph was built (at the mount, or when
//                                    the client last loaded a changed graph): a volume option
//                                    changed since reaches the running client without a new
//                                    graph and shows here only once it builds one again
//   graphs/active/<name>/private     the translator's running state; for protocol/client
//                                    "ping_timeout = N", the time it runs with
#pragma once

#include <filesystem>

#include "setup/file_system.h"

namespace setup {

// Reads the client set-up of the GlusterFS mount at `root` into `nfs`: settings_seen when the
// client shows it, a fault for each setting that is wrong for the program and a settings line
// for each that is right.
void read_gluster_client(const std::filesystem::path& root, NetworkFileSystem& nfs);

}  // namespace setup
