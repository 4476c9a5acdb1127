// Descents through the B-tree of an NTX index (keys live in branch pages too).
//
// A descent is a walk from the root to one leaf, never longer than Store::max_depth() pages,
// so a damaged file with a page cycle ends in Error(Corrupt) instead of a hang. `before(e)`
// is a predicate on an EntryView that holds for a leading run of the entry order ("e lies
// before the target"). The binary search keeps its guarantees on a page whose keys are out of
// order: every answer satisfies the predicate it was asked for, so a chain of next() calls always
// moves strictly forward and ends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// One level of a walk: a page, and where the walk is on it (a leaf: its next entry; a branch:
// the entry after the child being walked).
struct WalkLevel {
    std::shared_ptr<const Page> page;
    int at;
};

// The path from the root to the leaf where the entries after `start` begin.
inline std::vector<WalkLevel> path_after(Store& s, EntryView start) {
    std::vector<WalkLevel> path;
    auto not_after = [&](EntryView x) { return !view_less(start, x); };
    std::uint32_t off = s.header().root;
    for (;;) {
        if (static_cast<int>(path.size()) >= s.max_depth()) too_deep(s);
        auto p = s.page(off);
        const int i = partition(*p, not_after);
        const bool leaf = p->leaf();
        path.push_back({std::move(p), i});
        if (leaf) return path;
        off = path.back().page->children[static_cast<size_t>(i)];
    }
}

// Adds to `path` the leftmost path from the page at `off` down to a leaf, counting its pages in
// `pages`; false when the path grows deeper than a sound tree or `pages` past `budget`.
inline bool push_leftmost(Store& s, std::uint32_t off, std::vector<WalkLevel>& path, size_t& pages,
                          size_t budget) {
    for (;;) {
        if (static_cast<int>(path.size()) >= s.max_depth() || ++pages > budget) return false;
        auto p = s.page(off);
        const bool leaf = p->leaf();
        const std::uint32_t first_child = p->children[0];
        path.push_back({std::move(p), 0});
        if (leaf) return true;
        off = first_child;
    }
}

// The entries after `after` in order, up to `max`, by one descent and a walk on from there
// (a descent per entry would read every level again for each). Each entry handed to `take`
// is greater than the one before it; where the pages say otherwise (a damaged file), or the
// walk reads more pages than a sound tree would need for `max` entries, the walk stops early
// and returns false: the caller goes on by single descents, which keep their guarantees.
template <class Take>
bool walk_after(Store& s, const NtxEntry& after, size_t max, Take take) {
    const EntryView start = view(after);
    std::vector<WalkLevel> path = path_after(s, start);
    const size_t page_budget = (max + 2) * static_cast<size_t>(s.max_depth());
    size_t pages = path.size(), taken = 0;
    EntryView last = start;
    std::shared_ptr<const Page> last_page;  // keeps `last` alive once its level is left
    while (taken < max && !path.empty()) {
        WalkLevel& top = path.back();
        if (top.at >= top.page->count()) {
            path.pop_back();
            continue;
        }
        const EntryView e = top.page->entry(top.at);
        if (!view_less(last, e)) return false;
        take(e);
        ++taken;
        last = e;
        last_page = top.page;
        if (top.page->leaf()) {
            ++top.at;
            continue;
        }
        // After a branch entry: the leftmost path of the child to its right.
        const std::uint32_t right = top.page->children[static_cast<size_t>(++top.at)];
        if (!push_leftmost(s, right, path, pages, page_budget)) return false;
    }
    return true;
}

}  // namespace xbase::ntx
