#include "xbase/workarea.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/unique_fd.h"
#include "support/temp_dir.h"
#include "xbase/error.h"
#include "xbase/lock.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

using testing_support::TempDir;

// A small mail-like table: addressee, number, a date, indexed on addressee + number.
class WorkAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DbfFile::create(dir / "MAIL.DBF", {{"ACTNUM", FieldType::Character, 10},
                                           {"MSGNUM", FieldType::Character, 6},
                                           {"EDATE", FieldType::Date, 8},
                                           {"SIZE", FieldType::Numeric, 5}});
        ws = std::make_unique<Workspace>(dir.path(), LockPolicy::once());
        WorkArea& a = ws->open("mail", "MAIL");
        a.build_index(dir / "MAIL.NTX", "(mail->actnum+mail->MSGNUM)");
    }

    void add(const char* who, int number) {
        WorkArea& a = ws->select("MAIL");
        a.append_blank();
        a.replace({{"ACTNUM", Value::of_text(who)},
                   {"MSGNUM", Value::of_text(format_number(number, 6, 0))},
                   {"EDATE", Value::of_date(Date(2026, 12, number % 28 + 1))},
                   {"SIZE", Value::of_number(number)}});
        a.unlock();
    }

    std::vector<std::string> walk(WorkArea& a) {
        std::vector<std::string> seen;
        for (a.go_top(); !a.eof(); a.skip())
            seen.push_back(a.str("ACTNUM").substr(0, 4) +
                           std::to_string(static_cast<int>(a.num("SIZE"))));
        return seen;
    }

    TempDir dir;
    std::unique_ptr<Workspace> ws;
};

TEST_F(WorkAreaTest, IndexOrderPrefixSeekAndSoftSeek) {
    add("ABC", 3);
    add("AB", 2);
    add("ZED", 1);
    add("AB", 4);
    WorkArea& a = ws->select("MAIL");
    EXPECT_EQ(walk(a), (std::vector<std::string>{"AB  2", "AB  4", "ABC 3", "ZED 1"}));

    EXPECT_TRUE(a.seek("AB"));  // the exact key name sorts before longer ones
    EXPECT_EQ(a.num("SIZE"), 2);
    EXPECT_TRUE(a.seek("ABC"));
    EXPECT_EQ(a.num("SIZE"), 3);
    EXPECT_TRUE(a.seek(fit_text("AB", 10) + format_number(4, 6, 0)));
    EXPECT_EQ(a.num("SIZE"), 4);

    EXPECT_FALSE(a.seek("B"));
    EXPECT_TRUE(a.eof());
    EXPECT_EQ(a.recno(), a.record_count() + 1);
    EXPECT_EQ(a.str("ACTNUM"), std::string(10, ' '));  // fields read blank past the end
    EXPECT_FALSE(a.seek("B", true));
    EXPECT_FALSE(a.eof());
    EXPECT_EQ(a.num("SIZE"), 1);  // soft: the next greater key

    a.go_bottom();
    EXPECT_EQ(a.num("SIZE"), 1);
    a.skip(-1);
    EXPECT_EQ(a.num("SIZE"), 3);
    a.go_top();
    a.skip(-1);
    EXPECT_TRUE(a.bof());
    EXPECT_EQ(a.num("SIZE"), 2);
}

TEST_F(WorkAreaTest, StepsEndOnAnIndexWhoseEntryDisagreesWithItsRecord) {
    add("A", 1);
    add("B", 2);
    add("C", 3);
    {  // record 3 changed behind the index's back: its entry still says C
        auto raw = DbfFile::open(dir / "MAIL.DBF", OpenMode::Shared, LockPolicy::once());
        std::string r;
        raw->read(3, r);
        raw->set(r, *raw->field("ACTNUM"), Value::of_text("A"));
        raw->write(3, r);
    }
    WorkArea& a = ws->select("MAIL");
    EXPECT_EQ(walk(a), (std::vector<std::string>{"A   1", "B   2", "A   3"}));
    std::vector<int> back;
    for (a.go_bottom(); !a.bof(); a.skip(-1)) back.push_back(static_cast<int>(a.num("SIZE")));
    // Backwards record 3's own key (A) lies further along than its entry, so it counts.
    EXPECT_EQ(back, (std::vector<int>{3, 1}));
}

