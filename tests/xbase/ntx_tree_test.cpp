// The B-tree operations of NtxFile against a std::set model, and the on-disk layout they write.
#include <random>
#include <set>

#include "base/coding.h"
#include "ntx_fixture.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using test::pad;
using test::TempDir;

// The model uses the index's own order, so the set and the tree must agree on the position of
// every entry. Two entries are the same only when neither sorts before the other; equal keys with
// different record numbers stay apart, as K with 3, 5 and 9 does below.
struct Less {
    bool operator()(const NtxEntry& a, const NtxEntry& b) const { return ntx::entry_less(a, b); }
};
using Model = std::set<NtxEntry, Less>;

std::vector<NtxEntry> as_vector(const Model& m) {
    return {m.begin(), m.end()};
}

TEST(NtxLayout, HeaderFieldsAndEmptyIndex) {
    struct Case {
        int key_size, max, half;
    };
    // The maximum is even in every case, so the half is exact. With 200-byte keys three would
    // still fit (2 + 4 * 2 + 4 * 208 = 842 bytes of 1024), yet 2 is expected.
    const Case cases[] = {{8, 54, 27}, {10, 50, 25}, {16, 38, 19},
                          {100, 8, 4}, {200, 2, 1},  {256, 2, 1}};
    TempDir dir;
    for (const Case& c : cases) {
        const auto path = dir / "E.NTX";
        // Every round builds over the same path. The handle opened further down closes at the end
        // of its round, before the next build replaces the file.
        NtxFile::build(path, "(email->actnum+email->MSGNUM)", c.key_size, 0, true, {});
        const std::string b = test::read_file(path);
        // Asserted, not just expected, because the reads below use fixed offsets up to 1027.
        ASSERT_EQ(b.size(), 2048u);  // the header and one empty root leaf
        EXPECT_EQ(base::get_u16(b, 0), 6);
        EXPECT_EQ(base::get_u32(b, 4), 1024u);
        EXPECT_EQ(base::get_u32(b, 8), 0u);
        EXPECT_EQ(base::get_u16(b, 12), c.key_size + 8);
        EXPECT_EQ(base::get_u16(b, 14), c.key_size);
        EXPECT_EQ(base::get_u16(b, 18), c.max) << c.key_size;
        EXPECT_EQ(base::get_u16(b, 20), c.half) << c.key_size;
        EXPECT_EQ(std::string(b.data() + 22), "(email->actnum+email->MSGNUM)");
        EXPECT_EQ(b[278], 1);
        // From the byte after the unique flag to the end of the header page everything must be
        // zero.
        EXPECT_EQ(b.substr(279, 1024 - 279).find_first_not_of('\0'), std::string::npos);
        EXPECT_EQ(base::get_u16(b, 1024), 0);  // root: no keys; offset table over all slots
        // The first slot's offset points just past the table, which has one more slot than the
        // maximum number of keys. For 8-byte keys that is 2 + 2 * 55 = 112.
        EXPECT_EQ(base::get_u16(b, 1026), 2 + 2 * (c.max + 1));
        auto f = NtxFile::open(path, OpenMode::Shared);
        EXPECT_EQ(f->key_size(), c.key_size);
        EXPECT_TRUE(f->unique());
        EXPECT_FALSE(f->first().has_value());
        EXPECT_FALSE(f->seek("A").has_value());
        f->verify();
    }
}

TEST(NtxTree, PrefixSoftAndEqualKeySeeks) {
    TempDir dir;
    const auto path = dir / "EUSR1.NTX";
    NtxFile::build(path, "emailusr->username", 10, 0, false, {});
    auto f = NtxFile::open(path, OpenMode::Shared);
    // Inserted out of order on purpose. The first element spells out std::pair so that the type of
    // the braced list can be deduced.
    for (auto [key, recno] : {std::pair{"ABC", 2u}, {"AB", 1u}, {"K", 9u}, {"K", 3u}, {"K", 5u}})
        f->insert({pad(key, 10), recno});
    struct Case {
        const char* prefix;
        const char* key;
        std::uint32_t recno;
    };
    // Keys are padded with blanks, and a blank sorts before letters, so AB comes before ABC. ABB
    // matches nothing and lands on the next greater key. The last prefix is longer than the key:
    // only its first ten characters may count, or it would sort after ABC and land on K.
    const Case cases[] = {{"AB", "AB", 1},
                          {"ABC", "ABC", 2},
                          {"ABB", "ABC", 2},
                          {"A", "AB", 1},
                          {"K", "K", 3},
                          {"", "AB", 1},
                          {"ABC       LONGER", "ABC", 2}};
    for (const Case& c : cases) {
        auto e = f->seek(c.prefix);
        ASSERT_TRUE(e.has_value()) << c.prefix;
        EXPECT_EQ(*e, (NtxEntry{pad(c.key, 10), c.recno})) << c.prefix;
    }
    // KA sorts after K and its blanks, the greatest key here, so there is nothing to land on.
    EXPECT_FALSE(f->seek("KA").has_value());
    EXPECT_EQ(f->next({pad("K", 10), 3})->recno, 5u);
    EXPECT_EQ(f->next({pad("K", 10), 4})->recno, 5u);  // a position need not be an entry
    EXPECT_EQ(f->prev({pad("K", 10), 3})->key, pad("ABC", 10));
    EXPECT_EQ(f->last()->recno, 9u);
    EXPECT_FALSE(f->next(*f->last()).has_value());
    EXPECT_FALSE(f->prev(*f->first()).has_value());
}

