// Whole-index walks: every entry in order, and the structural check.
//
// Both walk the tree depth-first under one shared lock, mark every page they enter, and stop
// at the depth bound, so a damaged file gives Error(Corrupt) and never a hang.
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/ntx_store.h"
#include "xbase/ntx_tree.h"

namespace xbase {

namespace {

using Store = ntx::Store;

[[noreturn]] void corrupt(const Store& s, const std::string& what) {
    throw Error(ErrorKind::Corrupt, s.file(), what);
}

std::string show(const NtxEntry& e) {
    return "\"" + e.key + "\" record " + std::to_string(e.recno);
}

// In-order walk calling visit(entry, page offset) for each entry and leaf(offset, depth) for
// each leaf. Fails on a page reached twice or a descent beyond the depth bound.
class Walker {
  public:
    explicit Walker(Store& s) : s_(s) {}

    std::function<void(const NtxEntry&, std::uint32_t)> visit;
    std::function<void(std::uint32_t, int)> leaf;
    std::function<void(const ntx::Page&, std::uint32_t, int)> page;

    void run() { walk(s_.header().root, 0); }
    bool seen(std::uint32_t off) const { return seen_.count(off) != 0; }

  private:
    void walk(std::uint32_t off, int depth) {
        if (depth >= s_.max_depth()) ntx::too_deep(s_);
        if (!seen_.insert(off).second)
            corrupt(s_, "index page " + std::to_string(off) +
                            " is reached twice (a cycle or a shared page)");
        auto p = s_.page(off);  // keeps the page alive while its children are walked
        if (page) page(*p, off, depth);
        if (p->leaf()) {
            if (leaf) leaf(off, depth);
            if (visit)
                for (int i = 0; i < p->count(); ++i) visit(p->entry(i).copy(), off);
            return;
        }
        for (int i = 0; i <= p->count(); ++i) {
            walk(p->children[static_cast<size_t>(i)], depth + 1);
            if (i < p->count() && visit) visit(p->entry(i).copy(), off);
        }
    }

    Store& s_;
    std::unordered_set<std::uint32_t> seen_;
};

}  // namespace

std::vector<NtxEntry> NtxFile::all_entries() {
    Impl::Op op(*impl_, LockType::Shared);
    std::vector<NtxEntry> out;
    Walker w(*impl_);
    w.visit = [&](const NtxEntry& e, std::uint32_t) { out.push_back(e); };
    w.run();
    return out;
}

void NtxFile::verify() {
    Impl::Op op(*impl_, LockType::Shared);
    Store& s = *impl_;
    const bool unique = s.header().unique;
    const std::uint32_t root = s.header().root;
    std::optional<NtxEntry> prev;
    int leaf_depth = -1;
    Walker w(s);
    w.page = [&](const ntx::Page& p, std::uint32_t off, int) {
        if (off != root && p.count() == 0)
            corrupt(s, "index page " + std::to_string(off) + " is empty but not the root");
    };
    w.leaf = [&](std::uint32_t off, int depth) {
        if (leaf_depth < 0) leaf_depth = depth;
        if (depth != leaf_depth)
            corrupt(s, "leaves at unequal depth: page " + std::to_string(off) + " at depth " +
                           std::to_string(depth) + ", earlier leaves at " +
                           std::to_string(leaf_depth));
    };
    w.visit = [&](const NtxEntry& e, std::uint32_t off) {
        if (prev && !ntx::entry_less(*prev, e))
            corrupt(s, "keys out of order at index page " + std::to_string(off) + ": " + show(e) +
                           " after " + show(*prev));
        if (prev && unique && prev->key == e.key)
            corrupt(s, "key \"" + e.key + "\" twice in a unique index (page " +
                           std::to_string(off) + ")");
        prev = e;
    };
    w.run();
    // The free list: pages of the file, outside the tree, no cycle.
    std::unordered_set<std::uint32_t> free_pages;
    for (std::uint32_t f = s.header().free_page; f != 0;) {
        if (w.seen(f)) corrupt(s, "free page " + std::to_string(f) + " is also part of the tree");
        if (!free_pages.insert(f).second)
            corrupt(s, "free page list runs in a cycle at page " + std::to_string(f));
        auto p = s.page(f);
        if (p->count() != 0)
            corrupt(s, "free page " + std::to_string(f) + " holds " + std::to_string(p->count()) +
                           " keys");
        f = p->children[0];
    }
}

}  // namespace xbase
