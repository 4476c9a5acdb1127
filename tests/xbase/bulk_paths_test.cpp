// The engine's bulk paths: whole records appended as one block, index-order scans that read
// runs of index entries, and index builds from a flat key table written page by page. Each
// must give the same table and index as the record-by-record paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/coding.h"
#include "base/unique_fd.h"
#include "support/temp_dir.h"
#include "xbase/error.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

using testing_support::TempDir;

class BulkPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DbfFile::create(dir / "MAIL.DBF", {{"ACTNUM", FieldType::Character, 10},
                                           {"MSGNUM", FieldType::Character, 6}});
        ws = std::make_unique<Workspace>(dir.path(), LockPolicy::once());
        ws->open("MAIL", "MAIL").build_index(dir / "MAIL.NTX", "(mail->actnum+mail->MSGNUM)");
    }

    static std::string record(const std::string& who, int number) {
        return " " + fit_text(who, 10) + format_number(number, 6, 0);
    }
    // Addressees in a scattered order: record i goes to one of `people`.
    static std::string who(int i, int people) { return "U" + std::to_string((i * 7) % people); }

    std::vector<NtxEntry> expected_entries(WorkArea& a) {
        std::vector<NtxEntry> e;
        std::string rec;
        for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
            a.dbf().read(r, rec);
            e.push_back({rec.substr(1, 16), r});
        }
        std::sort(e.begin(), e.end(), [](const NtxEntry& x, const NtxEntry& y) {
            return x.key != y.key ? x.key < y.key : x.recno < y.recno;
        });
        return e;
    }

    // WORK.DBF, opened as TMP, holds the records `recnos` of `a` in that order.
    void expect_copy_of(WorkArea& a, const std::vector<std::uint32_t>& recnos) {
        WorkArea& w = ws->open("WORK", "TMP");
        std::string rec;
        for (std::uint32_t i = 0; i < recnos.size(); ++i) {
            w.dbf().read(i + 1, rec);
            a.go_to(recnos[i]);
            ASSERT_EQ(rec, a.record()) << recnos[i];
        }
    }

    TempDir dir;
    std::unique_ptr<Workspace> ws;
};

TEST_F(BulkPathsTest, AppendedRecordsAreWholeIndexedAndUnlocked) {
    WorkArea& a = ws->select("MAIL");
    std::vector<std::string> batch;
    for (int i = 1; i <= 700; ++i) batch.push_back(record(who(i, 13), i));
    EXPECT_EQ(a.append_records(batch), 1u);
    EXPECT_EQ(a.append_records({record("LAST", 701)}), 701u);
    EXPECT_EQ(a.recno(), 701u);
    EXPECT_EQ(a.str("ACTNUM"), fit_text("LAST", 10));

    // Another copy sees every record, in the index too, and can lock any of them.
    Workspace other(dir.path(), LockPolicy::once());
    WorkArea& b = other.open("MAIL", "MAIL");
    b.attach_index(dir / "MAIL.NTX");
    EXPECT_EQ(b.record_count(), 701u);
    b.index(1).verify();
    EXPECT_EQ(b.index(1).all_entries(), expected_entries(b));
    for (std::uint32_t r : {1u, 350u, 700u, 701u}) {
        b.go_to(r);
        EXPECT_TRUE(b.lock()) << r;
        b.unlock();
    }
    // The header's count is written for other dBASE readers (bytes 4..7).
    std::string head(8, '\0');
    ASSERT_EQ(::pread(b.dbf().fd(), head.data(), 8, 0), 8);
    EXPECT_EQ(base::get_u16(head, 4), 701);

    // A record of the wrong length is refused before anything is written.
    EXPECT_THROW(a.append_records({record("X", 1), "short"}), Error);
    EXPECT_EQ(b.record_count(), 701u);
}

TEST_F(BulkPathsTest, IndexOrderScanMatchesSkippingAcrossManyRuns) {
    WorkArea& a = ws->select("MAIL");
    std::vector<std::string> batch;
    for (int i = 1; i <= 3000; ++i) batch.push_back(record(who(i, 3), i));
    a.append_records(batch);
    // Every fifth record deleted and hidden: the scan skips them as skip() does.
    for (std::uint32_t r = 5; r <= 3000; r += 5) {
        a.go_to(r);
        ASSERT_TRUE(a.lock());
        a.delete_record();
        a.unlock();
    }
    ws->set_hide_deleted(true);
    const std::string u1 = fit_text("U1", 10);
    std::vector<std::uint32_t> by_skip;
    for (a.seek(u1); !a.eof() && a.str("ACTNUM") == u1; a.skip()) by_skip.push_back(a.recno());
    ASSERT_GT(by_skip.size(), 600u);

    std::vector<std::uint32_t> by_scan;
    a.seek(u1);
    Selection sel;
    sel.rest = true;
    sel.while_cond = [&](const WorkArea& r) { return r.str("ACTNUM") == u1; };
    sel.for_cond = [&](const WorkArea& r) {
        by_scan.push_back(r.recno());
        return true;
    };
    EXPECT_EQ(a.count(sel), by_skip.size());
    EXPECT_EQ(by_scan, by_skip);
    // The pointer stops on the first record that ends the while condition.
    EXPECT_FALSE(a.eof());
    EXPECT_EQ(a.str("ACTNUM"), fit_text("U2", 10));

    // The copy of that selection has the records in the same order.
    a.seek(u1);
    sel.for_cond = nullptr;
    EXPECT_EQ(a.copy_sorted(dir / "WORK.DBF", "ACTNUM", sel), by_skip.size());
    expect_copy_of(a, by_skip);
}