TEST(NtxTree, UniqueIndexKeepsTheFirstRecordOfAKey) {
    TempDir dir;
    const auto path = dir / "U.NTX";
    // The input is unsorted and has AAAA twice; record 2 must win although 9 is listed first.
    NtxFile::build(path, "name", 4, 0, true, {{"BBBB", 7}, {"AAAA", 9}, {"AAAA", 2}, {"CCCC", 1}});
    auto f = NtxFile::open(path, OpenMode::Shared);
    // Here the entry already present wins, even over a lower record number.
    f->insert({"CCCC", 0});  // skipped: the key is there
    f->insert({"DDDD", 4});
    EXPECT_EQ(f->all_entries(),
              (std::vector<NtxEntry>{{"AAAA", 2}, {"BBBB", 7}, {"CCCC", 1}, {"DDDD", 4}}));
    EXPECT_THROW(f->insert({"TOO LONG", 1}), Error);
    f->verify();
}

// Random inserts and removes with few distinct keys (many equal keys), checked against the
// model after every batch: whole order, seeks, next/prev from random positions, structure.
TEST(NtxTree, RandomOperationsMatchAModel) {
    // Pages hold 50, 8 and 2 keys at these sizes, so the trees range from shallow to deep, and the
    // narrow ones split and merge often.
    for (int key_size : {10, 100, 250}) {
        SCOPED_TRACE(key_size);
        TempDir dir;
        const auto path = dir / "R.NTX";
        NtxFile::build(path, "k", key_size, 0, false, {});
        auto f = NtxFile::open(path, OpenMode::Shared);
        // A fixed seed and plain modulo repeat the same sequence with every standard library,
        // which the standard distributions do not promise. The argument of rnd must be above zero.
        std::mt19937 rng(1234u + static_cast<unsigned>(key_size));
        auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // 64 keys times 60 record numbers give 3840 possible entries, so inserts sometimes repeat
        // an entry. The set ignores those, and the index must too.
        auto random_entry = [&] {
            std::string k;
            for (int i = 0; i < 3; ++i) k += "ABC "[rnd(4)];
            return NtxEntry{pad(k, key_size), static_cast<std::uint32_t>(1 + rnd(60))};
        };
        Model model;
        for (int batch = 0; batch < 16; ++batch) {
            const bool growing = batch % 4 != 3;  // every fourth batch mostly removes
            for (int op = 0; op < 150; ++op) {
                NtxEntry e = random_entry();
                if (rnd(10) < (growing ? 7 : 2)) {
                    f->insert(e);
                    model.insert(e);
                } else {
                    // About half of the removals aim at an entry that exists; the rest are random
                    // and often miss, so both results of remove are exercised.
                    if (!model.empty() && rnd(2)) {
                        auto it = model.begin();
                        std::advance(it, rnd(static_cast<int>(model.size())));
                        e = *it;
                    }
                    EXPECT_EQ(f->remove(e), model.erase(e) == 1);
                }
            }
            ASSERT_NO_THROW(f->verify());
            ASSERT_EQ(f->all_entries(), as_vector(model));
            for (int probe = 0; probe < 30; ++probe) {
                NtxEntry at = random_entry();
                // The first entry above the position and the first not below it: next and prev
                // must both step over the position itself when it is an entry.
                auto up = model.upper_bound(at);
                auto lo = model.lower_bound(at);
                EXPECT_EQ(f->next(at), up == model.end() ? std::nullopt : std::optional(*up));
                EXPECT_EQ(f->prev(at),
                          lo == model.begin() ? std::nullopt : std::optional(*std::prev(lo)));
                // A run walks on across leaves and branch entries from where it starts.
                const size_t max = 1 + static_cast<size_t>(rnd(120));
                std::vector<NtxEntry> run;
                for (auto it = up; it != model.end() && run.size() < max; ++it) run.push_back(*it);
                EXPECT_EQ(f->next_run(at, max), run);
                std::string prefix = at.key.substr(0, static_cast<size_t>(rnd(4)));
                // A key that starts with the prefix never compares less than it, so this one test
                // covers both a prefix match and the soft landing. An empty prefix finds the first
                // entry.
                auto s = std::find_if(model.begin(), model.end(),
                                      [&](const NtxEntry& x) { return x.key >= prefix; });
                EXPECT_EQ(f->seek(prefix), s == model.end() ? std::nullopt : std::optional(*s));
            }
            EXPECT_EQ(f->first(), model.empty() ? std::nullopt : std::optional(*model.begin()));
            EXPECT_EQ(f->last(), model.empty() ? std::nullopt : std::optional(*model.rbegin()));
            test::Shape shape = test::shape_of(path);
            // A lone root may hold any number of keys, so the minimum applies only once there are
            // more pages.
            if (shape.pages > 1) {
                EXPECT_GE(shape.min_fill, ntx::max_keys_for(key_size) / 2);
            }
        }
        // Empty it completely: the root collapses back to one empty leaf.
        for (const NtxEntry& e : as_vector(model)) ASSERT_TRUE(f->remove(e));
        f->verify();
        EXPECT_EQ(test::shape_of(path).pages, 1);
        EXPECT_FALSE(f->first().has_value());
    }
}