TEST_F(WorkAreaTest, HiddenDeletedAndFilteredRecordsAreSkippedButGoToReachesThem) {
    for (int i = 1; i <= 5; ++i) add("ANN", i);
    WorkArea& a = ws->select("MAIL");
    a.go_to(2);
    ASSERT_TRUE(a.lock());
    a.delete_record();
    a.unlock();
    ws->set_hide_deleted(true);
    EXPECT_EQ(walk(a), (std::vector<std::string>{"ANN 1", "ANN 3", "ANN 4", "ANN 5"}));
    EXPECT_EQ(a.count({}), 4u);
    EXPECT_EQ(a.record_count(), 5u);

    // A seek whose first match is hidden lands on the next visible match.
    EXPECT_FALSE(a.seek(fit_text("ANN", 10) + format_number(2, 6, 0), true));
    EXPECT_EQ(a.num("SIZE"), 3);

    a.set_filter([](const WorkArea& w) { return w.num("SIZE") > 3; });
    EXPECT_EQ(walk(a), (std::vector<std::string>{"ANN 4", "ANN 5"}));
    a.go_bottom();
    a.skip(-5);
    EXPECT_TRUE(a.bof());
    EXPECT_EQ(a.num("SIZE"), 4);
    a.go_to(2);
    EXPECT_TRUE(a.deleted());
    a.clear_filter();
    ws->set_hide_deleted(false);
    a.set_order(0);
    EXPECT_EQ(walk(a).size(), 5u);
}

TEST_F(WorkAreaTest, ChangesNeedTheLockAndKeepTheIndexCurrent) {
    add("ANN", 1);
    add("BOB", 2);
    WorkArea& a = ws->select("MAIL");
    ASSERT_TRUE(a.seek("ANN"));
    EXPECT_THROW(a.replace("SIZE", 9.0), Error);  // not locked
    ASSERT_TRUE(a.lock());
    a.replace("ACTNUM", "CAROLINE-LONGER-THAN-TEN");
    EXPECT_THROW(a.replace("SIZE", "text"), Error);
    EXPECT_THROW(a.replace("SIZE", 123456.0), Error);  // does not fit in five digits
    a.unlock();
    EXPECT_EQ(a.str("ACTNUM"), "CAROLINE-L");
    EXPECT_FALSE(a.seek("ANN"));
    EXPECT_TRUE(a.seek("CAROLINE-L"));
    EXPECT_EQ(walk(a), (std::vector<std::string>{"BOB 2", "CARO1"}));
    a.index(1).verify();
    EXPECT_EQ(a.index(1).all_entries().size(), 2u);
}

TEST_F(WorkAreaTest, TwoHandlesSeeEachOthersChangesAndLocks) {
    add("ANN", 1);
    Workspace other(dir.path(), LockPolicy::once());
    WorkArea& b = other.open("MAIL.DBF", "MAIL");
    b.attach_index(dir / "mail.ntx");
    WorkArea& a = ws->select("MAIL");

    ASSERT_TRUE(a.seek("ANN"));
    ASSERT_TRUE(a.lock());
    ASSERT_TRUE(b.seek("ANN"));
    EXPECT_FALSE(b.lock());  // held by the other handle, also within one process
    a.replace("SIZE", 42.0);
    a.unlock();
    ASSERT_TRUE(b.lock());  // taking the lock re-reads the record
    EXPECT_EQ(b.num("SIZE"), 42);
    b.unlock();

    // A delete and a recall under the lock change the flag and keep the other's change,
    // also when this handle's last look at the record was before that change.
    ASSERT_TRUE(a.lock());
    a.replace("SIZE", 43.0);
    a.unlock();
    for (bool deleting : {true, false}) {
        ASSERT_TRUE(b.lock());
        if (deleting)
            b.delete_record();
        else
            b.recall();
        b.unlock();
        EXPECT_EQ(b.deleted(), deleting);
        EXPECT_EQ(b.num("SIZE"), 43);
        a.go_to(b.recno());
        EXPECT_EQ(a.deleted(), deleting);
        EXPECT_EQ(a.num("SIZE"), 43);
    }

    add("BOB", 2);  // appended through the first handle
    EXPECT_TRUE(b.seek("BOB"));
    EXPECT_EQ(b.record_count(), 2u);
}

