/*
 * Turns the command line into one checked Args, for the driver and for the side processes it
 * starts with the same program. Options are read in a single pass, a later one overriding an
 * earlier; the limits are checked only afterwards, since some depend on several options. A refused
 * command line ends the process with status 2 instead of returning.
 */
#include "options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "copies.h"
#include "crowd.h"

namespace bench {

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: tavemail-bench [--messages N[,N...]] [--users N] [--sends N] "
                 "[--selections N] [--concurrent-sends N] [--processes P] [--rounds N] "
                 "[--scaling] [--baseline PATH] [--pack-runs N] [--dir DIR] [--keep]\n");
    std::exit(2);
}

// An empty item, as in "5,,7", is refused, but an empty list gives an empty vector, which
// parse_args refuses.
std::vector<std::uint32_t> sizes_of(const std::string& list) {
    std::vector<std::uint32_t> sizes;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) usage();
        sizes.push_back(static_cast<std::uint32_t>(std::stoul(item)));
    }
    return sizes;
}

}  // namespace

Args parse_args(int argc, char** argv) {
    Args a;
    a.sizes = {a.side.messages};
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read it as an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        auto number = [&] {
            const std::string v = value();
            // Digits only, because stoul by itself would accept "-1" and wrap it around.
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) usage();
            return std::stoul(v);
        };
        if (k == "--messages")
            a.sizes = sizes_of(value());
        else if (k == "--sends")
            a.side.sends = static_cast<std::uint32_t>(number());
        else if (k == "--users")
            a.side.users = static_cast<int>(number());
        else if (k == "--selections")
            a.side.selections = static_cast<int>(number());
        else if (k == "--concurrent-sends")
            a.side.concurrent_sends = static_cast<std::uint32_t>(number());
        else if (k == "--processes")
            a.side.processes = static_cast<int>(number());
        else if (k == "--rounds")
            a.rounds = static_cast<int>(number());
        else if (k == "--scaling")
            a.scaling = true;
        else if (k == "--baseline")
            a.baseline = value();
        else if (k == "--pack-runs")
            a.pack_runs = static_cast<int>(number());
        else if (k == "--dir")
            a.dir = value();
        else if (k == "--keep")
            a.keep = true;
        else if (k == "--side")
            a.side_name = value();
        else if (k == "--side-dir")
            a.side.dir = value();
        else if (k == "--step")
            a.step = value();
        else if (k == "--normal")
            a.side.synchronous_normal = true;
        else
            usage();
    }
    if (a.sizes.empty()) usage();
    // At the upper limit the tenfold size of --scaling is 200,000,000, which still fits 32 bits.
    for (std::uint32_t n : a.sizes)
        if (n == 0 || n > 20'000'000) usage();
    // A side process runs this one size; the driver's run_size sets its own for each entry of
    // `sizes`.
    a.side.messages = a.sizes.front();
    if (a.rounds < 1 || a.rounds > 20) usage();
    if (a.pack_runs < 0 || a.pack_runs > 50) usage();
    if (a.side.users < 1 || a.side.users > 99'999) usage();  // names USER00001.. fit 10
    if (a.side.selections < 1 || a.side.sends < 1 || a.side.concurrent_sends < 1) usage();
    // Every reader of step 8 has users of its own, and every worker a slot.
    if (a.side.processes < 1 || a.side.processes > a.side.users ||
        a.side.processes + kMixedWriters > kMaxWorkers)
        usage();
    if (a.step != "" && a.step != "copies" && a.step != "durable" && a.step != "durable-copies" &&
        a.step != "pack")
        usage();
    // Both copies steps run the same functions, so this flag is what tells them apart.
    a.side.durable = a.step == "durable" || a.step == "durable-copies";
    if (!a.step.empty() && a.side_name.empty()) usage();
    if (!a.baseline.empty() && ::access(a.baseline.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "tavemail-bench: --baseline %s is not a program to run\n",
                     a.baseline.c_str());
        std::exit(2);
    }
    return a;
}

// Counts the packs of the full runs too: with a baseline and 2 rounds the default 5 leaves
// run_size 3 extra turns, and without a baseline none.
int pack_runs(const Args& a) {
    if (a.pack_runs > 0) return a.pack_runs;
    return a.baseline.empty() ? a.rounds : 5;
}

}  // namespace bench
