// The bytes the engine writes: header, descriptors, records, end-of-file mark; values of
// every type through a reopen; structure validation; pack; replacing a table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/coding.h"
#include "dbf_test_util.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using testing::make_sample;
using testing::read_file;
using testing::sample_fields;
using testing::TempDir;
using testing::test_day;
using testing::u16_at;
using testing::u32_at;
using testing::u8_at;

// Creates an empty table on a fixed day and compares nearly the whole file byte by byte, so a
// change to the header layout fails here before it reaches the tests that only read through the
// engine.
TEST(DbfFormat, CreateWritesDbaseThreeHeader) {
    TempDir dir;
    DbfFile::create(dir / "T.DBF", sample_fields(), false, test_day());
    const std::string b = read_file(dir / "T.DBF");
    // 32 bytes of header, four descriptors of 32, a terminator and the end mark make 162. The size
    // is asserted because the checks below index up to byte 161.
    ASSERT_EQ(b.size(), 32u + 4 * 32 + 1 + 1);
    EXPECT_EQ(u8_at(b, 0), 0x03u);
    EXPECT_EQ(u8_at(b, 1), 126u);  // 2026 - 1900
    EXPECT_EQ(u8_at(b, 2), 12u);
    EXPECT_EQ(u8_at(b, 3), 20u);
    EXPECT_EQ(u32_at(b, 4), 0u);
    // The header length counts the terminator but not the end mark: 32 + 128 + 1 = 161, which is
    // also the offset where the first record will start.
    EXPECT_EQ(u16_at(b, 8), 161u);
    // The leading 1 is the flag byte that precedes the fields of each record, so the length is 27
    // and not 26.
    EXPECT_EQ(u16_at(b, 10), 1u + 10 + 7 + 8 + 1);
    EXPECT_EQ(b.substr(12, 20), std::string(20, '\0'));
    struct Desc {
        // Names are padded with NULs to 11 bytes. The comparison below passes the length 11 to
        // std::string, as a plain conversion would stop at the first NUL and lose the padding.
        const char* name11;
        char type;
        unsigned len, dec;
    };
    const Desc want[] = {{"NAME\0\0\0\0\0\0\0", 'C', 10, 0},
                         {"AMOUNT\0\0\0\0\0", 'N', 7, 2},
                         {"WHEN\0\0\0\0\0\0\0", 'D', 8, 0},
                         {"OK\0\0\0\0\0\0\0\0\0", 'L', 1, 0}};
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = 32 + 32 * i;
        EXPECT_EQ(b.substr(at, 11), std::string(want[i].name11, 11)) << i;
        EXPECT_EQ(b[at + 11], want[i].type);
        EXPECT_EQ(b.substr(at + 12, 4), std::string(4, '\0'));
        EXPECT_EQ(u8_at(b, at + 16), want[i].len);
        EXPECT_EQ(u8_at(b, at + 17), want[i].dec);
        EXPECT_EQ(b.substr(at + 18, 14), std::string(14, '\0'));
    }
    EXPECT_EQ(u8_at(b, 160), 0x0Du);
    EXPECT_EQ(u8_at(b, 161), 0x1Au);
}

// The header is a function of bytes: what build_header makes is what create writes, and a
// table's bytes decode, with no file, to the structure the open finds.
TEST(DbfFormat, TheHeaderIsAFunctionOfItsBytes) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    const std::string b = read_file(p);
    const std::vector<Field> fields = dbf::validate_specs(sample_fields(), "T.DBF");
    std::string built = dbf::build_header(fields, test_day());
    // build_header is given only the fields and the day, so the count of the sample's three
    // records is put in by hand. The comparison then covers the built header from end to end, date
    // included.
    base::put_u32(built, 4, 3);
    EXPECT_EQ(b.substr(0, built.size()), built);

    const dbf::Layout layout = dbf::decode_header(b, b.size(), "T.DBF");
    EXPECT_EQ(layout.header_length, 161);
    EXPECT_EQ(layout.record_length, 27);
    EXPECT_EQ(layout.header_count, 3u);
    EXPECT_EQ(layout.held, 3u);
    auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
    // Asserted before the loop, which indexes both lists; offsets are compared too, since a wrong
    // one would read a neighbouring field's bytes.
    ASSERT_EQ(layout.fields.size(), t->fields().size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& got = layout.fields[i];
        const Field& want = t->fields()[i];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.length, want.length);
        EXPECT_EQ(got.decimals, want.decimals);
        EXPECT_EQ(got.offset, want.offset);
    }
}

