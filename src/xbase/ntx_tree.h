// Descents through the B-tree of an NTX index (keys live in branch pages too).
//
// A descent is a walk from the root to one leaf, never longer than Store::max_depth() pages,
// so a damaged file with a page cycle ends in Error(Corrupt) instead of a hang. `before(e)`
// is a predicate on an EntryView that holds for a leading run of the entry order ("e lies
// before the target"). The binary search keeps its guarantees on a page whose keys are out of
// order: every answer satisfies the predicate it was asked for, so a chain of next() calls always
// moves strictly forward and ends.
#pragma once

#include <optional>
#include <string>

#include "xbase/error.h"
#include "xbase/ntx_store.h"

namespace xbase::ntx {

// Index of the first entry for which before() is false (count() when none).
template <class Before>
int partition(const Page& p, Before before) {
    int lo = 0, hi = p.count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (before(p.entry(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

[[noreturn]] inline void too_deep(const Store& s) {
    throw Error(
        ErrorKind::Corrupt, s.file(),
        "index deeper than " + std::to_string(s.max_depth()) + " levels (a cycle of pages)");
}

// One descent from the root to a leaf, at each page into the child at the partition point of
// before(). The answer is the entry `step` places from that point (0: the first entry for which
// before() is false; -1: the last entry for which it is true) on the deepest page that has one.
template <class Before>
std::optional<NtxEntry> descend(Store& s, Before before, int step) {
    std::shared_ptr<const Page> best_page;  // the page of the best entry so far, kept alive
    int best = 0;
    std::uint32_t off = s.header().root;
    for (int depth = 0;; ++depth) {
        if (depth >= s.max_depth()) too_deep(s);
        auto p = s.page(off);
        const int i = partition(*p, before);
        const int at = i + step;
        if (at >= 0 && at < p->count()) {
            best_page = p;
            best = at;
        }
        if (p->leaf()) {
            if (!best_page) return std::nullopt;
            return best_page->entry(best).copy();
        }
        off = p->children[static_cast<size_t>(i)];
    }
}

// The first entry in order for which before() is false.
template <class Before>
std::optional<NtxEntry> first_not(Store& s, Before before) {
    return descend(s, before, 0);
}

// The last entry in order for which before() is true.
template <class Before>
std::optional<NtxEntry> last_before(Store& s, Before before) {
    return descend(s, before, -1);
}

}  // namespace xbase::ntx