TEST(NtxTree, BulkBuildEqualsIncrementalAndFillsPages) {
    struct Case {
        int key_size, count;
    };
    // 50 ten-byte keys just fill one page. 51 need a second level: one key in the root and 25 in
    // each of two leaves, exactly the half that the fill check demands.
    const Case cases[] = {{10, 0}, {10, 50}, {10, 51}, {16, 5000}, {100, 700}, {256, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key_size);
        SCOPED_TRACE(c.count);
        TempDir dir;
        std::mt19937 rng(99);
        std::vector<NtxEntry> entries;
        // Only 500 different keys, so large counts repeat them, but the record number makes each
        // entry unique. The list goes to build unsorted.
        for (int i = 0; i < c.count; ++i)
            entries.push_back(
                {pad(std::to_string(rng() % 500), c.key_size), static_cast<std::uint32_t>(i + 1)});
        NtxFile::build(dir / "B.NTX", "k", c.key_size, 0, false, entries);
        NtxFile::build(dir / "I.NTX", "k", c.key_size, 0, false, {});
        auto built = NtxFile::open(dir / "B.NTX", OpenMode::Shared);
        auto grown = NtxFile::open(dir / "I.NTX", OpenMode::Shared);
        for (const NtxEntry& e : entries) grown->insert(e);
        built->verify();
        grown->verify();
        EXPECT_EQ(built->all_entries(), grown->all_entries());
        test::Shape b = test::shape_of(dir / "B.NTX");
        test::Shape g = test::shape_of(dir / "I.NTX");
        // The page layouts may differ, but a bulk build must never need more pages or levels than
        // single inserts.
        EXPECT_LE(b.pages, g.pages);
        EXPECT_LE(b.depth, g.depth);
        if (b.pages > 1) {
            EXPECT_GE(b.min_fill, ntx::max_keys_for(c.key_size) / 2);
        }
        // A built index takes further updates like any other.
        for (size_t i = 0; i < entries.size(); i += 3) ASSERT_TRUE(built->remove(entries[i]));
        // X sorts after all digits, so this insert goes to the far right end of the tree.
        built->insert({pad("X", c.key_size), 1});
        built->verify();
    }
}

TEST(NtxTree, ReplaceMovesAnEntryAndFreedPagesAreReused) {
    TempDir dir;
    const auto path = dir / "P.NTX";
    std::vector<NtxEntry> entries;
    for (std::uint32_t i = 1; i <= 400; ++i) entries.push_back({pad(std::to_string(i), 100), i});
    NtxFile::build(path, "k", 100, 0, false, entries);
    auto f = NtxFile::open(path, OpenMode::Shared);
    f->replace({pad("17", 100), 17}, {pad("ZZZ", 100), 17});
    EXPECT_EQ(f->last(), (NtxEntry{pad("ZZZ", 100), 17}));
    EXPECT_FALSE(f->remove({pad("17", 100), 17}));
    const auto size = fs::file_size(path);
    // The result is not checked because record 17 has moved to ZZZ, so its removal finds nothing.
    for (std::uint32_t i = 1; i <= 300; ++i) f->remove({pad(std::to_string(i), 100), i});
    f->verify();
    EXPECT_NE(base::get_u32(test::read_file(path), 8), 0u);  // freed pages are on the free list
    for (std::uint32_t i = 1; i <= 30; ++i) f->insert({pad(std::to_string(i), 100), i});
    f->verify();
    // Equal size shows two things: removing entries does not shrink the file, and the 30 inserts
    // took their pages from the free list instead of extending it.
    EXPECT_EQ(fs::file_size(path), size);
}

}  // namespace
}  // namespace xbase