TEST(DbfFormat, ValuesOfEveryTypeSurviveAReopen) {
    // `in` goes to set, `bytes` is what the record must hold and `out` is what get returns after
    // the reopen. The two values differ where set changes the input: 3.14159 in a field of width 7
    // with 2 decimals is stored as "   3.14" and comes back as 3.14, and long text loses its tail.
    struct Case {
        const char* field;
        Value in;
        const char* bytes;
        Value out;
    };
    const Case cases[] = {
        {"NAME", Value::of_text("abc"), "abc       ", Value::of_text("abc       ")},
        {"NAME", Value::of_text("exactly 10"), "exactly 10", Value::of_text("exactly 10")},
        {"NAME", Value::of_text("longer than ten"), "longer tha", Value::of_text("longer tha")},
        {"NAME", Value::of_text(""), "          ", Value::of_text("          ")},
        {"AMOUNT", Value::of_number(3.14159), "   3.14", Value::of_number(3.14)},
        {"AMOUNT", Value::of_number(-12.5), " -12.50", Value::of_number(-12.5)},
        {"AMOUNT", Value::of_number(9999.99), "9999.99", Value::of_number(9999.99)},
        {"AMOUNT", Value::of_number(0), "   0.00", Value::of_number(0)},
        {"WHEN", Value::of_date(Date(2026, 2, 28)), "20260228", Value::of_date(Date(2026, 2, 28))},
        {"WHEN", Value::of_date(Date()), "        ", Value::of_date(Date())},
        {"OK", Value::of_logical(true), "T", Value::of_logical(true)},
        {"OK", Value::of_logical(false), "F", Value::of_logical(false)},
    };
    TempDir dir;
    const fs::path p = dir / "T.DBF";
    DbfFile::create(p, sample_fields(), false, test_day());
    {
        // The inner scope closes this handle before the next open, so the values checked below
        // come through a fresh handle.
        auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
        for (const Case& c : cases) {
            // One record per case, blank but for the field under test, so case i is found again in
            // record i + 1.
            std::string rec = t->blank_record();
            t->set(rec, *t->field(c.field), c.in);
            t->append(rec);
        }
    }
    auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
    ASSERT_EQ(t->record_count(), std::size(cases));
    std::string rec;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        t->read(i + 1, rec);
        const Field& f = *t->field(c.field);
        EXPECT_EQ(field_bytes(f, rec), c.bytes) << i;
        const Value v = t->get(rec, f);
        // All four members are compared whatever the field's type, so get must also leave the
        // members of the other types as the expected value has them.
        EXPECT_EQ(v.text, c.out.text) << i;
        EXPECT_DOUBLE_EQ(v.number, c.out.number) << i;
        EXPECT_EQ(v.date, c.out.date) << i;
        EXPECT_EQ(v.logical, c.out.logical) << i;
        EXPECT_EQ(rec[0], kLiveFlag);
    }
    std::string rec2 = t->blank_record();
    // With two decimals 10000 needs eight characters and the field has seven; 9999.99 above just
    // fits. A number that does not fit throws, whereas text that is too long is cut.
    EXPECT_THROW(t->set(rec2, *t->field("AMOUNT"), Value::of_number(10000)), Error);
}

