// Damaged index files: each fault gives a clear error naming the file, never a crash, a hang
// or a wrong answer.
#include <functional>
#include <random>

#include "base/coding.h"
#include "ntx_fixture.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using test::pad;
using test::TempDir;

constexpr int kKeySize = 100;  // 8 keys a page: a few hundred entries make three levels

// The number keeps four digits for n up to 8999, so key order is number order: K1001 has record 1,
// K1400 has record 400.
std::vector<NtxEntry> sample(int n) {
    std::vector<NtxEntry> v;
    for (int i = 1; i <= n; ++i)
        v.push_back({pad("K" + std::to_string(1000 + i), kKeySize), static_cast<std::uint32_t>(i)});
    return v;
}

// The root and its first child and grandchild, as offsets into the file.
struct Tree {
    std::string bytes;
    ntx::Header h;
    std::uint32_t root, child, grandchild;
};

// Follows the first child twice, so the root and its first child must both be branch pages; an
// index of fewer than three levels has no grandchild to find.
Tree tree_of(const fs::path& path) {
    Tree t;
    t.bytes = test::read_file(path);
    t.h = ntx::decode_header(t.bytes, "test");
    t.root = t.h.root;
    t.child = test::raw_page(t.bytes, t.h, t.root).children[0];
    t.grandchild = test::raw_page(t.bytes, t.h, t.child).children[0];
    return t;
}

// Byte position of item i of the page at off (through its offset table).
size_t item(const std::string& b, std::uint32_t off, int i) {
    // The table of 2-byte offsets follows the 2-byte key count, and each offset counts from the
    // start of the page. For the page at 1024, item 1's offset is read at 1028; a value of 252
    // puts the item at 1276.
    return off + base::get_u16(b, off + 2 + 2 * static_cast<size_t>(i));
}