// A whole-table scan looks at its records a block at a time, mapped from the page cache where
// the header already counts them and read past that. Either way, and at the seams between
// blocks, it sees every record as the file holds it: conditions, copies and index builds alike.
TEST_F(BulkPathsTest, WholeTableScansSeeEveryRecordMappedOrRead) {
    WorkArea& a = ws->select("MAIL");
    constexpr std::uint32_t kRecords = 70'000;  // more than one block (a mebibyte of records)
    constexpr std::uint32_t kCounted = 65'000;  // in the second block
    std::vector<std::string> batch;
    for (std::uint32_t i = 1; i <= kRecords; ++i)
        batch.push_back(record(who(static_cast<int>(i), 13), static_cast<int>(i)));
    a.append_records(batch);
    const std::string u5 = fit_text("U5", 10);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
        if (fit_text(who(static_cast<int>(r), 13), 10) != u5) continue;
        if (r % 7 != 0) {
            expected.push_back(r);
            continue;
        }
        a.go_to(r);  // deleted, and hidden from the scan
        ASSERT_TRUE(a.lock());
        a.delete_record();
        a.unlock();
    }
    ws->set_hide_deleted(true);
    // The header counts fewer records than the file holds, as a copy that stopped between
    // writing records and the header leaves it: the records past its count are read.
    {
        std::string count(4, '\0');
        base::put_u32(count, 0, kCounted);
        base::UniqueFd fd(::open((dir / "MAIL.DBF").c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_EQ(::pwrite(fd.get(), count.data(), count.size(), 4), 4);
    }

    std::vector<std::uint32_t> seen;
    Selection sel;
    sel.for_cond = [&](const WorkArea& r) {
        if (r.str("ACTNUM") != u5) return false;
        seen.push_back(r.recno());
        return true;
    };
    EXPECT_EQ(a.count(sel), expected.size());
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(a.eof());

    sel.for_cond = [&](const WorkArea& r) { return r.str("ACTNUM") == u5; };
    ASSERT_EQ(a.copy_sorted(dir / "WORK.DBF", "ACTNUM", sel), expected.size());
    expect_copy_of(a, expected);

    a.reindex();
    EXPECT_EQ(a.index(1).all_entries(), expected_entries(a));
}

TEST_F(BulkPathsTest, RebuiltIndexesHoldEveryEntryAndAUniqueOneTheFirstOfEachKey) {
    WorkArea& a = ws->select("MAIL");
    std::vector<std::string> batch;
    for (int i = 1; i <= 5000; ++i) batch.push_back(record(who(i, 50), i % 40));
    a.append_records(batch);
    a.reindex();
    a.index(1).verify();
    EXPECT_EQ(a.index(1).all_entries(), expected_entries(a));

    NtxFile::build(dir / "ONE.NTX", "actnum", 10, 0, true, {});
    a.attach_index(dir / "ONE.NTX");
    a.reindex();
    a.index(2).verify();
    const std::vector<NtxEntry> one = a.index(2).all_entries();
    ASSERT_EQ(one.size(), 50u);
    for (const NtxEntry& e : one) {  // the lowest record number of each addressee
        std::uint32_t first = 0;
        for (std::uint32_t r = 1; r <= 5000 && !first; ++r)
            if (fit_text(who(static_cast<int>(r), 50), 10) == e.key) first = r;
        EXPECT_EQ(e.recno, first) << e.key;
    }
    a.set_order(1);
    ASSERT_TRUE(a.seek("U49"));
    EXPECT_EQ(a.str("ACTNUM"), fit_text("U49", 10));
}

TEST_F(BulkPathsTest, RecordsAppendedByAnotherCopyAreReachedAtOnce) {
    WorkArea& a = ws->select("MAIL");
    a.append_records({record("ANN", 1)});
    a.go_to(1);
    Workspace other(dir.path(), LockPolicy::once());
    WorkArea& b = other.open("MAIL", "MAIL");
    b.attach_index(dir / "MAIL.NTX");
    b.append_records({record("BOB", 2), record("CAT", 3)});
    a.go_to(3);
    ASSERT_FALSE(a.eof());
    EXPECT_EQ(a.str("ACTNUM"), fit_text("CAT", 10));
    EXPECT_TRUE(a.lock());
    a.unlock();
    a.go_to(4);
    EXPECT_TRUE(a.eof());
    EXPECT_EQ(a.recno(), 4u);
}

// A replace writes only the bytes that changed; whatever the change, the file then holds the
// whole record as the area has it, and the index follows the key.
TEST_F(BulkPathsTest, ReplacedFieldsLeaveTheWholeRecordInTheFile) {
    WorkArea& a = ws->select("MAIL");
    a.append_blank();
    Workspace other(dir.path(), LockPolicy::once());
    WorkArea& b = other.open("MAIL", "MAIL");
    b.attach_index(dir / "MAIL.NTX");
    const struct {
        const char* field;
        const char* text;
    } steps[] = {{"MSGNUM", "    42"}, {"ACTNUM", "ANN"},    {"ACTNUM", "ANNE"},
                 {"ACTNUM", ""},       {"MSGNUM", "     7"}, {"ACTNUM", "ZED"}};
    for (const auto& step : steps) {
        a.replace(step.field, step.text);
        b.go_to(1);
        EXPECT_EQ(b.record(), a.record()) << step.field << "=" << step.text;
    }
    a.unlock();
    EXPECT_TRUE(b.seek(fit_text("ZED", 10) + "     7"));
    b.index(1).verify();
    EXPECT_EQ(b.index(1).all_entries().size(), 1u);
}

}  // namespace
}  // namespace xbase
