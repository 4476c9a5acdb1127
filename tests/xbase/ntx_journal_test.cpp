// The change journal of an index: a handle whose cache was current reads again only the pages
// another handle's update wrote, and reads every page again wherever the journal cannot vouch
// for the change (another program's update, cleared journal bytes, a chain longer than the
// ring, more pages than an entry holds).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "base/coding.h"
#include "base/unique_fd.h"
#include "ntx_fixture.h"
#include "xbase/ntx_journal.h"

namespace xbase {
namespace {

using test::pad;
using test::TempDir;

constexpr int kKeySize = 10;

std::string key_of(int i) {
    return pad("K" + std::to_string(100000 + i), kKeySize);
}

// An index of 20,000 keys (three levels) with record numbers equal to the key's number.
std::map<std::string, std::uint32_t> build_index(const fs::path& path) {
    std::vector<NtxEntry> entries;
    std::map<std::string, std::uint32_t> keys;
    for (int i = 0; i < 20000; i += 1) {
        entries.push_back({key_of(i * 2), static_cast<std::uint32_t>(i * 2)});
        keys[key_of(i * 2)] = static_cast<std::uint32_t>(i * 2);
    }
    NtxFile::build(path, "emailusr->username", kKeySize, 0, false, entries);
    return keys;
}

std::vector<NtxEntry> as_entries(const std::map<std::string, std::uint32_t>& keys) {
    std::vector<NtxEntry> v;
    for (const auto& [k, r] : keys) v.push_back({k, r});
    return v;
}

// Another program's update, worked out beforehand so that making it takes a moment (a reader
// trusts the journal only when its looks are close together): the entry with `key` gets record
// number `recno` in its page, and the version counter moves on; the journal bytes stay as they
// are unless `clear_journal`.
struct ForeignChange {
    std::uint32_t page = 0;
    std::string bytes;
    bool clear_journal = false;

