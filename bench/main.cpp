// tavemail-bench: the table engine against SQLite on the same synthetic office.
//
//   tavemail-bench [--messages N] [--users N] [--sends N] [--rounds N] [--scaling] [--dir DIR]
//                  [--keep]
//
// Every side runs in its own freshly started process (this program again, with --side), on
// its own fresh directory, so each starts cold and its peak resident memory is its own. The
// sides run --rounds times (2), one after the other in turn, and the best time of each
// operation counts, so that a machine busier for a while does not decide a ratio. The
// engine writes through to the operating system without fsync; SQLite runs in WAL mode with
// synchronous=OFF for the headline ratio and once more with synchronous=NORMAL. --scaling
// runs everything again at ten times the messages, once with the same users and once with ten
// times the users (so that each user's own mail stays the same), and shows how the per-unit
// cost of the selections and the sends grew.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"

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

namespace fs = std::filesystem;
using Figures = std::map<std::string, double>;

struct Args {
    SideOptions side;
    std::string side_name;  // set in a child
    std::string dir;
    bool scaling = false;
    int rounds = 2;  // each side run this many times, alternately; the best figures count
    bool keep = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: tavemail-bench [--messages N] [--users N] [--sends N] [--selections N] "
                 "[--rounds N] [--scaling] "
                 "[--dir DIR] [--keep]\n");
    std::exit(2);
}

Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (k == "--messages")
            a.side.messages = static_cast<std::uint32_t>(std::stoul(value()));
        else if (k == "--sends")
            a.side.sends = static_cast<std::uint32_t>(std::stoul(value()));
        else if (k == "--users")
            a.side.users = std::stoi(value());
        else if (k == "--selections")
            a.side.selections = std::stoi(value());
        else if (k == "--rounds")
            a.rounds = std::stoi(value());
        else if (k == "--scaling")
            a.scaling = true;
        else if (k == "--dir")
            a.dir = value();
        else if (k == "--keep")
            a.keep = true;
        else if (k == "--side")
            a.side_name = value();
        else if (k == "--side-dir")
            a.side.dir = value();
        else if (k == "--normal")
            a.side.synchronous_normal = true;
        else
            usage();
    }
    if (a.side.messages == 0 || a.side.messages > 20'000'000) usage();
    if (a.rounds < 1 || a.rounds > 20) usage();
    if (a.side.users < 1 || a.side.users > 99'999) usage();  // names USER00001.. fit 10
    return a;
}

// Runs this program again as one side and collects its "name value" lines.
Figures run_side(const std::string& side, const std::string& dir, const SideOptions& o,
                 bool normal) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<std::string> args = {"tavemail-bench",
                                         "--side",
                                         side,
                                         "--side-dir",
                                         dir,
                                         "--messages",
                                         std::to_string(o.messages),
                                         "--sends",
                                         std::to_string(o.sends),
                                         "--selections",
                                         std::to_string(o.selections),
                                         "--users",
                                         std::to_string(o.users)};
        if (normal) args.push_back("--normal");
        std::vector<char*> argv;
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        std::_Exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t r; (r = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(r));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the " + side + " side failed");
    Figures f;
    std::istringstream in(text);
    std::string name;
    double v;
    while (in >> name >> v) f[name] = v;
    return f;
}

struct Run {
    std::uint32_t messages;
    int users;
    int rounds;
    Figures engine, sqlite_off, sqlite_normal;
};

// The best of several figures of one side: the least time (or count) of each, the most
// memory. Sides run alternately, so a machine that is busier for a while slows both alike.
void keep_best(Figures& best, const Figures& f) {
    for (const auto& [k, v] : f) {
        auto it = best.find(k);
        const bool memory = k.rfind("rss", 0) == 0 || k.rfind("peak_rss", 0) == 0;
        if (it == best.end())
            best[k] = v;
        else
            it->second = memory ? std::max(it->second, v) : std::min(it->second, v);
    }
}

Run run_size(const Args& a, std::uint32_t messages, int users) {
    SideOptions o = a.side;
    o.messages = messages;
    o.users = users;
    const std::string base = a.dir + "/" + std::to_string(messages) + "-" + std::to_string(users);
    Run r{messages, users, a.rounds, {}, {}, {}};
    for (int round = 1; round <= a.rounds; ++round) {
        std::fprintf(stderr, "bench: %u messages, %d users, round %d of %d: engine ...\n", messages,
                     users, round, a.rounds);
        keep_best(r.engine, run_side("engine", base + "/engine", o, false));
        std::fprintf(stderr, "bench:   sqlite synchronous=OFF ...\n");
        keep_best(r.sqlite_off, run_side("sqlite", base + "/sqlite-off", o, false));
        std::fprintf(stderr, "bench:   sqlite synchronous=NORMAL ...\n");
        keep_best(r.sqlite_normal, run_side("sqlite", base + "/sqlite-normal", o, true));
    }
    if (!a.keep) fs::remove_all(base);
    return r;
}