TEST(NtxDamage, EachFaultIsNamed) {
    // The step that should meet the fault: opening, a descent to the first entry, or the full
    // check of the tree.
    enum Phase { Open, Read, Verify };
    struct Case {
        const char* name;
        std::function<void(Tree&)> damage;
        Phase phase;
        ErrorKind kind;
        // A part of the error message that must appear, so that a case cannot pass on some other
        // fault.
        const char* says;
    };
    // Header fields are hit at their byte offsets: signature 0, root 4, free list 8, item size 12,
    // key size 14, maximum 18, expression 22. Header contents that make no sense are Format
    // errors, while bad page pointers and bad pages are Corrupt. An item starts with its child
    // pointer, where 0 means no child, so zeroing one pointer in a branch page mixes the two
    // kinds.
    const Case cases[] = {
        {"signature", [](Tree& t) { base::put_u16(t.bytes, 0, 9); }, Open, ErrorKind::Format,
         "signature 9"},
        {"key size 0", [](Tree& t) { base::put_u16(t.bytes, 14, 0); }, Open, ErrorKind::Format,
         "key size 0"},
        {"key size 300", [](Tree& t) { base::put_u16(t.bytes, 14, 300); }, Open, ErrorKind::Format,
         "key size 300"},
        {"item size", [](Tree& t) { base::put_u16(t.bytes, 12, 50); }, Open, ErrorKind::Format,
         "item size 50"},
        {"maximum", [](Tree& t) { base::put_u16(t.bytes, 18, 20); }, Open, ErrorKind::Format,
         "does not fit"},
        {"expression", [](Tree& t) { t.bytes.replace(22, 256, std::string(256, 'A')); }, Open,
         ErrorKind::Format, "NUL-terminated"},
        {"short file", [](Tree& t) { t.bytes.resize(500); }, Open, ErrorKind::Format, "too short"},
        {"root past the end",
         [](Tree& t) { base::put_u32(t.bytes, 4, static_cast<std::uint32_t>(t.bytes.size())); },
         Open, ErrorKind::Corrupt, "outside the file"},
        {"root not on a page", [](Tree& t) { base::put_u32(t.bytes, 4, t.root + 3); }, Open,
         ErrorKind::Corrupt, "multiple of 1024"},
        {"key count", [](Tree& t) { base::put_u16(t.bytes, t.child, 9); }, Read, ErrorKind::Corrupt,
         "key count 9 above the maximum 8"},
        {"item offset", [](Tree& t) { base::put_u16(t.bytes, t.root + 2, 1020); }, Read,
         ErrorKind::Corrupt, "outside the item area"},
        {"child past the end",
         [](Tree& t) { base::put_u32(t.bytes, item(t.bytes, t.root, 0), 1u << 30); }, Read,
         ErrorKind::Corrupt, "outside the file"},
        {"leaf and branch mixed",
         [](Tree& t) { base::put_u32(t.bytes, item(t.bytes, t.child, 1), 0); }, Verify,
         ErrorKind::Corrupt, "mixes leaf and branch"},
        {"cycle", [](Tree& t) { base::put_u32(t.bytes, item(t.bytes, t.child, 0), t.root); },
         Verify, ErrorKind::Corrupt, "reached twice"},
        {"keys out of order",
         [](Tree& t) {
             // The key starts 8 bytes into an item, after the child pointer and the record number.
             // Swapping two keys of equal length leaves the page well formed, so only the order is
             // wrong.
             size_t a = item(t.bytes, t.grandchild, 0) + 8, b = item(t.bytes, t.grandchild, 1) + 8;
             std::string ka = t.bytes.substr(a, kKeySize);
             t.bytes.replace(a, kKeySize, t.bytes.substr(b, kKeySize));
             t.bytes.replace(b, kKeySize, ka);
         },
         Verify, ErrorKind::Corrupt, "out of order"},
        {"unequal depth",
         [](Tree& t) { base::put_u32(t.bytes, item(t.bytes, t.root, 0), t.grandchild); }, Verify,
         ErrorKind::Corrupt, "unequal depth"},
        {"free list cycle",
         [](Tree& t) {
             // The old file size is the offset of the page appended below. That page's first
             // child, which links to the next free page, and the header's free list both get this
             // offset, so the list never ends.
             const std::uint32_t end = static_cast<std::uint32_t>(t.bytes.size());
             ntx::Page free_page(t.h.key_size);
             free_page.children = {end};  // points at itself
             t.bytes += ntx::encode_page(free_page, t.h);
             base::put_u32(t.bytes, 8, end);
         },
         Verify, ErrorKind::Corrupt, "cycle"},
    };
    TempDir dir;
    const auto path = dir / "EMAIL.NTX";
    // With 8 keys and 9 children a page, two levels hold at most 8 + 9 * 8 = 80 entries and three
    // hold 728, so 400 entries need three levels.
    NtxFile::build(path, "(email->actnum+email->MSGNUM)", kKeySize, 0, false, sample(400));
    const Tree good = tree_of(path);
    ASSERT_TRUE(test::raw_page(good.bytes, good.h, good.grandchild).leaf());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy and rewrites the whole file, so no fault carries over to
        // the next case.
        Tree t = good;
        c.damage(t);
        test::write_file(path, t.bytes);
        try {
            auto f = NtxFile::open(path, OpenMode::Shared);
            // Reached only when the open succeeded, which an Open case must not allow.
            EXPECT_NE(c.phase, Open);
            if (c.phase == Read) f->first();
            f->verify();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.file(), path.string());
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// A page cycle on the way down ends in an error, not a hang, for every operation.
TEST(NtxDamage, DescentsThroughACycleEnd) {
    TempDir dir;
    const auto path = dir / "C.NTX";
    NtxFile::build(path, "k", kKeySize, 0, false, sample(400));
    Tree t = tree_of(path);
    // The leftmost path now runs root, child, root and so on; the root itself stays valid, so the
    // open succeeds.
    base::put_u32(t.bytes, item(t.bytes, t.child, 0), t.root);
    test::write_file(path, t.bytes);
    auto f = NtxFile::open(path, OpenMode::Shared);
    // Sorts below every K key, so a descent for it takes the leftmost path into the cycle.
    const NtxEntry low{pad("A", kKeySize), 1};
    for (auto op : std::vector<std::function<void()>>{
             [&] { f->first(); }, [&] { f->seek("A"); }, [&] { f->next(low); },
             [&] { f->prev(low); }, [&] { f->insert(low); }, [&] { f->remove(low); },
             [&] { f->all_entries(); }}) {
        EXPECT_THROW(op(), Error);
    }
}

// Thousands of randomly damaged copies of a small index: each is opened, checked, walked and
// updated. Only xbase::Error may come out; every walk must end.
TEST(NtxDamage, MutatedFilesNeverCrashOrHang) {
    TempDir dir;
    const auto path = dir / "F.NTX";
    constexpr int kSmallKey = 20;  // 32 keys a page
    std::vector<NtxEntry> entries;
    for (std::uint32_t i = 1; i <= 200; ++i)
        entries.push_back({pad(std::to_string(i * 7), kSmallKey), i});
    NtxFile::build(path, "k", kSmallKey, 0, false, entries);
    {
        auto f = NtxFile::open(path, OpenMode::Shared);
        // Removes 67 of the 200 entries, so that emptied pages go on the free list and the damage
        // can reach that list too.
        for (std::uint32_t i = 1; i <= 200; i += 3) f->remove(entries[i - 1]);  // a free list
    }
    const std::string good = test::read_file(path);
    const size_t pages = good.size() / ntx::kPageSize;
    // A fixed seed, with plain remainders instead of a library distribution, gives the same
    // sequence of random numbers in every run.
    std::mt19937 rng(20261220);
    auto rnd = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    int errors = 0, clean = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string b = good;
        for (size_t m = 1 + rnd(4); m > 0; --m) {
            // One change in three goes to the header page for certain; the others pick from all
            // pages, the header included.
            size_t page = rnd(3) == 0 ? 0 : rnd(pages);
            // Three in four land in the first 24 bytes, which hold the header's numbers or, on a
            // tree page, the key count and the first 11 item offsets.
            size_t at = page * ntx::kPageSize + (rnd(4) == 0 ? rnd(ntx::kPageSize) : rnd(24));
            // Either a random byte, which may equal the old one, or one flipped bit.
            b[at] = static_cast<char>(rnd(3) == 0 ? rnd(256) : b[at] ^ (1 << rnd(8)));
        }
        // About one file in 50 is also cut to a random shorter length, possibly 0 and rarely on a
        // page boundary.
        if (rnd(50) == 0) b.resize(rnd(b.size()));
        test::write_file(path, b);
        try {
            auto f = NtxFile::open(path, OpenMode::Shared);
            // An error from verify() is swallowed here, so the walks and updates below also run on
            // files it rejects.
            try {
                f->verify();
                ++clean;
            } catch (const Error&) {
            }
            f->all_entries();
            int steps = 0;
            // Damaged keys may send a walk round in circles, so steps bounds it. The count carries
            // over: 20 steps forward leave 20 backward, 5 leave 35.
            for (auto e = f->first(); e && steps < 20; e = f->next(*e)) ++steps;
            for (auto e = f->last(); e && steps < 40; e = f->prev(*e)) ++steps;
            f->seek(pad(std::to_string(rnd(1500)), kSmallKey));
            // 500 is no multiple of 7, so this key is not among the original entries.
            f->insert({pad("500", kSmallKey), 9999});
            f->remove(entries[rnd(entries.size())]);
        } catch (const Error& e) {
            ++errors;
            EXPECT_EQ(e.file(), path.string());
        }
    }
    // Guards the test itself: some rounds must end in an error and some must pass verify(), or the
    // damage would be too weak or too heavy to show anything.
    EXPECT_GT(errors, 0);
    EXPECT_GT(clean, 0);
}

}  // namespace
}  // namespace xbase