    ForeignChange(const fs::path& path, const std::string& key, std::uint32_t recno, bool clear)
        : clear_journal(clear) {
        const std::string file = test::read_file(path);
        const ntx::Header h = ntx::decode_header(file, "test");
        for (std::uint32_t off = ntx::kPageSize; off < file.size(); off += ntx::kPageSize) {
            ntx::Page p = test::raw_page(file, h, off);
            for (int i = 0; i < p.count(); ++i) {
                if (p.key(i) != key) continue;
                const std::string k(p.key(i));
                p.set(i, {k, recno});
                page = off;
                bytes = ntx::encode_page(p, h);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << key;
    }

    void make(const fs::path& path) const {
        base::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), page),
                  static_cast<ssize_t>(bytes.size()));
        std::string head(ntx::kPageSize, '\0');
        ASSERT_EQ(::pread(fd.get(), head.data(), head.size(), 0),
                  static_cast<ssize_t>(head.size()));
        base::put_u16(head, 2, static_cast<std::uint16_t>(base::get_u16(head, 2) + 1));
        if (clear_journal)
            head.replace(ntx::kJournalOffset, ntx::kPageSize - ntx::kJournalOffset,
                         std::string(ntx::kPageSize - ntx::kJournalOffset, '\0'));
        ASSERT_EQ(::pwrite(fd.get(), head.data(), head.size(), 0),
                  static_cast<ssize_t>(head.size()));
    }
};

TEST(NtxJournal, AReaderReadsAgainOnlyThePagesAnotherHandleWrote) {
    TempDir dir;
    const auto path = dir / "EUSR1.NTX";
    auto keys = build_index(path);
    ASSERT_GE(test::shape_of(path).depth, 3);
    auto reader = NtxFile::open(path, OpenMode::Shared);
    auto writer = NtxFile::open(path, OpenMode::Shared);
    // The journal ties the two looks only when the second follows the first within the 2 ms
    // in which the counter cannot go round; a try that a stalled machine drew out is repeated.
    bool followed = false;
    for (int attempt = 0; attempt < 5 && !followed; ++attempt) {
        const int n = 10001 + 2 * attempt;  // between existing keys, in a leaf of its own
        ASSERT_TRUE(reader->seek(key_of(n)).has_value());
        ASSERT_TRUE(reader->seek(key_of(30000)).has_value());
        writer->insert({key_of(n), static_cast<std::uint32_t>(n)});
        keys[key_of(n)] = static_cast<std::uint32_t>(n);
        const std::uint64_t before = reader->pages_read();
        EXPECT_EQ(reader->seek(key_of(n)), (NtxEntry{key_of(n), static_cast<std::uint32_t>(n)}));
        EXPECT_EQ(reader->seek(key_of(30000)), (NtxEntry{key_of(30000), 30000}));
        // The written leaf (and its parent, when the insert split it); the other pages of both
        // paths from the cache. Reading every page again would take at least four.
        followed = reader->pages_read() - before <= 2;
    }
    EXPECT_TRUE(followed) << "the reader read more than the written page in every try";
    EXPECT_EQ(reader->all_entries(), as_entries(keys));
}

TEST(NtxJournal, WhereTheJournalCannotVouchTheReaderReadsEveryPageAgain) {
    struct Case {
        const char* what;
        bool clear_journal;  // of the foreign change, when the case makes one
        std::function<void(NtxFile& writer, const fs::path& path, const ForeignChange& foreign,
                           std::map<std::string, std::uint32_t>& keys)>
            change;
    } cases[] = {
        {"another program's update after a journalled one", false,
         [](NtxFile& w, const fs::path& path, const ForeignChange& foreign, auto& keys) {
             w.insert({key_of(10001), 10001});
             keys[key_of(10001)] = 10001;
             foreign.make(path);
             keys[key_of(30000)] = 7;
         }},
        {"another program's update, then a journalled one", false,
         [](NtxFile& w, const fs::path& path, const ForeignChange& foreign, auto& keys) {
             foreign.make(path);
             keys[key_of(30000)] = 7;
             w.insert({key_of(10001), 10001});
             keys[key_of(10001)] = 10001;
         }},
        {"a journalled update, then another program's that clears the journal", true,
         [](NtxFile& w, const fs::path& path, const ForeignChange& foreign, auto& keys) {
             w.insert({key_of(10001), 10001});
             keys[key_of(10001)] = 10001;
             foreign.make(path);
             keys[key_of(30000)] = 7;
         }},
        {"more updates than the ring holds", false,
         [](NtxFile& w, const fs::path&, const ForeignChange&, auto& keys) {
             for (int i = 0; i <= ntx::kJournalEntries; ++i) {
                 const int n = 2 * i * 101 + 3;
                 w.insert({key_of(n), static_cast<std::uint32_t>(n)});
                 keys[key_of(n)] = static_cast<std::uint32_t>(n);
             }
         }},
        {"one update writing more pages than an entry holds", false,
         [](NtxFile& w, const fs::path&, const ForeignChange&, auto& keys) {
             std::vector<NtxEntry> many;
             for (int n = 20001; n < 20400; n += 2) {
                 many.push_back({key_of(n), static_cast<std::uint32_t>(n)});
                 keys[key_of(n)] = static_cast<std::uint32_t>(n);
             }
             w.insert_many(many);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = dir / "EUSR1.NTX";
        auto keys = build_index(path);
        auto reader = NtxFile::open(path, OpenMode::Shared);
        auto writer = NtxFile::open(path, OpenMode::Shared);
        writer->insert({key_of(1), 1});  // the journal is kept from here on
        keys[key_of(1)] = 1;
        const ForeignChange foreign(path, key_of(30000), 7, c.clear_journal);
        ASSERT_EQ(reader->all_entries(), as_entries(keys));  // every page cached
        ASSERT_TRUE(reader->seek(key_of(30000)).has_value());
        c.change(*writer, path, foreign, keys);
        EXPECT_EQ(reader->seek(key_of(30000)), (NtxEntry{key_of(30000), keys[key_of(30000)]}));
        EXPECT_EQ(reader->all_entries(), as_entries(keys));
        reader->verify();
    }
}

}  // namespace
}  // namespace xbase