TEST_F(WorkAreaTest, SortedCopyReplacesAnOpenOldCopyBesideIt) {
    add("BOB", 1);
    add("ANN", 2);
    add("ANN", 3);
    add("CAT", 4);
    WorkArea& a = ws->select("MAIL");
    EXPECT_EQ(a.copy_sorted(dir / "WORK.DBF", "ACTNUM", {}), 4u);
    WorkArea& w = ws->open("work", "TMP");
    w.build_index(dir / "WORK.NTX", "(TMP->actnum+TMP->MSGNUM)");
    EXPECT_EQ(walk(w), (std::vector<std::string>{"ANN 2", "ANN 3", "BOB 1", "CAT 4"}));

    // The selection of one addressee by the index, while the old copy is still open.
    ws->select("MAIL");
    ASSERT_TRUE(a.seek("ANN"));
    Selection anns;
    anns.rest = true;
    anns.while_cond = [](const WorkArea& r) { return r.str("ACTNUM") == fit_text("ANN", 10); };
    anns.for_cond = [](const WorkArea& r) { return r.num("SIZE") != 3; };
    // The target as the workspace resolves it: the existing spelling of the name.
    EXPECT_EQ(a.copy_sorted(ws->table_path("work"), "ACTNUM", anns), 1u);
    w.go_top();
    EXPECT_EQ(w.record_count(), 4u);  // the open handle still reads the old file
    Workspace fresh(dir.path());
    EXPECT_EQ(fresh.open("WORK", "TMP").record_count(), 1u);
}

TEST_F(WorkAreaTest, PackNeedsExclusiveAndRebuildsTheIndex) {
    for (int i = 1; i <= 6; ++i) add(i % 2 ? "ODD" : "EVEN", i);
    WorkArea& a = ws->select("MAIL");
    for (a.go_top(); !a.eof(); a.skip()) {
        if (a.str("ACTNUM").starts_with("ODD")) {
            ASSERT_TRUE(a.lock());
            a.delete_record();
            a.unlock();
        }
    }
    EXPECT_THROW(a.pack(), Error);
    ws->close_all();
    ws->set_exclusive(true);
    WorkArea& x = ws->open("MAIL", "MAIL");
    x.attach_index(dir / "MAIL.NTX");
    EXPECT_EQ(x.pack(), 3u);
    EXPECT_EQ(walk(x), (std::vector<std::string>{"EVEN2", "EVEN4", "EVEN6"}));
    x.index(1).verify();
    EXPECT_EQ(x.index(1).all_entries().size(), 3u);
}

}  // namespace
}  // namespace xbase

namespace xbase {
namespace {

// A re-index while another copy has the index open: the other copy moves to the new file at
// its next operation, so what it writes afterwards is in the index everybody reads.
TEST_F(WorkAreaTest, ReindexIsFollowedByOtherHandles) {
    add("ANN", 1);
    Workspace other(dir.path(), LockPolicy::once());
    WorkArea& b = other.open("MAIL", "MAIL");
    b.attach_index(dir / "MAIL.NTX");
    ASSERT_TRUE(b.seek("ANN"));

    WorkArea& a = ws->select("MAIL");
    a.reindex();
    b.append_blank();
    b.replace("ACTNUM", "BOB");
    b.unlock();

    EXPECT_TRUE(a.seek("BOB"));
    a.index(1).verify();
    EXPECT_EQ(a.index(1).all_entries().size(), 2u);
    Workspace fresh(dir.path());
    WorkArea& c = fresh.open("MAIL", "MAIL");
    c.attach_index(dir / "MAIL.NTX");
    EXPECT_TRUE(c.seek("BOB"));
    EXPECT_TRUE(c.seek("ANN"));
}

}  // namespace
}  // namespace xbase

