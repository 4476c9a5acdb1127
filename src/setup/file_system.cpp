/*
 * Tells which network file system holds a directory and which of its client settings endanger
 * shared tables. The kind comes from the xbase library. Only for "FUSE" is the mount table
 * searched for the real type, and only for GlusterFS are the client's settings read, adding faults
 * to the result. Files that cannot be read lead to a less detailed answer, not to an error.
 */
#include "setup/file_system.h"

#include <fstream>
#include <iterator>
#include <sstream>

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
    // The mount table lists real paths, so links are resolved before comparing. On an error the
    // path is empty and only "/" can match.
    const std::string path = fs::weakly_canonical(dir, ec).string();
    std::ifstream in("/proc/self/mounts");
    std::string line;
    Mount best;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        // The character after the mount point must be a slash, so /mnt/mail does not hold
        // /mnt/mailbox. "/" needs its own test because it already ends in one.
        const bool holds = point == "/" || path == point ||
                           (path.size() > point.size() &&
                            path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
        // With equal length the later line wins, since a later mount on the same point covers the
        // earlier one.
        if (holds && point.size() >= best.point.size()) best = {point, type};
    }
    return best;
}

// A file that cannot be opened reads as empty, and read_gluster_settings relies on this.
std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The client-side caches of a GlusterFS volume: the translator type and the volume option
// that turns it off.
struct Cache {
    const char* type;
    const char* option;
};
// The option cannot be worked out from the type: md-cache is turned off by
// performance.stat-prefetch.
constexpr Cache kGlusterCaches[] = {
    {"performance/write-behind", "performance.write-behind"},
    {"performance/open-behind", "performance.open-behind"},
    {"performance/quick-read", "performance.quick-read"},
    {"performance/md-cache", "performance.stat-prefetch"},
    {"performance/io-cache", "performance.io-cache"},
    {"performance/read-ahead", "performance.read-ahead"},
    {"performance/readdir-ahead", "performance.readdir-ahead"},
    {"performance/nl-cache", "performance.nl-cache"},
};

// The mount options a GlusterFS client needs, as they stand on its command line.
struct MountOption {
    // Includes the "=", so what follows it in a word is the value. In `accepted`, the first value
    // is the one shown in the fault, and unused places are null.
    const char* option;
    const char* accepted[4];
};
constexpr MountOption kGlusterOptions[] = {
    {"--direct-io-mode=", {"enable", "yes", "on", "true"}},
    {"--attribute-timeout=", {"0"}},
    {"--entry-timeout=", {"0"}},
    {"--negative-timeout=", {"0"}},
};

// Leaves `nfs` untouched unless both the graph and the command line can be read. An empty fault
// list thus means something only when settings_seen is true. The caches found are held in `on`
// until the command line has been read.
void read_gluster_settings(const fs::path& root, NetworkFileSystem& nfs) {
    const fs::path meta = root / ".meta";
    std::error_code ec;
    fs::directory_iterator graph(meta / "graphs" / "active", ec);
    if (ec) return;
    std::vector<std::string> on;
    for (const fs::directory_entry& e : graph) {
        std::string type = read_file(e.path() / "type");
        while (!type.empty() && (type.back() == '\n' || type.back() == ' ')) type.pop_back();
        for (const Cache& c : kGlusterCaches)
            if (type == c.type) on.push_back(c.option);
    }
    const std::string cmdline = read_file(meta / "cmdline");
    if (cmdline.empty()) return;
    nfs.settings_seen = true;
    for (const std::string& option : on)
        nfs.faults.push_back("the volume's client cache " + option +
                             " is on: a copy can read old contents under its lock and give a "
                             "message number twice; turn it off (gluster volume set VOLUME " +
                             option + " off)");
    std::istringstream words(cmdline);
    std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
    for (const MountOption& o : kGlusterOptions) {
        bool good = false;
        // Works on a copy, because quotes and commas at the end are cut off before comparing:
        // --entry-timeout=0" gives the value 0. One accepted occurrence is enough. A missing
        // option and a value such as 600 both count as a fault.
        for (std::string a : args) {
            while (!a.empty() && (a.back() == '"' || a.back() == ',')) a.pop_back();
            if (a.rfind(o.option, 0) != 0) continue;
            const std::string value = a.substr(std::string(o.option).size());
            for (const char* accepted : o.accepted)
                if (accepted && value == accepted) good = true;
        }
        if (!good)
            nfs.faults.push_back(std::string("mounted without ") + o.option + o.accepted[0] +
                                 ": the client keeps what another client changed; mount with "
                                 "direct-io-mode=enable,attribute-timeout=0,entry-timeout=0,"
                                 "negative-timeout=0");
    }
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
        read_gluster_settings(mount.point, nfs);
    } else if (mount.type.rfind("fuse.", 0) == 0) {
        // Drops the five characters of "fuse.". A type without that prefix, or no mount found,
        // keeps the name "FUSE".
        nfs.name = mount.type.substr(5) + " (FUSE)";
    }
    return nfs;
}

}  // namespace setup