TEST(DbfFormat, AppendKeepsHeaderCountDateAndEndMark) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 0);
    auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
    // The header date comes from the handle's clock. 2027 is stored as 2027 - 1900 = 127, the \x7F
    // expected below.
    t->set_clock([] { return Date(2027, 1, 2); });
    const size_t hl = static_cast<size_t>(t->header_length());
    const size_t rl = static_cast<size_t>(t->record_length());
    for (int i = 1; i <= 3; ++i) {
        std::string rec = t->blank_record();
        t->set(rec, *t->field("NAME"), Value::of_text("N" + std::to_string(i)));
        EXPECT_EQ(t->append(rec), static_cast<std::uint32_t>(i));
        const std::string b = read_file(p);
        // Each append writes over the old end mark and puts a new one behind the record, so there
        // is one mark however many records there are: 161 + 27 + 1 = 189 bytes after the first
        // append, 216 after the second.
        ASSERT_EQ(b.size(), hl + i * rl + 1);
        EXPECT_EQ(u32_at(b, 4), static_cast<std::uint32_t>(i));
        EXPECT_EQ(b.substr(1, 3), std::string("\x7F\x01\x02", 3));
        EXPECT_EQ(b.back(), '\x1A');
        // Record numbers start at 1 but offsets at 0, hence i - 1.
        EXPECT_EQ(b.substr(hl + (i - 1) * rl, rl), rec);
    }
    EXPECT_EQ(read_file(p).substr(hl, 11), " N1        ");

    // Rewriting a record leaves the header alone until the handle flushes or closes.
    std::string rec;
    t->read(2, rec);
    rec[0] = kDeletedFlag;
    t->write(2, rec);
    // The clock moves on after the write, yet the closed file carries this later day: the date is
    // taken when the header is written, not when the record was.
    t->set_clock([] { return Date(2027, 3, 4); });
    EXPECT_EQ(read_file(p).substr(1, 3), std::string("\x7F\x01\x02", 3));
    // Destroying the handle closes it, and that brings the header date up to date; the count stays
    // 3 because rewriting a record adds none.
    t.reset();
    const std::string b = read_file(p);
    EXPECT_EQ(b.substr(1, 3), std::string("\x7F\x03\x04", 3));
    EXPECT_EQ(u32_at(b, 4), 3u);
    EXPECT_EQ(b[hl + rl], '*');
}

TEST(DbfFormat, ReadAndWriteOutsideTheTableFail) {
    TempDir dir;
    auto t = DbfFile::open(make_sample(dir, "T.DBF", 3), OpenMode::Shared, LockPolicy::once());
    std::string rec;
    // Valid numbers are 1 to 3, so these are the nearest ones outside. Writing to 4 must fail and
    // not grow the table, which is the job of append.
    for (std::uint32_t bad : {0u, 4u}) {
        EXPECT_THROW(t->read(bad, rec), Error);
        EXPECT_THROW(t->write(bad, t->blank_record()), Error);
    }
    EXPECT_THROW(t->write(1, "short"), Error);
    EXPECT_THROW(t->append("short"), Error);
    // read_block cuts the request down to what the table has: ten records from 2 on give two, and
    // the buffer is sized to match. A start past the end gives 0 and an empty buffer, where read
    // would throw.
    EXPECT_EQ(t->read_block(2, 10, rec), 2u);
    ASSERT_EQ(rec.size(), 2u * t->record_length());
    EXPECT_EQ(rec.substr(1, 2), "R2");
    EXPECT_EQ(rec.substr(t->record_length() + 1, 2), "R3");
    EXPECT_EQ(t->read_block(4, 10, rec), 0u);
    EXPECT_TRUE(rec.empty());
}

