#include "setup/gluster_client.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace setup {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The client-side caches of a GlusterFS volume: the translator type and the volume option
// that turns it off.
struct Cache {
    const char* type;
    const char* option;
};
constexpr Cache kCaches[] = {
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
    const char* option;
    const char* accepted[4];
};
constexpr MountOption kMountOptions[] = {
    {"--direct-io-mode=", {"enable", "yes", "on", "true"}},
    {"--attribute-timeout=", {"0"}},
    {"--entry-timeout=", {"0"}},
    {"--negative-timeout=", {"0"}},
};

// The spellings of a GlusterFS boolean option that turn it on.
bool is_on(const std::string& value) {
    return value == "on" || value == "yes" || value == "true" || value == "enable" || value == "1";
}

// The value `key = VALUE` of a translator's private dump; empty when it shows none.
std::string private_value(const fs::path& translator, const std::string& key) {
    std::istringstream in(read_file(translator / "private"));
    const std::string prefix = key + " = ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return trimmed(line.substr(prefix.size()));
    return {};
}

// The seconds a protocol/client translator waits on a server that does not answer: the
// running value where its private dump shows it (a changed volume option reaches it there
// without a new graph), else the one its graph was built with; -1 when neither shows one.
long ping_timeout(const fs::path& client) {
    std::string text = private_value(client, "ping_timeout");
    if (text.empty()) text = trimmed(read_file(client / "options" / "ping-timeout"));
    long seconds = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return ec == std::errc() && end == text.data() + text.size() ? seconds : -1;
}

void check_caches(const std::vector<std::string>& on, const std::string& cmdline,
                  NetworkFileSystem& nfs) {
    const std::size_t before = nfs.faults.size();
    for (const std::string& option : on)
        nfs.faults.push_back("the volume's client cache " + option +
                             " is on: a copy can read old contents under its lock and give a "
                             "message number twice; turn it off (gluster volume set VOLUME " +
                             option + " off)");
    std::istringstream words(cmdline);
    std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
    for (const MountOption& o : kMountOptions) {
        bool good = false;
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
    if (nfs.faults.size() == before)
        nfs.settings.push_back(
            "no client cache, direct I/O, no attribute, entry or negative caching");
}

// client.strict-locks: when the connection to the server breaks, the server drops every lock
// the client held; with the option on, the client then refuses to reopen a file that held
// locks, so the copy's next call on it fails and the copy learns that its locks are gone.
// Without it the client reopens the file silently and the copy goes on as if it held them.
void check_strict_locks(const std::vector<fs::path>& clients, NetworkFileSystem& nfs) {
    if (clients.empty()) return;
    std::string off;  // how the graph has it, where a translator has it other than on
    for (const fs::path& client : clients) {
        const std::string value = trimmed(read_file(client / "options" / "strict-locks"));
        if (!is_on(value) && off.empty())
            off = value.empty() ? "no client.strict-locks" : "client.strict-locks " + value;
    }
    if (off.empty()) {
        nfs.settings.push_back(
            "client.strict-locks on: when its connection to the server breaks, the client "
            "reopens no file that held locks (the server has dropped them), so a copy finds out "
            "instead of going on without its locks");
        return;
    }
    nfs.faults.push_back(
        "the client's volume graph has " + off +
        ": when its connection to the server breaks (the server restarts, the network drops) "
        "the server drops the client's locks and the client reopens the files without them, "
        "so copies go on as if they held them and can lose mail they have acknowledged; turn "
        "it on (gluster volume set VOLUME client.strict-locks on; a client that is running "
        "takes it at once, but shows it here only once it is mounted again)");
}

// network.ping-timeout, said for what it does to the copies' locks. How long the server keeps
// the locks of a client that is cut off from it is the bricks' server.tcp-user-timeout, which
// no client shows.
void tell_ping_timeout(const std::vector<fs::path>& clients, NetworkFileSystem& nfs) {
    long low = -1, high = -1;
    for (const fs::path& client : clients) {
        const long seconds = ping_timeout(client);
        if (seconds < 0) continue;
        low = low < 0 ? seconds : std::min(low, seconds);
        high = std::max(high, seconds);
    }
    if (low < 0) return;
    const std::string value =
        low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
    nfs.settings.push_back(
        "network.ping-timeout " + value +
        " s: how long the client waits on a server that does not answer before it drops the "
        "connection, and the server with it every lock of the client's copies; how long the "
        "server keeps the locks of a client cut off from it is the bricks' "
        "server.tcp-user-timeout, which a client does not show (see NETWORK FILE SYSTEMS in "
        "tavemail-setup(8))");
}

}  // namespace

void read_gluster_client(const fs::path& root, NetworkFileSystem& nfs) {
    const fs::path meta = root / ".meta";
    std::error_code ec;
    fs::directory_iterator graph(meta / "graphs" / "active", ec);
    if (ec) return;
    std::vector<std::string> caches;
    std::vector<fs::path> clients;
    for (const fs::directory_entry& e : graph) {
        const std::string type = trimmed(read_file(e.path() / "type"));
        for (const Cache& c : kCaches)
            if (type == c.type) caches.push_back(c.option);
        if (type == "protocol/client") clients.push_back(e.path());
    }
    const std::string cmdline = read_file(meta / "cmdline");
    if (cmdline.empty()) return;
    nfs.settings_seen = true;
    check_caches(caches, cmdline, nfs);
    check_strict_locks(clients, nfs);
    tell_ping_timeout(clients, nfs);
}

}  // namespace setup