void print_run(const Run& r, const SideOptions& o) {
    std::printf("\n%u messages, %d users, %d selections, %u sends; best of %d rounds\n", r.messages,
                r.users, o.selections, o.sends, r.rounds);
    std::printf("%-34s %11s %11s %8s %13s\n", "operation", "engine s", "sqlite s", "ratio",
                "sqlite NORMAL");
    struct Row {
        const char* key;
        const char* label;
    };
    const Row rows[] = {{"load", "1 bulk load"},
                        {"reindex", "2 rebuild the mail index"},
                        {"select", "3 read-new-mail selections"},
                        {"send", "4 single sends"},
                        {"send1", "4b sends, field by field (old way)"},
                        {"scan", "5 edit selection (per scan)"},
                        {"delete", "6a delete 10%"},
                        {"pack", "6b pack / VACUUM"}};
    auto get = [](const Figures& f, const char* k) {
        auto it = f.find(k);
        return it == f.end() ? -1.0 : it->second;
    };
    for (const Row& row : rows) {
        const double e = get(r.engine, row.key), s = get(r.sqlite_off, row.key);
        std::printf("%-34s %11.4f %11.4f %8.2f %13.4f\n", row.label, e, s, s > 0 ? e / s : 0.0,
                    get(r.sqlite_normal, row.key));
    }
    const double e6 = get(r.engine, "delete") + get(r.engine, "pack");
    const double s6 = get(r.sqlite_off, "delete") + get(r.sqlite_off, "pack");
    std::printf("%-34s %11.4f %11.4f %8.2f %13.4f\n", "6 delete + pack", e6, s6, e6 / s6,
                get(r.sqlite_normal, "delete") + get(r.sqlite_normal, "pack"));
    std::printf(
        "per selection: engine %.3f ms (%.0f of the users' %.0f records selected, "
        "%.2f us per own record), sqlite %.3f ms\n",
        1e3 * get(r.engine, "select") / o.selections, get(r.engine, "select_rows"),
        get(r.engine, "select_visited"),
        1e6 * get(r.engine, "select") / get(r.engine, "select_visited"),
        1e3 * get(r.sqlite_off, "select") / o.selections);
    std::printf("per send: engine %.1f us, sqlite %.1f us (%g sent)\n",
                1e6 * get(r.engine, "send") / o.sends, 1e6 * get(r.sqlite_off, "send") / o.sends,
                get(r.engine, "sent"));
    std::printf("full scan %.4f s = %.2f x reading EMAIL.DBF once from the page cache (%.4f s)\n",
                get(r.engine, "scan"), get(r.engine, "scan") / get(r.engine, "raw_read"),
                get(r.engine, "raw_read"));
    std::printf("peak resident memory: engine %.1f MB, sqlite %.1f MB\n",
                get(r.engine, "peak_rss_kib") / 1024, get(r.sqlite_off, "peak_rss_kib") / 1024);
    std::string slower;
    for (const Row& row : rows)  // the program's operations; 4b is there for comparison
        if (std::string(row.key) != "send1" && get(r.engine, row.key) > get(r.sqlite_off, row.key))
            slower += std::string(" ") + row.key;
    std::printf("targets: slower than sqlite:%s; full scan %s 2x; memory %s 32 MB\n",
                slower.empty() ? " none" : slower.c_str(),
                get(r.engine, "scan") <= 2 * get(r.engine, "raw_read") ? "within" : "beyond",
                get(r.engine, "peak_rss_kib") < 32 * 1024 ? "under" : "over");
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    try {
        Args a = parse(argc, argv);
        if (a.side_name == "engine") return run_engine(a.side);
        if (a.side_name == "sqlite") return run_sqlite(a.side);
        if (!a.side_name.empty()) usage();
        if (a.dir.empty()) {
            char tmpl[] = "/tmp/tavemail-bench-XXXXXX";
            if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
            a.dir = tmpl;
        }
        // The generated files go when the run ends, also when a side fails.
        struct Cleanup {
            const Args& a;
            ~Cleanup() {
                std::error_code ec;
                if (!a.keep) std::filesystem::remove_all(a.dir, ec);
            }
        } cleanup{a};
        // Scaling: ten times the mail with the same users (each user's own mail grows tenfold
        // too), and ten times the mail with ten times the users (each user's own mail stays).
        const std::uint32_t n = a.side.messages;
        const int users = a.side.users;
        std::vector<Run> runs{run_size(a, n, users)};
        if (a.scaling) {
            runs.push_back(run_size(a, n * 10, users));
            runs.push_back(run_size(a, n * 10, users * 10));
        }
        for (const Run& r : runs) print_run(r, a.side);
        for (size_t i = 1; i < runs.size(); ++i) {
            const Run &small = runs[0], &big = runs[i];
            auto per = [](const Figures& f, const char* k) { return f.at(k); };
            std::printf(
                "\nscaling %u -> %u messages, %d -> %d users (per-unit cost): engine selection "
                "x%.2f, send x%.2f; sqlite selection x%.2f, send x%.2f\n",
                small.messages, big.messages, small.users, big.users,
                per(big.engine, "select") / per(small.engine, "select"),
                per(big.engine, "send") / per(small.engine, "send"),
                per(big.sqlite_off, "select") / per(small.sqlite_off, "select"),
                per(big.sqlite_off, "send") / per(small.sqlite_off, "send"));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavemail-bench: %s\n", e.what());
        return 1;
    }
}
