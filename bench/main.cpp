// tavemail-bench: the table engine against SQLite on the same synthetic office, and against an
// earlier build of itself (--baseline). Options: options.h.
//
// Every side runs in its own freshly started process (this program again, with --side), on
// its own fresh directory, so each starts cold and its peak resident memory is its own. The
// sides run --rounds times (2), one after the other in turn, and the best time of each
// operation counts, so that a machine busier for a while does not decide a ratio. In these
// steps the engine commits nothing (it syncs only what it syncs by itself: the counter before
// a number is handed out, a packed table or a rebuilt index before its name leads to it);
// SQLite runs in WAL mode with synchronous=OFF for the headline ratio and once more with
// synchronous=NORMAL. Besides the
// one-process operations, each round runs the many-copies steps (copies.h): --processes
// processes sending at once into one directory, and as many reading while two send, checked
// afterwards for lost or doubly numbered messages. --baseline PATH runs another build of this
// program as a third side, "engine before", and the engine now is judged against it.
// --scaling runs everything again at ten times the messages, once with the same users and
// once with ten times the users (so that each user's own mail stays the same), and shows how
// the per-unit cost of the selections and the sends grew. The run ends with the targets it
// misses (targets.h).
//
// The durable side (rounds.h) measures the writes that must be on the disk before the user is
// told: the single sends and --processes processes sending at once, every engine send synced
// as the program syncs it, against SQLite with synchronous=FULL. What a sync costs depends on
// the file system the run's directory is on (--dir; /tmp by default), so the report names it.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_system.h"
#include "options.h"
#include "rounds.h"
#include "tables.h"
#include "targets.h"

namespace bench {

long peak_rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

namespace {

// A side process: the steps its options name.
int run_as_side(const Args& a) {
    const bool engine = a.side_name == "engine";
    if (!engine && a.side_name != "sqlite") return 2;
    if (a.step == "copies" || a.step == "durable-copies")
        return engine ? run_engine_copies(a.side) : run_sqlite_copies(a.side);
    if (a.step == "durable")
        return engine ? run_engine_durable(a.side) : run_sqlite_durable(a.side);
    if (a.step == "pack") return engine ? run_engine_pack(a.side) : 2;
    return engine ? run_engine(a.side) : run_sqlite(a.side);
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    try {
        Args a = parse_args(argc, argv);
        if (!a.side_name.empty()) {
            const int status = run_as_side(a);
            if (status == 2) std::fprintf(stderr, "usage: no such side or step\n");
            return status;
        }
        // A directory of the run's own, under --dir when given: what is removed at the end is
        // only ever what the run made.
        {
            std::string tmpl =
                (a.dir.empty() ? std::string("/tmp") : a.dir) + "/tavemail-bench-XXXXXX";
            if (!::mkdtemp(tmpl.data()))
                throw std::runtime_error("mkdtemp " + tmpl + ": " + std::strerror(errno));
            a.dir = tmpl;
        }
        // What a sync costs depends on the file system: the report says which one it ran on.
        const FileSystem fs = file_system_of(a.dir);
        std::printf("bench directory %s: %s\n", a.dir.c_str(), fs.text.c_str());
        if (fs.no_disk)
            std::printf(
                "  (a file system in memory: a sync costs nothing here, so the durable side "
                "says nothing about a disk; give --dir on a disk's file system)\n");
        // The generated files go when the run ends, also when a side fails.
        struct Cleanup {
            const Args& a;
            ~Cleanup() {
                std::error_code ec;
                if (!a.keep) std::filesystem::remove_all(a.dir, ec);
            }
        } cleanup{a};
        // Every size asked for; with --scaling also ten times the first size's mail with the
        // same users (each user's own mail grows tenfold too), and with ten times the users
        // (each user's own mail stays).
        std::vector<Run> runs;
        for (std::uint32_t n : a.sizes) runs.push_back(run_size(a, n, a.side.users));
        if (a.scaling) {
            const std::uint32_t n = a.sizes.front();
            runs.push_back(run_size(a, n * 10, a.side.users));
            runs.push_back(run_size(a, n * 10, a.side.users * 10));
        }
        for (const Run& r : runs) {
            print_operations(r, a.side);
            print_copies(r, a.side);
            print_durable(r, a.side, fs);
            print_against_before(r, a);
        }
        print_scaling(runs);
        print_targets(runs, a);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavemail-bench: %s\n", e.what());
        return 1;
    }
}
