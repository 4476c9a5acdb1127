#include "rounds.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "side_process.h"

namespace bench {

namespace {

// One side: who runs it, with which options, and where its figures go.
struct Side {
    std::string label;
    std::string program;
    std::string kind;  // "engine" or "sqlite"
    bool normal;
    std::string dir_name;
    // A member pointer, so that the reordered copies made by in_turn still lead to the same
    // SideRun of the result.
    SideRun Run::*into;
};

// Holds just the options of the full run. Those of the many-copies step are added only for that
// step, so a baseline that does not know them can still do its full run.
std::vector<std::string> side_args(const Side& s, const std::string& dir, const SideOptions& o) {
    std::vector<std::string> args = {"--side",       s.kind,
                                     "--side-dir",   dir,
                                     "--messages",   std::to_string(o.messages),
                                     "--sends",      std::to_string(o.sends),
                                     "--selections", std::to_string(o.selections),
                                     "--users",      std::to_string(o.users)};
    if (s.normal) args.push_back("--normal");
    return args;
}

}  // namespace

Run run_size(const Args& a, std::uint32_t messages, int users) {
    SideOptions o = a.side;
    o.messages = messages;
    o.users = users;
    const std::string base = a.dir + "/" + std::to_string(messages) + "-" + std::to_string(users);
    Run r;
    r.messages = messages;
    r.users = users;
    r.rounds = a.rounds;
    r.has_before = !a.baseline.empty();
    std::vector<Side> sides = {
        {"engine", "/proc/self/exe", "engine", false, "engine", &Run::engine}};
    if (r.has_before)
        sides.push_back({"engine before", a.baseline, "engine", false, "before", &Run::before});
    sides.push_back({"sqlite synchronous=OFF", "/proc/self/exe", "sqlite", false, "sqlite-off",
                     &Run::sqlite_off});
    sides.push_back({"sqlite synchronous=NORMAL", "/proc/self/exe", "sqlite", true, "sqlite-normal",
                     &Run::sqlite_normal});
    // The durable side: the engines with every send committed, SQLite with synchronous=FULL.
    std::vector<Side> durable_sides = {sides[0]};
    if (r.has_before) durable_sides.push_back(sides[1]);
    durable_sides.push_back({"sqlite synchronous=FULL", "/proc/self/exe", "sqlite", false,
                             "sqlite-full", &Run::sqlite_full});

    // One run of side `s`: the full run, or with `step` that step alone (whose options an
    // older program may refuse: then `refused` is set and the side runs it no more).
    auto run = [&](const Side& s, const std::string& step, std::vector<std::string> extra,
                   bool* refused) -> std::optional<Figures> {
        const std::string dir = base + "/" + s.dir_name + (step.empty() ? "" : "-" + step);
        std::vector<std::string> args = side_args(s, dir, o);
        if (!step.empty()) args.insert(args.end(), {"--step", step});
        args.insert(args.end(), extra.begin(), extra.end());
        SideResult res = run_side_process(s.program, args, dir, s.label);
        if (!a.keep) std::filesystem::remove_all(dir);
        if (!res.refused) return res.figures;
        if (!refused) throw std::runtime_error("the " + s.label + " side refused its options");
        *refused = true;
        std::fprintf(stderr, "bench:   %s (%s) does not know --step %s: it runs without it\n",
                     s.label.c_str(), s.program.c_str(), step.c_str());
        return std::nullopt;
    };
    auto add_pack = [](SideRun& into, const Figures& f) {
        if (has(f, "pack")) into.packs.push_back(f.at("pack"));
    };
    // The sides of turn `turn` (0, 1, ...): the two engines take turns at going first, so that
    // neither always runs just after the other.
    auto in_turn = [&](int turn, const std::vector<Side>& of) {
        std::vector<Side> order = of;
        if (r.has_before && turn % 2 == 1) std::swap(order[0], order[1]);
        return order;
    };
    for (int round = 1; round <= a.rounds; ++round) {
        const std::vector<Side> order = in_turn(round - 1, sides);
        for (const Side& s : order) {
            std::fprintf(stderr, "bench: %u messages, %d users, round %d of %d: %s ...\n", messages,
                         users, round, a.rounds, s.label.c_str());
            SideRun& into = r.*s.into;
            const Figures f = *run(s, "", {}, nullptr);
            keep_best(into.best, f);
            add_pack(into, f);
        }
        for (const Side& s : order) {
            SideRun& into = r.*s.into;
            if (into.copies_refused) continue;
            std::fprintf(stderr, "bench:   %s, %d processes at once ...\n", s.label.c_str(),
                         o.processes);
            if (auto f = run(s, "copies",
                             {"--concurrent-sends", std::to_string(o.concurrent_sends),
                              "--processes", std::to_string(o.processes)},
                             &into.copies_refused))
                keep_best(into.best, *f);
        }
        // The durable steps: the single sends, then the processes sending at once. A program
        // that does not know them (an older build) runs without them from then on.
        for (const Side& s : in_turn(round - 1, durable_sides)) {
            SideRun& into = r.*s.into;
            if (into.durable_refused) continue;
            std::fprintf(stderr, "bench:   %s, durable sends, then %d processes at once ...\n",
                         s.label.c_str(), o.processes);
            if (auto f = run(s, "durable", {}, &into.durable_refused)) keep_best(into.best, *f);
            if (into.durable_refused) continue;
            if (auto f = run(s, "durable-copies",
                             {"--concurrent-sends", std::to_string(o.concurrent_sends),
                              "--processes", std::to_string(o.processes)},
                             &into.durable_refused))
                keep_best(into.best, *f);
        }
    }
    // More pack times for the engines, from the pack alone on the same table.
    for (int n = a.rounds; n < pack_runs(a); ++n) {
        for (const Side& s : in_turn(n, sides)) {
            SideRun& into = r.*s.into;
            if (s.kind != "engine" || into.pack_refused) continue;
            std::fprintf(stderr, "bench: %u messages: %s, pack run %d of %d ...\n", messages,
                         s.label.c_str(), n + 1, pack_runs(a));
            if (auto f = run(s, "pack", {}, &into.pack_refused)) add_pack(into, *f);
        }
    }
    if (!a.keep) std::filesystem::remove_all(base);
    return r;
}

}  // namespace bench