TEST(DbfFormat, PackRemovesDeletedRecordsInOrder) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 7);
    {
        auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
        std::string rec;
        // The deleted records include the first, the last and a neighbouring pair. The live ones,
        // 2, 5 and 6, must move down to 1, 2 and 3.
        for (std::uint32_t r : {1u, 3u, 4u, 7u}) {
            t->read(r, rec);
            rec[0] = kDeletedFlag;
            t->write(r, rec);
        }
        // Pack moves records and so needs the table opened exclusively; on a shared handle it
        // throws. The block then ends, closing this handle before the exclusive open.
        EXPECT_THROW(t->pack(), Error);
    }
    auto t = DbfFile::open(p, OpenMode::Exclusive, LockPolicy::once());
    EXPECT_EQ(t->pack(), 3u);
    EXPECT_EQ(t->record_count(), 3u);
    std::string all;
    ASSERT_EQ(t->read_block(1, 3, all), 3u);
    const size_t rl = static_cast<size_t>(t->record_length());
    const char* names[] = {"R2", "R5", "R6"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i * rl], kLiveFlag);
        EXPECT_EQ(all.substr(i * rl + 1, 2), names[i]);
    }
    const std::string b = read_file(p);
    // The file is cut back as well as the count lowered: 161 + 3 * 27 + 1 = 243 bytes.
    EXPECT_EQ(b.size(), static_cast<size_t>(t->header_length()) + 3 * rl + 1);
    EXPECT_EQ(u32_at(b, 4), 3u);
    EXPECT_EQ(b.back(), '\x1A');
}

TEST(DbfFormat, PackKeepsARecordWhoseFlagIsNeitherLiveNorDeleted) {
    // Such a record in the middle of a table is no torn end and counts as not deleted; packed
    // to the end of the table it must still be there after the next open.
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    {
        auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
        t->write_flag(2, '`');
        t->write_flag(3, kDeletedFlag);
    }
    {
        auto t = DbfFile::open(p, OpenMode::Exclusive, LockPolicy::once());
        // Records 1 and 2 are kept and only 3 goes, which makes the record with the odd flag the
        // last one in the table.
        EXPECT_EQ(t->pack(), 2u);
    }
    std::string told;
    // The callback gathers what the open has to report. It must stay silent here, since a note
    // would mean the open had taken the last record for a torn end.
    auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once(), true,
                           [&](const std::string& note) { told += note; });
    EXPECT_EQ(told, "");
    ASSERT_EQ(t->record_count(), 2u);
    std::string rec;
    t->read(2, rec);
    // Pack has turned the odd flag into a live one, which is what lets the record stand at the end
    // of the table.
    EXPECT_EQ(rec[0], kLiveFlag);
    EXPECT_EQ(rec.substr(1, 2), "R2");
}

