// Insert and remove in the B-tree of an NTX index, under the exclusive index lock.
//
// Invariants kept: entries strictly ascending by (key, record number) across the whole tree;
// every page at most max_keys entries; every non-root page at least max_keys / 2 (an insert
// splits a full page around its middle entry, a remove borrows from a sibling with entries
// to spare or merges with one); all leaves at one depth; a branch root left without keys
// gives way to its only child. Pages that leave the tree go onto the free list.
// The steps also stay safe on an index that another tool left less full than this: a merge
// never exceeds max_keys because it is only done when the sibling has no entry to spare.
#include <algorithm>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/ntx_store.h"
#include "xbase/ntx_tree.h"

namespace xbase {

namespace {

using ntx::EntryView;
using ntx::Page;
using ntx::view_less;
using Store = ntx::Store;

struct Step {
    std::uint32_t page;
    int index;  // the entry found or the child descended into
};

template <class V>
void insert_at(V& v, int i, typename V::value_type x) {
    v.insert(v.begin() + i, std::move(x));
}
template <class V>
void erase_at(V& v, int i) {
    v.erase(v.begin() + i);
}

void check_key(const Store& s, const NtxEntry& e) {
    if (static_cast<int>(e.key.size()) != s.header().key_size)
        throw Error(ErrorKind::Field, s.file(),
                    "key of " + std::to_string(e.key.size()) + " bytes for an index of key size " +
                        std::to_string(s.header().key_size));
}

// Walks from the root towards e. Returns true when e is in the tree; path ends at the page
// holding it (index = its position) or at the leaf where it belongs (index = insert point).
bool find_path(Store& s, EntryView e, std::vector<Step>& path) {
    path.clear();
    std::uint32_t off = s.header().root;
    for (int depth = 0;; ++depth) {
        if (depth >= s.max_depth()) ntx::too_deep(s);
        auto p = s.page(off);
        int i = ntx::partition(*p, [&](EntryView x) { return view_less(x, e); });
        path.push_back({off, i});
        if (i < p->count() && p->entry(i) == e) return true;
        if (p->leaf()) return false;
        off = p->children[static_cast<size_t>(i)];
    }
}

void insert_locked(Store& s, EntryView e) {
    if (s.header().unique) {
        auto at = ntx::first_not(s, [&](EntryView x) { return x.key < e.key; });
        if (at && at->key == e.key) return;  // xBase unique index: the first record keeps it
    }
    std::vector<Step> path;
    if (find_path(s, e, path)) return;
    int level = static_cast<int>(path.size()) - 1;
    std::uint32_t off = path[static_cast<size_t>(level)].page;
    Page cur = s.page_to_change(off);
    cur.insert(path[static_cast<size_t>(level)].index, e);
    insert_at(cur.children, path[static_cast<size_t>(level)].index, 0u);
    const int max = s.header().max_keys;
    while (cur.count() > max) {
        // Split around the middle entry, which moves up into the parent.
        const int mid = cur.count() / 2;
        Page right(cur.key_size());
        right.reserve(cur.count() - mid);
        right.append(cur, mid + 1, cur.count());
        right.children.assign(cur.children.begin() + mid + 1, cur.children.end());
        const NtxEntry up = cur.entry(mid).copy();
        cur.truncate(mid);
        cur.children.resize(static_cast<size_t>(mid) + 1);
        std::uint32_t right_off = s.allocate();
        s.write_page(right_off, std::move(right));
        s.write_page(off, std::move(cur));
        if (level == 0) {
            Page root(s.header().key_size);
            root.push_back(ntx::view(up));
            root.children = {off, right_off};
            std::uint32_t root_off = s.allocate();
            s.write_page(root_off, std::move(root));
            s.set_root(root_off);
            return;
        }
        --level;
        const Step& parent = path[static_cast<size_t>(level)];
        off = parent.page;
        cur = s.page_to_change(off);  // cur was moved into the cache above
        cur.insert(parent.index, ntx::view(up));
        insert_at(cur.children, parent.index + 1, right_off);
    }
    s.write_page(off, std::move(cur));
}

// A page below the minimum fill and its parent, whose child `j` it is.
struct Underfull {
    std::uint32_t off;
    Page p;
    std::uint32_t q_off;
    Page q;
    int j;
};

// Takes the left sibling's last entry through the parent, when it has one to spare.
bool borrow_left(Store& s, Underfull& u, int min) {
    if (u.j == 0) return false;
    const std::uint32_t l_off = u.q.children[static_cast<size_t>(u.j) - 1];
    Page l = *s.page(l_off);
    if (l.count() <= min) return false;
    u.p.insert(0, u.q.entry(u.j - 1));
    insert_at(u.p.children, 0, l.children.back());
    u.q.set(u.j - 1, l.back());
    l.pop_back();
    l.children.pop_back();
    s.write_page(l_off, l);
    s.write_page(u.off, u.p);
    s.write_page(u.q_off, u.q);
    return true;
}

// Takes the right sibling's first entry through the parent, when it has one to spare.
bool borrow_right(Store& s, Underfull& u, int min) {
    if (u.j >= u.q.count()) return false;
    const std::uint32_t r_off = u.q.children[static_cast<size_t>(u.j) + 1];
    Page r = *s.page(r_off);
    if (r.count() <= min) return false;
    u.p.push_back(u.q.entry(u.j));
    u.p.children.push_back(r.children.front());
    u.q.set(u.j, r.entry(0));
    r.erase(0);
    erase_at(r.children, 0);
    s.write_page(r_off, r);
    s.write_page(u.off, u.p);
    s.write_page(u.q_off, u.q);
    return true;
}

// Merges the page with a sibling: left + separator + right into the left page, the right one
// released.
void merge(Store& s, Underfull& u) {
    const int sep = u.j > 0 ? u.j - 1 : u.j;
    if (sep >= u.q.count()) return;  // a parent without keys (damaged or foreign file)
    const size_t us = static_cast<size_t>(sep);
    const std::uint32_t left_off = u.q.children[us], right_off = u.q.children[us + 1];
    Page left = left_off == u.off ? u.p : *s.page(left_off);
    const Page right = right_off == u.off ? u.p : *s.page(right_off);
    left.push_back(u.q.entry(sep));
    left.append(right, 0, right.count());
    left.children.insert(left.children.end(), right.children.begin(), right.children.end());
    u.q.erase(sep);
    erase_at(u.q.children, sep + 1);
    s.write_page(left_off, left);
    s.release(right_off);
    s.write_page(u.q_off, u.q);
}

// Restores the minimum fill from path[level] upwards, then collapses an empty branch root.
void rebalance(Store& s, const std::vector<Step>& path, int level) {
    const int min = s.min_keys();
    for (; level > 0; --level) {
        const Step& at = path[static_cast<size_t>(level)];
        const Step& up = path[static_cast<size_t>(level) - 1];
        Underfull u{at.page, *s.page(at.page), up.page, Page(), up.index};
        if (u.p.count() >= min) return;
        u.q = *s.page(u.q_off);
        if (u.j > u.q.count()) return;  // the parent changed under a damaged file; leave it
        if (borrow_left(s, u, min) || borrow_right(s, u, min)) return;
        merge(s, u);
    }
    const std::uint32_t root_off = s.header().root;
    auto root = s.page(root_off);
    if (root->count() == 0 && !root->leaf()) {
        s.set_root(root->children[0]);
        s.release(root_off);
    }
}

bool remove_locked(Store& s, EntryView e) {
    std::vector<Step> path;
    if (!find_path(s, e, path)) return false;
    const Step found = path.back();
    Page holder = s.page_to_change(found.page);
    if (holder.leaf()) {
        holder.erase(found.index);
        erase_at(holder.children, found.index);
        s.write_page(found.page, holder);
    } else {
        // Replace by the predecessor: the last entry of the left subtree's rightmost leaf.
        std::uint32_t off = holder.children[static_cast<size_t>(found.index)];
        for (;;) {
            if (static_cast<int>(path.size()) > s.max_depth()) ntx::too_deep(s);
            auto p = s.page(off);
            path.push_back({off, p->count()});
            if (p->leaf()) break;
            off = p->children.back();
        }
        Page leaf = *s.page(off);
        if (leaf.count() == 0)
            throw Error(ErrorKind::Corrupt, s.file(),
                        "index page " + std::to_string(off) + ": empty leaf below a branch");
        holder.set(found.index, leaf.back());
        leaf.pop_back();
        leaf.children.pop_back();
        s.write_page(found.page, holder);
        s.write_page(off, leaf);
    }
    rebalance(s, path, static_cast<int>(path.size()) - 1);
    return true;
}

}  // namespace

void NtxFile::insert(const NtxEntry& entry) {
    check_key(*impl_, entry);
    Impl::Op op(*impl_, LockType::Exclusive);
    insert_locked(*impl_, ntx::view(entry));
    op.commit();
}

void NtxFile::insert_many(std::vector<NtxEntry> entries) {
    for (const NtxEntry& e : entries) check_key(*impl_, e);
    if (entries.empty()) return;
    std::sort(entries.begin(), entries.end(), ntx::entry_less);
    Impl::Op op(*impl_, LockType::Exclusive);
    for (const NtxEntry& e : entries) insert_locked(*impl_, ntx::view(e));
    op.commit();
}

bool NtxFile::remove(const NtxEntry& entry) {
    check_key(*impl_, entry);
    Impl::Op op(*impl_, LockType::Exclusive);
    bool removed = remove_locked(*impl_, ntx::view(entry));
    op.commit();
    return removed;
}

void NtxFile::replace(const NtxEntry& old_entry, const NtxEntry& new_entry) {
    check_key(*impl_, old_entry);
    check_key(*impl_, new_entry);
    if (old_entry == new_entry) return;
    Impl::Op op(*impl_, LockType::Exclusive);
    remove_locked(*impl_, ntx::view(old_entry));
    insert_locked(*impl_, ntx::view(new_entry));
    op.commit();
}

}  // namespace xbase
