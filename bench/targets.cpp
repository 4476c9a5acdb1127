/*
 * Judges the figures of each run against fixed limits, prints one verdict a line and counts the
 * misses. print_targets carries a single Verdicts through judge_run for every run and then through
 * the comparison across sizes, so the list at the end covers the whole block. The place a verdict
 * belongs to is state held in that object, so at() has to come before the add() calls it applies
 * to. Figures are compared as quotients of two measurements, and a rate is the inverse of such a
 * quotient because the figures are times per unit.
 */
#include "targets.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// Rounds for display only; the verdicts compare the unrounded values, so a ratio of 0.801 prints
// as 0.80 and is still over a limit of 0.8.
std::string fixed(double v, int digits = 2) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

// Gives 0 instead of dividing when b is not positive or a is negative. Callers that need the
// inverse test for 0 first.
double ratio(double a, double b) {
    return b > 0 && a >= 0 ? a / b : 0;
}

// The verdicts of one block, printed one a line; the missed ones are also named at the end.
class Verdicts {
  public:
    // A verdict that is not judged prints "-" whatever `met` says and is not added to the missed
    // list.
    void add(bool judged, bool met, const std::string& what, const std::string& detail) {
        std::printf("  %-7s %s: %s\n",
                    !judged ? "-"
                    : met   ? "met"
                            : "MISSED",
                    what.c_str(), detail.c_str());
        if (judged && !met) missed_.push_back(what + " (" + where_ + ")");
    }
    // The text is copied into each miss as it is recorded, so a later call does not relabel
    // earlier misses.
    void at(const std::string& where) { where_ = where; }
    const std::vector<std::string>& missed() const { return missed_; }

  private:
    std::string where_;
    std::vector<std::string> missed_;
};

std::string size_text(const Run& r) {
    return std::to_string(r.messages) + " messages, " + std::to_string(r.users) + " users";
}

void judge_run(const Run& r, const Args& a, Verdicts& v) {
    const Figures &e = r.engine.best, &s = r.sqlite_off.best;
    v.at(size_text(r));
    std::printf("targets at %s:\n", size_text(r).c_str());

    // Against SQLite OFF: every operation's time.
    std::string slow;
    // Collects every operation over the limit into one detail text, so the whole group yields one
    // verdict and counts as one miss at most. Operations without the `program` flag are left out
    // here.
    for (const Operation& op : kOperations) {
        const double q = ratio(figure(e, op.key), figure(s, op.key));
        if (op.program && q > kSqliteRatio)
            slow += std::string(slow.empty() ? "" : "; ") + op.label + " " + fixed(q);
    }
    v.add(true, slow.empty(),
          "every operation at most " + fixed(kSqliteRatio, 1) + " x sqlite OFF's time",
          slow.empty() ? "all within" : slow);
    // Against SQLite OFF: the many-copies rates.
    if (has(e, "copies_send") && has(s, "copies_send")) {
        std::string behind;
        for (const CopiesRow& row : copies_rows(a.side.processes)) {
            // Time per unit turns into a rate by inversion: a quotient of 0.9 is over 0.8 and
            // prints as 1.11 x, short of the 1.25 x the verdict asks for.
            const double q = ratio(figure(e, row.key), figure(s, row.key));  // time per unit
            if (q > kSqliteRatio)
                behind += (behind.empty() ? "" : "; ") + row.label + " " +
                          fixed(q > 0 ? 1 / q : 0) + " x";
        }
        v.add(true, behind.empty(),
              "many copies: at least " + fixed(1 / kSqliteRatio) + " x sqlite OFF's rate",
              behind.empty() ? "all within" : behind);
    }
    // Durable, against SQLite FULL: the single sends' time and the processes' rate.
    const Figures& full = r.sqlite_full.best;
    // Both sides must have the figure; otherwise no line is printed at all, unlike a target set
    // for another size, which prints "-".
    if (has(e, "durable_send") && has(full, "durable_send")) {
        const double q = ratio(figure(e, "durable_send"), figure(full, "durable_send"));
        v.add(
            true, q <= kDurableSendRatio,
            "durable single sends at most " + fixed(kDurableSendRatio, 1) + " x sqlite FULL's time",
            fixed(q) + " x");
    }
    if (has(e, "durable_copies_send") && has(full, "durable_copies_send")) {
        const double q =
            ratio(figure(e, "durable_copies_send"), figure(full, "durable_copies_send"));
        const double rate = q > 0 ? 1 / q : 0;  // figures are time per send
        v.add(true, rate >= kDurableCopiesRatio,
              "durable sends, " + std::to_string(a.side.processes) +
                  " processes at once: at least " + fixed(kDurableCopiesRatio) +
                  " x sqlite FULL's rate",
              fixed(rate) + " x");
    }
    // Memory.
    const double rss = figure(e, "peak_rss_kib") / 1024;
    // Peak memory is held in KiB, hence the division by 1024 above. Below kLargeSize the figure is
    // shown but cannot count as missed.
    v.add(r.messages >= kLargeSize, rss < kPeakRssMb,
          "engine peak resident memory under " + fixed(kPeakRssMb, 0) + " MB",
          fixed(rss, 1) + " MB" +
              (r.messages >= kLargeSize
                   ? ""
                   : " (the target is set for " + std::to_string(kLargeSize) + " messages)"));
    // The full scan against one read of the file.
    const double scan = ratio(figure(e, "scan"), figure(e, "raw_read"));
    v.add(true, scan <= kScanRatio,
          "full scan at most " + fixed(kScanRatio, 1) +
              " x one read of EMAIL.DBF from the page cache",
          fixed(scan) + " x");
    // Pack steady.
    const double spread = pack_spread(r.engine.packs);
    // One pack time has no spread, and pack_spread returns 0 for it, so the verdict is judged only
    // from two runs up.
    v.add(r.engine.packs.size() > 1, spread <= kPackSpread,
          "pack steady, max/min at most " + fixed(kPackSpread, 1),
          r.engine.packs.size() > 1
              ? fixed(spread) + " over " + std::to_string(r.engine.packs.size()) + " runs"
              : "one run only");
    // Against the engine before.
    if (r.has_before) {
        std::string slower;
        // Adds to `slower` only when the target is judged and exceeded. With 0.65 for "send" the
        // limit of 0.6 is passed and the label, the ratio and the limit's text are appended.
        auto judge = [&](const std::string& key, const std::string& label) {
            const BeforeTarget t = before_target(key, r.messages);
            const double q = ratio(figure(e, key), figure(r.before.best, key));
            if (t.judged && q > t.most)
                slower +=
                    (slower.empty() ? "" : "; ") + label + " " + fixed(q) + " (" + t.text + ")";
        };
        for (const Operation& op : kOperations) judge(op.key, op.label);
        // One figure decides for all the many-copies rows, while the durable rows below are each
        // looked up on their own.
        if (has(r.before.best, "copies_send"))
            for (const CopiesRow& row : copies_rows(a.side.processes)) judge(row.key, row.label);
        for (const DurableRow& row : durable_rows(a.side.processes))
            if (has(r.before.best, row.key)) judge(row.key, row.label);
        v.add(true, slower.empty(), "every operation within its target against the engine before",
              slower.empty() ? "all within" : slower);
    }
}

}  // namespace