// The ties are values a double holds exactly, such as 2.5 and 0.125, so they show the rounding
// rule itself: rounding half to even would give 2 and 0.12.
TEST(DbfFormat, NumbersRoundHalfAwayAndKeepTheirValueWhenWrittenAgain) {
    struct Case {
        const char* text;
        int width, decimals;
        const char* written;
    } cases[] = {
        {"2.5", 5, 0, "    3"},
        {"-2.5", 5, 0, "   -3"},
        {"0.125", 6, 2, "  0.13"},
        {"1234.5", 10, 0, "      1235"},
        {"04.23", 17, 15, "4.230000000000000"},  // more digits than a double holds
        {"-0.1", 19, 15, " -0.100000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string once =
            xbase::format_number(std::strtod(c.text, nullptr), c.width, c.decimals);
        EXPECT_EQ(once, c.written);
        // Reading the written text and formatting it again must give the same text; otherwise a
        // value would drift a little each time its record was saved.
        EXPECT_EQ(xbase::format_number(std::strtod(once.c_str(), nullptr), c.width, c.decimals),
                  once);
    }
}

TEST(DbfFormat, CreateRejectsInvalidStructures) {
    using F = FieldType;
    // Each entry breaks one rule. Names have one to ten characters, do not start with a digit and
    // must differ when case is ignored. Decimals must leave room for a digit and the point: 4
    // decimals need a width of at least 6, so 5 is refused.
    const std::vector<std::vector<FieldSpec>> bad = {
        {},
        {{"", F::Character, 5}},
        {{"ELEVENCHARS", F::Character, 5}},
        {{"1ST", F::Character, 5}},
        {{"A-B", F::Character, 5}},
        {{"NAME", F::Character, 5}, {"name", F::Numeric, 3}},
        {{"C", F::Character, 0}},
        {{"C", F::Character, 255}},
        {{"N", F::Numeric, 0}},
        {{"N", F::Numeric, 20}},
        {{"N", F::Numeric, 5, 4}},
        {{"N", F::Numeric, 5, -1}},
        {{"D", F::Date, 6}},
        {{"L", F::Logical, 2}},
        {{"X", static_cast<F>('M'), 10}},
    };
    TempDir dir;
    for (size_t i = 0; i < bad.size(); ++i) {
        try {
            DbfFile::create(dir / "BAD.DBF", bad[i]);
            ADD_FAILURE() << "case " << i << " accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Field) << i;
            EXPECT_EQ(e.file(), "BAD.DBF");
        }
        // The structure is checked before a file is left behind, so a refused create does not
        // block a later one under the same name.
        EXPECT_FALSE(fs::exists(dir / "BAD.DBF")) << i;
    }
    // These sit on the allowed side of the limits: 254 characters, width 19, and one decimal in a
    // width of 3.
    DbfFile::create(
        dir / "OK.DBF",
        {{"name_10", F::Character, 254}, {"n", F::Numeric, 19, 15}, {"n2", F::Numeric, 3, 1}});
    auto t = DbfFile::open(dir / "OK.DBF", OpenMode::Shared);
    EXPECT_EQ(t->fields()[0].name, "NAME_10");
    // Offsets count from the start of the record, so the flag byte comes before the two earlier
    // fields: 274.
    EXPECT_EQ(t->fields()[2].offset, 1 + 254 + 19);
}

TEST(DbfFormat, ReplaceWritesBesideSoOpenHandlesKeepTheOldFile) {
    TempDir dir;
    make_sample(dir, "work.dbf", 2);
    // The table on disk is work.dbf: names are matched without regard to case, so this create
    // finds it and refuses because replacing was not asked for.
    EXPECT_THROW(DbfFile::create(dir / "WORK.DBF", sample_fields()), Error);
    auto old = DbfFile::open(dir / "WORK.DBF", OpenMode::Shared, LockPolicy::once());
    DbfFile::create(dir / "WORK.DBF", {{"ONE", FieldType::Character, 3}}, true);
    // The old handle still refers to the file it opened, with its two records and old structure;
    // overwriting that file in place would have changed the data under it.
    EXPECT_EQ(old->record_count(), 2u);
    std::string rec;
    old->read(2, rec);
    EXPECT_EQ(rec.substr(1, 2), "R2");
    auto fresh = DbfFile::open(dir / "WORK.DBF", OpenMode::Shared, LockPolicy::once());
    EXPECT_EQ(fresh->record_count(), 0u);
    EXPECT_EQ(fresh->fields().size(), 1u);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // The new table took over the existing spelling of the name, and no temporary file or second
    // spelling remains beside it.
    EXPECT_EQ(names, std::vector<std::string>{"work.dbf"});
}

TEST(DbfFormat, OtherDbaseThreeVersionBytesOpen) {
    TempDir dir;
    for (unsigned v : {0x83u, 0x8Bu, 0xF5u}) {
        const fs::path p = make_sample(dir, "V" + std::to_string(v) + ".DBF", 1);
        std::string b = read_file(p);
        b[0] = static_cast<char>(v);
        testing::write_file(p, b);
        auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
        EXPECT_EQ(t->record_count(), 1u);
        t->append(t->blank_record());
        // Append updates the header's count and date, and must leave the version byte as it found
        // it.
        EXPECT_EQ(u8_at(read_file(p), 0), v);
    }
}

}  // namespace
}  // namespace xbase
