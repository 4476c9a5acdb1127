// The bounded-memory sort of index entries: whatever the run budget (one run in memory, or
// many runs on the scratch file merged), the stream is the entries in index order, with one
// entry per key in a unique index, and the index built from it is the one built from a vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "xbase/error.h"
#include "xbase/ntx_format.h"
#include "xbase/ntx_sort.h"

namespace xbase {
namespace {

using testing_support::TempDir;

// Entries of `key_size`-byte keys drawn from few distinct values, so that many keys repeat
// and ties are broken by record number; record numbers in a scattered order.
std::vector<NtxEntry> sample(int key_size, size_t n) {
    std::mt19937 rng(static_cast<unsigned>(key_size * 1000 + n));
    std::vector<NtxEntry> e;
    for (size_t i = 0; i < n; ++i) {
        std::string key(static_cast<size_t>(key_size), ' ');
        for (char& c : key) c = static_cast<char>("AB\x01\xFF z"[rng() % 6]);
        e.push_back({key, static_cast<std::uint32_t>((i * 7919) % n + 1)});
    }
    return e;
}

std::vector<NtxEntry> expected(std::vector<NtxEntry> e, bool unique) {
    std::sort(e.begin(), e.end(), ntx::entry_less);
    if (unique)
        e.erase(std::unique(e.begin(), e.end(),
                            [](const NtxEntry& a, const NtxEntry& b) { return a.key == b.key; }),
                e.end());
    return e;
}

std::vector<NtxEntry> drain(const NtxFile::EntryStream& s) {
    std::vector<NtxEntry> out;
    std::string_view key;
    std::uint32_t recno = 0;
    while (s.next(key, recno)) out.push_back({std::string(key), recno});
    EXPECT_EQ(out.size(), s.count);
    return out;
}

TEST(EntrySorter, GivesIndexOrderFromOneRunOrMany) {
    TempDir dir;
    struct Case {
        int key_size;
        size_t entries;
        size_t run_bytes;  // small budgets force runs on the scratch file
        bool unique;
    };
    const Case cases[] = {
        {16, 5000, 1u << 20, false},  // one run, in memory
        {16, 5000, 2000, false},      // runs of 83 entries, merged
        {16, 5000, 2000, true},       // a key repeated across runs comes once
        {3, 3000, 4000, true},        // keys shorter than one word
        {40, 3000, 5000, false},      // keys past the 16 bytes carried in each entry
        {40, 3000, 5000, true},      {16, 0, 2000, false},  // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key size " + std::to_string(c.key_size) + ", " + std::to_string(c.entries) +
                     " entries, run budget " + std::to_string(c.run_bytes) +
                     (c.unique ? ", unique" : ""));
        const std::vector<NtxEntry> in = sample(c.key_size, c.entries);
        EntrySorter sorter(dir / "X.NTX", c.key_size, c.unique, c.run_bytes);
        for (const NtxEntry& e : in) sorter.add(e.key, e.recno);
        EXPECT_EQ(drain(sorter.sorted()), expected(in, c.unique));
    }
    // The scratch file never shows in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(EntrySorter, BuildsTheIndexAVectorBuilds) {
    TempDir dir;
    for (bool unique : {false, true}) {
        const std::vector<NtxEntry> in = sample(16, 4000);
        NtxFile::build(dir / "V.NTX", "k", 16, 0, unique, in);
        EntrySorter sorter(dir / "S.NTX", 16, unique, 3000);
        for (const NtxEntry& e : in) sorter.add(e.key, e.recno);
        NtxFile::build_stream(dir / "S.NTX", "k", 16, 0, unique, sorter.sorted());
        auto v = NtxFile::open(dir / "V.NTX", OpenMode::Shared);
        auto s = NtxFile::open(dir / "S.NTX", OpenMode::Shared);
        EXPECT_NO_THROW(s->verify());
        EXPECT_EQ(s->all_entries(), v->all_entries());
        EXPECT_EQ(s->all_entries(), expected(in, unique));
    }
}

TEST(EntrySorter, RefusesAKeyOfAnotherSize) {
    TempDir dir;
    EntrySorter sorter(dir / "X.NTX", 8, false);
    EXPECT_THROW(sorter.add("short", 1), Error);
}

}  // namespace
}  // namespace xbase
