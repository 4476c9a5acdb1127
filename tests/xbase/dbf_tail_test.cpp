// Torn table ends, as a power cut leaves them: each kind found by the examination, told of and
// left as it is by an open without repair, and cut back to the last whole record by one with
// repair (end mark, header count, every whole record kept); never while another handle holds
// the append lock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/coding.h"
#include "dbf_test_util.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/dbf_tail.h"
#include "xbase/error.h"
#include "xbase/lock.h"

namespace xbase {
namespace {

using testing::Fd;
using testing::make_sample;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The sample: header 161 bytes, records of 27, three of them, then the end mark.
constexpr size_t kHeader = 161, kRecord = 27;

struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::uint32_t whole;  // the records left after the cut
    const char* cause;
};

const Case kCases[] = {
    {"size ahead of its data: two records of NUL bytes",
     [](std::string& b) {
         b.pop_back();
         b += std::string(2 * kRecord, '\0');
         base::put_u32(b, 4, 5);
     },
     3, "2 trailing records of NUL bytes and the header says 5 records, the file holds 3"},
    {"the old end mark, then NUL bytes",
     [](std::string& b) { b += std::string(2 * kRecord - 1, '\0'); }, 3,
     "2 trailing records starting with the old end-of-file mark"},
    {"a partial last record", [](std::string& b) { b.back() = ' ', b += "HALF OF A"; }, 3,
     "a partial last record of 10 bytes"},
    {"header count ahead", [](std::string& b) { b[4] = 9; }, 3,
     "the header says 9 records, the file holds 3"},
    {"file cut short", [](std::string& b) { b.resize(kHeader + kRecord + 5); }, 1,
     "a partial last record of 5 bytes and the header says 3 records, the file holds 1"},
    {"every record torn",
     [](std::string& b) { b.replace(kHeader, 3 * kRecord, 3 * kRecord, '\0'); }, 0,
     "3 trailing records of NUL bytes and the header says 3 records, the file holds 0"},
};

TEST(DbfTail, EachKindIsToldOfLeftAloneWithoutRepairAndCutBackWithIt) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    const std::string good = read_file(p);
    ASSERT_EQ(good.size(), kHeader + 3 * kRecord + 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string torn = good;
        c.damage(torn);
        write_file(p, torn);

        {  // The bytes alone.
            Fd f(p);
            const dbf::Tail t = dbf::examine_tail(f.fd, torn.size(), kHeader, kRecord,
                                                  base::get_u32(torn, 4), "T.DBF");
            EXPECT_TRUE(t.torn());
            EXPECT_EQ(t.whole, c.whole);
            EXPECT_EQ(t.cause(), c.cause);
        }
        std::vector<std::string> notes;
        auto note = [&](const std::string& n) { notes.push_back(n); };

        auto looked = DbfFile::open(p, OpenMode::Shared, LockPolicy::once(), false, note);
        EXPECT_EQ(notes, std::vector<std::string>{std::string("T.DBF: ") + c.cause});
        EXPECT_EQ(read_file(p), torn) << "an open without repair changed the file";
        looked.reset();

        notes.clear();
        auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once(), true, note);
        const std::string left =
            c.whole == 0 ? "none is left" : "record " + std::to_string(c.whole);
        EXPECT_EQ(notes,
                  std::vector<std::string>{std::string("T.DBF: ") + c.cause +
                                           "; cut back to its last whole record (" + left + ")"});
        EXPECT_EQ(t->record_count(), c.whole);
        const std::string after = read_file(p);
        const size_t end = kHeader + c.whole * kRecord;
        ASSERT_EQ(after.size(), end + 1);
        EXPECT_EQ(after.back(), dbf::kEofMark);
        EXPECT_EQ(testing::u32_at(after, 4), c.whole);
        EXPECT_EQ(after.substr(kHeader, end - kHeader), good.substr(kHeader, end - kHeader));

        notes.clear();
        t.reset();
        DbfFile::open(p, OpenMode::Shared, LockPolicy::once(), true, note);
        EXPECT_TRUE(notes.empty()) << "a cut-back table is whole";
    }
}

// Another program's append holds the append lock: what it writes past the end is never cut.
TEST(DbfTail, NothingIsCutWhileTheAppendLockIsHeld) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    std::string torn = read_file(p);
    kCases[0].damage(torn);
    write_file(p, torn);
    Fd appender(p);
    ASSERT_TRUE(try_lock_range(appender.fd, kLockBase, 1, LockType::Exclusive, "T.DBF"));
    try {
        DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Lock) << e.what();
    }
    EXPECT_EQ(read_file(p), torn);
    unlock_range(appender.fd, kLockBase, 1);
    EXPECT_EQ(DbfFile::open(p, OpenMode::Shared, LockPolicy::once())->record_count(), 3u);
}

}  // namespace
}  // namespace xbase