namespace xbase {
namespace {

// A record appended with its fields is written whole: the index holds only its final key
// (never a blank one), and the record comes back locked by the appender.
TEST_F(WorkAreaTest, AppendRecordWritesTheWholeRecordAndItsFinalKey) {
    WorkArea& a = ws->select("MAIL");
    a.append_record({{"ACTNUM", Value::of_text("ZOE")},
                     {"MSGNUM", Value::of_text(format_number(7, 6, 0))},
                     {"SIZE", Value::of_number(3)},
                     {"SIZE", Value::of_number(4)}});  // the later entry wins
    EXPECT_TRUE(a.locked());
    a.unlock();
    const auto entries = a.index(1).all_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, fit_text("ZOE", 10) + format_number(7, 6, 0));
    Workspace other(dir.path());
    WorkArea& b = other.open("MAIL", "MAIL");
    b.attach_index(dir / "MAIL.NTX");
    ASSERT_TRUE(b.seek("ZOE"));
    EXPECT_EQ(b.num("SIZE"), 4);
}

}  // namespace
}  // namespace xbase

namespace xbase {
namespace {

// Pack writes the packed table beside the old one and renames it into place: the table keeps
// its permissions, nothing of the work is left in the directory, and when the pack returns the
// old file is let go of (no descriptor of this process refers to it any more).
TEST_F(WorkAreaTest, PackReplacesTheTableWholeAndKeepsItsPermissions) {
    for (int i = 1; i <= 4; ++i) add("ANN", i);
    WorkArea& a = ws->select("MAIL");
    a.go_to(2);
    ASSERT_TRUE(a.lock());
    a.delete_record();
    a.unlock();
    ws->close_all();
    fs::permissions(dir / "MAIL.DBF", fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::group_write);
    ws->set_exclusive(true);
    WorkArea& x = ws->open("MAIL", "MAIL");
    x.attach_index(dir / "MAIL.NTX");
    EXPECT_EQ(x.pack(), 3u);
    EXPECT_EQ(fs::status(dir / "MAIL.DBF").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MAIL.DBF", "MAIL.NTX"}));
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(e.path(), ec).string();
        EXPECT_FALSE(target.find("MAIL.DBF") != std::string::npos && target.ends_with(" (deleted)"))
            << target;
    }
    x.go_top();
    EXPECT_EQ(x.count({}), 3u);
    x.index(1).verify();
}

// Another program holding the table's append lock, then the index's update lock: the try_
// operations answer false and change nothing, and go through once the lock is let go.
TEST_F(WorkAreaTest, ContentionIsAnsweredAsAValue) {
    add("AB", 1);
    WorkArea& a = ws->select("MAIL");
    const std::vector<std::pair<std::string, Value>> fields = {{"ACTNUM", Value::of_text("ZED")}};
    struct Held {
        const char* file;
        std::function<bool()> op;
        std::uint32_t records_after;  // once the lock is let go
    };
    const Held cases[] = {
        {"MAIL.DBF", [&] { return a.try_append_record(fields); }, 2},
        {"MAIL.NTX", [&] { return a.try_reindex(); }, 2},
    };
    for (const Held& c : cases) {
        SCOPED_TRACE(c.file);
        const base::UniqueFd other(::open((dir / c.file).c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(other.valid());
        ASSERT_TRUE(try_lock_range(other.get(), kLockBase, 1, LockType::Exclusive, c.file));
        const std::uint32_t before = a.record_count();
        EXPECT_FALSE(c.op());
        EXPECT_EQ(a.record_count(), before);
        unlock_range(other.get(), kLockBase, 1);
        EXPECT_TRUE(c.op());
        a.unlock();
        EXPECT_EQ(a.record_count(), c.records_after);
        a.index(1).verify();
    }
    EXPECT_EQ(walk(a), (std::vector<std::string>{"AB  1", "ZED 0"}));
}

}  // namespace
}  // namespace xbase
