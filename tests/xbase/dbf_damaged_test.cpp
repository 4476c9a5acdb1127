// Damaged and foreign files: every one is refused with Error(Format) naming the file, never
// a crash or a hang; a torn trailing record is dropped and written over by the next append.
// (A header count ahead of the file and a file cut short are torn ends, cut back at the open:
// dbf_tail_test.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/coding.h"
#include "dbf_test_util.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using testing::make_sample;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

using base::put_u16;

TEST(DbfDamaged, RefusedWithFormatErrorNamingFileAndFault) {
    // The sample has 4 fields: header length 161, record length 27, 3 records.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"empty file", [](std::string& b) { b.clear(); }, "too short"},
        {"truncated header", [](std::string& b) { b.resize(20); }, "too short"},
        {"cut inside descriptors", [](std::string& b) { b.resize(100); },
         "shorter than its header"},
        {"not a DBF", [](std::string& b) { b.assign(300, 'x'); }, "version byte 0x78"},
        {"Visual FoxPro", [](std::string& b) { b[0] = 0x30; }, "version byte 0x30"},
        {"header length too long", [](std::string& b) { put_u16(b, 8, 161 + 32); },
         "header length"},
        {"header length short", [](std::string& b) { put_u16(b, 8, 160); }, "header length"},
        {"header length tiny", [](std::string& b) { put_u16(b, 8, 3); }, "header length"},
        {"record length", [](std::string& b) { put_u16(b, 10, 28); }, "record length 28"},
        {"record length 0", [](std::string& b) { put_u16(b, 10, 0); }, "record length 0"},
        {"no terminator", [](std::string& b) { b[160] = 'X'; }, "terminator"},
        {"memo field", [](std::string& b) { b[32 + 11] = 'M'; },
         "NAME: unsupported field type 'M'"},
        {"float field", [](std::string& b) { b[64 + 11] = 'F'; },
         "AMOUNT: unsupported field type 'F'"},
        {"date width", [](std::string& b) { b[96 + 16] = 9; }, "WHEN: date width 9"},
        {"numeric decimals", [](std::string& b) { b[64 + 17] = 6; }, "AMOUNT: decimals 6"},
        {"nameless field", [](std::string& b) { b[128] = 0; }, "field 4 has no name"},
        {"control in name", [](std::string& b) { b[128] = 0x07; }, "field 4 has an invalid name"},
        {"no fields", [](std::string& b) { b[32] = 0x0D; }, "no fields"},
    };
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    const std::string good = read_file(p);
    for (const Case& c : cases) {
        std::string b = good;
        c.damage(b);
        write_file(p, b);
        try {
            DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
            ADD_FAILURE() << c.what << ": opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Format) << c.what;
            EXPECT_EQ(e.file(), "T.DBF") << c.what;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
        }
        // The bytes alone, with no file, are refused for the same fault.
        try {
            dbf::decode_header(b, b.size(), "T.DBF");
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(DbfDamaged, TornLastRecordIsDroppedAndOverwritten) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 2);
    std::string b = read_file(p);
    b.pop_back();       // the end mark
    b += " HALF OF A";  // a record cut off part way
    write_file(p, b);
    auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
    EXPECT_EQ(t->record_count(), 2u);
    std::string rec = t->blank_record();
    t->set(rec, *t->field("NAME"), Value::of_text("WHOLE"));
    EXPECT_EQ(t->append(rec), 3u);
    const std::string after = read_file(p);
    const size_t end = static_cast<size_t>(t->header_length() + 3 * t->record_length());
    EXPECT_EQ(after.size(), end + 1);
    EXPECT_EQ(after.substr(end - t->record_length(), t->record_length()), rec);
    EXPECT_EQ(testing::u32_at(after, 4), 3u);
}

// Mutated headers and cut files, opened and read completely: each either works or fails
// with an engine Error; anything else (a crash, a sanitizer report, another exception)
// fails the test.
TEST(DbfDamaged, FuzzedFilesFailCleanly) {
    TempDir dir;
    const fs::path p = make_sample(dir, "F.DBF", 3);
    const std::string good = read_file(p);
    std::mt19937 rng(20261220);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string b = good;
        const size_t changes = 1 + pick(4);
        for (size_t i = 0; i < changes; ++i) {
            // Mostly the header, where the structure lives; sometimes any byte.
            const size_t at = pick(4) == 0 ? pick(b.size()) : pick(std::min<size_t>(b.size(), 170));
            b[at] = pick(3) == 0 ? static_cast<char>(pick(256))
                                 : static_cast<char>(b[at] ^ (1 << pick(8)));
        }
        if (pick(5) == 0) b.resize(pick(b.size() + 1));
        write_file(p, b);
        try {
            auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
            ++opened;
            std::string block, rec;
            const std::uint32_t n = t->record_count();
            EXPECT_EQ(t->read_block(1, n + 1, block), n);
            for (std::uint32_t r = 1; r <= n; ++r) {
                t->read(r, rec);
                for (const Field& f : t->fields()) t->get(rec, f);
            }
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), "F.DBF");
        }
    }
    EXPECT_GT(opened, 0);  // the mutations also left some files readable
}

}  // namespace
}  // namespace xbase