// Keys are matched exactly, and one not listed falls through to the last line: judged, and no
// slower than before. For "reindex" 100000 messages give a limit of 1.0 and 1000000 give 0.5.
BeforeTarget before_target(const std::string& key, std::uint32_t messages) {
    if (key == "send1") return {1.0, false, "-"};
    if (key == "send") return {0.6, true, "at most 0.6"};
    if (key == "delete") return {0.7, true, "at most 0.7"};
    if (key == "pack") return {0.8, true, "at most 0.8"};
    if (key == "reindex") {
        if (messages >= kLargeSize) return {0.5, true, "at most 0.5"};
        return {1.0, true, "at most 1.0; 0.5 at " + std::to_string(kLargeSize)};
    }
    return {1.0, true, "at most 1.0"};
}

double pack_spread(const std::vector<double>& packs) {
    if (packs.size() < 2) return 0;
    // minmax_element returns iterators, which can be dereferenced because the size test above
    // rules out an empty list. Times of 10, 11 and 10.5 give 1.1.
    const auto [lo, hi] = std::minmax_element(packs.begin(), packs.end());
    return *lo > 0 ? *hi / *lo : 0;
}

int print_targets(const std::vector<Run>& runs, const Args& a) {
    Verdicts v;
    std::printf("\n");
    for (const Run& r : runs) judge_run(r, a, v);
    // Memory that does not grow with the table: from the first size to the larger ones with
    // the same users.
    bool header = false;
    // Every later run is compared with the first one, not with its neighbour, so the order of
    // `runs` matters.
    for (size_t i = 1; i < runs.size(); ++i) {
        const Run &small = runs[0], &big = runs[i];
        // Runs that are no larger than the first are skipped, and the heading waits until a pair
        // is really compared.
        if (big.messages <= small.messages) continue;
        if (!header) std::printf("targets across sizes:\n");
        header = true;
        v.at(std::to_string(small.messages) + " -> " + std::to_string(big.messages) + " messages");
        // Growth from 10240 to 11776 KiB is 1.5 MB, under the limit of 2.
        const double growth =
            (figure(big.engine.best, "peak_rss_kib") - figure(small.engine.best, "peak_rss_kib")) /
            1024;
        // Judged only for exactly these two sizes with equal user counts, as more users could add
        // memory of their own; other pairs print their growth with a note.
        const bool set_here =
            small.messages == kSmallSize && big.messages == kLargeSize && small.users == big.users;
        v.add(set_here, growth < kRssGrowthMb,
              "engine peak memory growing less than " + fixed(kRssGrowthMb, 0) + " MB from " +
                  std::to_string(small.messages) + " to " + std::to_string(big.messages) +
                  " messages (" + std::to_string(small.users) + " -> " + std::to_string(big.users) +
                  " users)",
              fixed(growth, 1) + " MB" +
                  (set_here ? ""
                            : " (the target is set for " + std::to_string(kSmallSize) + " -> " +
                                  std::to_string(kLargeSize) + " messages, the same users)"));
    }
    const std::vector<std::string>& missed = v.missed();
    std::printf("targets missed: %zu%s\n", missed.size(), missed.empty() ? " (none)" : "");
    for (const std::string& m : missed) std::printf("  %s\n", m.c_str());
    return static_cast<int>(missed.size());
}

}  // namespace bench
