/*
 * Prints the benchmark's results as text tables on standard output, from the best figures gathered
 * for the sides. The functions only read the runs handed to them, and those whose figures may be
 * absent check for them first and print nothing or a short note. Small helpers turn seconds per
 * unit into rates, divide without risking a zero divisor, and word the verdict on a target. Some
 * tables compare times, where a lower ratio is better, and others compare rates, where a higher
 * one is, so the direction has to be checked before a row or target is changed.
 */
#include "tables.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "targets.h"

namespace bench {

namespace {

// For figures kept as seconds per unit: 0.0005 s each gives 2000 per second. A time that is not
// above zero gives 0 rather than a division by zero.
double rate(const Figures& f, const std::string& key) {
    const double per = figure(f, key);
    return per > 0 ? 1 / per : 0;
}

// A result of 0 also stands for "no ratio": a divisor that is not positive, or a negative first
// value, is shown as 0.00 instead of inf or a negative number.
double ratio(double a, double b) {
    return b > 0 && a >= 0 ? a / b : 0;
}

// `judged` is asked first, so `met` has no effect on a row without a binding target.
const char* verdict(bool judged, bool met) {
    return !judged ? "-" : met ? "met" : "MISSED";
}

// Leaves early on an empty list, since the iterators from minmax_element could not be dereferenced
// then. A single run has no spread to hold against the target, so only its time is shown; runs of
// 1.0 s and 1.2 s have a max/min of 1.20.
void print_pack_runs(const char* who, const std::vector<double>& packs) {
    if (packs.empty()) return;
    const auto [lo, hi] = std::minmax_element(packs.begin(), packs.end());
    if (packs.size() == 1)
        std::printf("pack runs: %s 1 run, %.4f s\n", who, *lo);
    else
        std::printf(
            "pack runs: %s %zu runs, min %.4f s, max %.4f s, max/min %.2f (target at most "
            "%.1f)\n",
            who, packs.size(), *lo, *hi, pack_spread(packs), kPackSpread);
}

}  // namespace

void print_operations(const Run& r, const SideOptions& o) {
    const Figures &e = r.engine.best, &s = r.sqlite_off.best, &n = r.sqlite_normal.best;
    std::printf("\n%u messages, %d users, %d selections, %u sends; best of %d rounds\n", r.messages,
                r.users, o.selections, o.sends, r.rounds);
    std::printf("%-34s %11s %11s %8s %13s\n", "operation", "engine s", "sqlite s", "ratio",
                "sqlite NORMAL");
    // Times in seconds with the engine on top of the ratio: 0.5 s against 1.0 s prints 0.50, so
    // below 1 the engine is faster. The ratio is against synchronous=OFF; the NORMAL column is for
    // information and takes no part in it.
    for (const Operation& op : kOperations) {
        const double t = figure(e, op.key), q = figure(s, op.key);
        std::printf("%-34s %11.4f %11.4f %8.2f %13.4f\n", op.label, t, q, ratio(t, q),
                    figure(n, op.key));
    }
    // Deleting and packing are also shown as one sum, because the ratio of the sums cannot be had
    // from the two separate ratios.
    const double e6 = figure(e, "delete") + figure(e, "pack");
    const double s6 = figure(s, "delete") + figure(s, "pack");
    std::printf("%-34s %11.4f %11.4f %8.2f %13.4f\n", "6 delete + pack", e6, s6, ratio(e6, s6),
                figure(n, "delete") + figure(n, "pack"));
    // The figures are totals for all selections, so they are divided by the count and scaled: 0.2
    // s over 100 selections is 2 ms each. The cost per own record divides by the records visited,
    // not by those selected. These divisions bypass ratio(), so the counts must be above zero.
    std::printf(
        "per selection: engine %.3f ms (%.0f of the users' %.0f records selected, "
        "%.2f us per own record), sqlite %.3f ms\n",
        1e3 * figure(e, "select") / o.selections, figure(e, "select_rows"),
        figure(e, "select_visited"), 1e6 * figure(e, "select") / figure(e, "select_visited"),
        1e3 * figure(s, "select") / o.selections);
    std::printf("per send: engine %.1f us, sqlite %.1f us", 1e6 * figure(e, "send") / o.sends,
                1e6 * figure(s, "send") / o.sends);
    if (r.has_before)
        std::printf(", engine before %.1f us", 1e6 * figure(r.before.best, "send") / o.sends);
    std::printf(" (%g sent); target at most %.1f x sqlite's%s\n", figure(e, "sent"), kSqliteRatio,
                r.has_before ? ", 0.6 x the engine before's" : "");
    // Measured against a plain read of the same file, so the figure says how much the scan adds to
    // moving the bytes and depends less on the machine than seconds would.
    std::printf(
        "full scan %.4f s = %.2f x reading EMAIL.DBF once from the page cache (%.4f s); "
        "target at most %.1f x\n",
        figure(e, "scan"), ratio(figure(e, "scan"), figure(e, "raw_read")), figure(e, "raw_read"),
        kScanRatio);
    // The figures are in KiB, so 204800 prints as 200.0. The target is only quoted with the size
    // it applies to; no verdict is given here.
    std::printf(
        "peak resident memory: engine %.1f MB, sqlite %.1f MB; target under %.0f MB at %u "
        "messages\n",
        figure(e, "peak_rss_kib") / 1024, figure(s, "peak_rss_kib") / 1024, kPeakRssMb, kLargeSize);
    print_pack_runs("engine", r.engine.packs);
}

// Prints nothing when the engine has no copies_send figure, as when its program refused these
// steps. The figures are seconds per unit and go through rate(), so here a ratio above 1 favours
// the engine, the reverse of print_operations.
void print_copies(const Run& r, const SideOptions& o) {
    const Figures &e = r.engine.best, &s = r.sqlite_off.best, &n = r.sqlite_normal.best;
    if (!has(e, "copies_send")) return;
    std::printf(
        "\nmany copies at once on one directory, %u sends per sending process; best of %d "
        "rounds\n",
        o.concurrent_sends, r.rounds);
    std::printf("%-38s %11s %11s %8s %13s\n", "step", "engine /s", "sqlite /s", "ratio",
                "sqlite NORMAL");
    for (const CopiesRow& row : copies_rows(o.processes)) {
        std::printf("%-38s %11.1f %11.1f %8.2f %13.1f\n", row.label.c_str(), rate(e, row.key),
                    rate(s, row.key), ratio(rate(e, row.key), rate(s, row.key)), rate(n, row.key));
        // Right after the 7b row comes how far the rate grew with the number of processes: 3000
        // per second together against 1000 for one prints 3.00. It is worked out within each side,
        // so the ratio column is filled with an empty string to keep the last column in line.
        if (row.key == "copies_send") {
            auto scale = [](const Figures& f) {
                return ratio(rate(f, "copies_send"), rate(f, "copies1_send"));
            };
            const std::string label =
                "   7b / 7a: " + std::to_string(o.processes) + " processes against 1";
            std::printf("%-38s %11.2f %11.2f %8s %13.2f\n", label.c_str(), scale(e), scale(s), "",
                        scale(n));
        }
    }
    std::printf(
        "ratio: the engine's rate / sqlite's (higher is better); the engine: %g numbers refused "
        "and asked again in 7b, %g selections and %g sends in 8\n",
        figure(e, "copies_retried"), figure(e, "mixed_selected"), figure(e, "mixed_sent"));
    std::printf(
        "checked after 7a, 7b and 8 on every side: one record per message sent, no number given "
        "twice, every index entry on its record, every record found by its key (%g records at "
        "the end)\n",
        figure(e, "copies_checked"));
}

// Needs the single-send figure from both the engine and SQLite with FULL; if either lacks it the
// whole table is left out.
void print_durable(const Run& r, const SideOptions& o, const FileSystem& fs) {
    const Figures &e = r.engine.best, &s = r.sqlite_full.best;
    if (!has(e, "durable_send") || !has(s, "durable_send")) return;
    std::printf(
        "\ndurable: every send on the disk before its number is shown; %u single sends, %u sends "
        "per sending process; best of %d rounds; on %s\n",
        o.sends, o.concurrent_sends, r.rounds, fs.text.c_str());
    std::printf("%-38s %11s %11s %8s  %s\n", "step", "engine", "sqlite FULL", "ratio", "target");
    // durable_send is the time of all the single sends together: 0.5 s for 1000 sends gives 500 us
    // each. The D2 figure is already per send and must not be divided by the count.
    const double e1 = 1e6 * figure(e, "durable_send") / o.sends;
    const double s1 = 1e6 * figure(s, "durable_send") / o.sends;
    std::printf("%-38s %11.1f %11.1f %8.2f  at most %.2f (time) %s\n", "D1 single sends, us each",
                e1, s1, ratio(e1, s1), kDurableSendRatio,
                verdict(true, ratio(e1, s1) <= kDurableSendRatio));
    // Tested apart from D1, so the single sends are still reported when one side has no figure for
    // the processes at once.
    if (has(e, "durable_copies_send") && has(s, "durable_copies_send")) {
        const double e2 = rate(e, "durable_copies_send"), s2 = rate(s, "durable_copies_send");
        const std::string label = "D2 sends, " + std::to_string(o.processes) + " processes, /s";
        // D2 compares rates, so its target is a lower bound, while D1 compares times and has an
        // upper one; swapping a figure between time and rate means turning its comparison round
        // too.
        std::printf("%-38s %11.1f %11.1f %8.2f  at least %.2f (rate) %s\n", label.c_str(), e2, s2,
                    ratio(e2, s2), kDurableCopiesRatio,
                    verdict(true, ratio(e2, s2) >= kDurableCopiesRatio));
        // The D2 rate divided by the D1 rate, which is sends / one. With 1000 single sends in 2 s
        // (500 per second) and 0.001 s per send in D2 (1000 per second), 1000 * 2 / 1000 gives
        // 2.00.
        auto scale = [&](const Figures& f) {
            const double one = figure(f, "durable_send");
            return one > 0 ? rate(f, "durable_copies_send") * one / o.sends : 0;
        };
        const std::string against =
            "   D2 / D1: " + std::to_string(o.processes) + " processes against 1";
        std::printf("%-38s %11.2f %11.2f\n", against.c_str(), scale(e), scale(s));
    }
    std::printf(
        "engine: the counter synced before its number is handed out, then one commit of the "
        "record, its index entry and the addressee's mark (%g sent); sqlite: WAL, "
        "synchronous=FULL, one transaction per send; the ratio of D1 is the engine's time / "
        "sqlite's, of D2 the engine's rate / sqlite's; %g numbers refused and asked again in D2\n",
        figure(e, "durable_sent"), figure(e, "durable_copies_retried"));
    // Added because a durable figure means little where a sync reaches no disk; the table above is
    // printed all the same.
    if (fs.no_disk)
        std::printf(
            "(a file system in memory: a sync costs nothing here, these are no disk's "
            "figures)\n");
}

void print_against_before(const Run& r, const Args& a) {
    if (!r.has_before) return;
    const Figures &now = r.engine.best, &before = r.before.best;
    std::printf("\nengine now against the engine before (%s); best of %d rounds\n",
                a.baseline.c_str(), r.rounds);
    std::printf("%-38s %11s %11s %8s  %-30s\n", "operation", "now s", "before s", "ratio",
                "target");
    // `scale` turns the figures into the unit the table shows (seconds, or microseconds for
    // the many-copies figures, which are per unit).
    auto row = [&](const std::string& key, const std::string& label, double scale) {
        const double t = figure(now, key), b = figure(before, key);
        const BeforeTarget target = before_target(key, r.messages);
        std::printf("%-38s %11.4f %11.4f %8.2f  %-30s %s\n", label.c_str(), t * scale, b * scale,
                    ratio(t, b), target.text.c_str(),
                    verdict(target.judged, ratio(t, b) <= target.most));
    };
    for (const Operation& op : kOperations) row(op.key, op.label, 1);
    // An older build may have refused these steps; without this test its rows would compare
    // against figures that do not exist.
    if (has(before, "copies_send")) {
        std::printf("%-38s %11s %11s\n", "many copies", "now us each", "before us");
        for (const CopiesRow& c : copies_rows(a.side.processes)) row(c.key, c.label, 1e6);
    } else {
        std::printf("(the engine before ran no many-copies steps)\n");
    }
    if (has(before, "durable_send")) {
        // D1 is the single sends' time, D2 the time per send of the processes at once.
        std::printf("%-38s %11s %11s\n", "durable", "now s; us", "before");
        // Each row is checked again, since the baseline may have the single sends but not the
        // processes at once.
        for (const DurableRow& d : durable_rows(a.side.processes))
            if (has(before, d.key)) row(d.key, d.label, d.key == "durable_send" ? 1 : 1e6);
    } else {
        std::printf("(the engine before ran no durable steps)\n");
    }
    print_pack_runs("engine before", r.before.packs);
}

// Every later run is set against the first, so the smallest size is expected at the front; with a
// single run the loop does not start and nothing is printed.
void print_scaling(const std::vector<Run>& runs) {
    for (size_t i = 1; i < runs.size(); ++i) {
        const Run &small = runs[0], &big = runs[i];
        auto per = [](const Figures& f, const char* k) { return f.at(k); };
        // The totals are divided directly, so they show the cost per unit only while both runs
        // made the same number of selections and sends: 1.2 s against 0.8 s prints x1.50. Memory
        // is a signed difference, not a factor.
        std::printf(
            "\nscaling %u -> %u messages, %d -> %d users (per-unit cost): engine selection "
            "x%.2f, send x%.2f; sqlite selection x%.2f, send x%.2f; engine peak memory %+.1f "
            "MB\n",
            small.messages, big.messages, small.users, big.users,
            per(big.engine.best, "select") / per(small.engine.best, "select"),
            per(big.engine.best, "send") / per(small.engine.best, "send"),
            per(big.sqlite_off.best, "select") / per(small.sqlite_off.best, "select"),
            per(big.sqlite_off.best, "send") / per(small.sqlite_off.best, "send"),
            (per(big.engine.best, "peak_rss_kib") - per(small.engine.best, "peak_rss_kib")) / 1024);
    }
}

}  // namespace bench
