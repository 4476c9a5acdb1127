// Rebuilding an index while others use it: one file whoever builds a missing index, rebuilds
// written into the same file (another program's handle keeps seeing every record), and a
// damaged page met while working that marks the index for its next user to rebuild.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <utility>

#include "dbf_test_util.h"
#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

using testing::release_all;
using testing::Signal;
using testing::spawn_waiting;
using testing::TempDir;
using testing::wait_exit;

constexpr const char* kKey = "NAME";

fs::path make_table(const TempDir& dir, int records) {
    const fs::path p = dir / "T.DBF";
    DbfFile::create(p, {{"NAME", FieldType::Character, 12}});
    auto t = DbfFile::open(p, OpenMode::Shared);
    std::string block;
    for (int i = 1; i <= records; ++i) {
        std::string rec = t->blank_record();
        t->set(rec, *t->field("NAME"), Value::of_text("R" + std::to_string(i * 7919 % records)));
        block += rec;
    }
    if (!block.empty()) t->append_block(block);
    return p;
}

// Every record of the table is in the index once, under its key, and nothing else is.
void expect_whole(const TempDir& dir) {
    Workspace ws(dir.path());
    ws.set_repairs(false);
    WorkArea& a = ws.open("T", "T");
    a.attach_index(dir / "T.NTX");
    NtxFile& ix = a.index(1);
    EXPECT_NO_THROW(ix.verify());
    std::set<std::pair<std::string, std::uint32_t>> want, seen;
    for (std::uint32_t n = 1; n <= a.record_count(); ++n) {
        a.go_to(n);
        want.insert({a.index_key(1).key(a.record()), n});
    }
    for (const NtxEntry& e : ix.all_entries()) EXPECT_TRUE(seen.insert({e.key, e.recno}).second);
    std::vector<std::uint32_t> missing, extra;
    for (const auto& w : want)
        if (!seen.count(w)) missing.push_back(w.second);
    for (const auto& e : seen)
        if (!want.count(e)) extra.push_back(e.second);
    EXPECT_TRUE(missing.empty()) << missing.size() << " records missing, the first "
                                 << missing.front();
    EXPECT_TRUE(extra.empty()) << extra.size() << " entries of no record, the first "
                               << extra.front();
}

// Copies released at one instant on a table without its index, as at start-up: each attaches
// the index when it is there and otherwise builds it, then appends through it. One file comes
// of it, and no copy's keys go anywhere else.
TEST(IndexRebuild, CopiesThatFindTheIndexMissingTogetherAllWriteIntoOneFile) {
    constexpr int kCopies = 6, kRounds = 4;
    TempDir dir;
    make_table(dir, 20'000);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(dir / "T.NTX");
        Signal go;
        std::vector<pid_t> kids = spawn_waiting(go, kCopies, [&](int who) {
            Workspace ws(dir.path());
            WorkArea& a = ws.open("T", "T");
            if (ws.exists("T.NTX"))
                a.attach_index(dir / "T.NTX", kKey);
            else
                a.build_index(dir / "T.NTX", kKey, WorkArea::Existing::Keep);
            a.append_record({{"NAME", Value::of_text("NEW" + std::to_string(who))}});
            a.unlock();
            return a.seek("NEW" + std::to_string(who)) ? 0 : 4;
        });
        release_all(go, kCopies);
        for (pid_t k : kids) EXPECT_EQ(wait_exit(k), 0);
        expect_whole(dir);
    }
}

// A re-index while other copies append records and change keys: the scan that the new index
// is built from runs without a lock, and whatever a copy changed meanwhile is in the index
// written in (the second scan under the lock is made only when the index moved).
TEST(IndexRebuild, AReindexWhileCopiesChangeTheTableTakesEveryChange) {
    constexpr int kCopies = 2, kChanges = 150;
    TempDir dir;
    make_table(dir, 20'000);
    {
        Workspace ws(dir.path());
        ws.open("T", "T").build_index(dir / "T.NTX", kKey);
    }
    Signal go;
    std::vector<pid_t> kids = spawn_waiting(go, kCopies, [&](int who) {
        Workspace ws(dir.path());
        WorkArea& a = ws.open("T", "T");
        a.attach_index(dir / "T.NTX", kKey);
        for (int i = 0; i < kChanges; ++i) {
            a.append_record({{"NAME", Value::of_text("N" + std::to_string(who * 1000 + i))}});
            a.unlock();
            a.go_to(static_cast<std::uint32_t>(1 + (i * 131 + who) % 20'000));
            if (!a.lock()) return 4;
            a.replace("NAME", "C" + std::to_string(who * 1000 + i));
            a.unlock();
        }
        return 0;
    });
    Workspace admin(dir.path());
    WorkArea& a = admin.open("T", "T");
    a.attach_index(dir / "T.NTX", kKey);
    release_all(go, kCopies);
    for (int i = 0; i < 8; ++i) a.reindex();
    for (pid_t k : kids) EXPECT_EQ(wait_exit(k), 0);
    expect_whole(dir);
}

// Re-index and the repair of a marked index write the rebuilt index into the file that is
// open: a handle that never looks the name up again (as another program's) is on the same
// inode afterwards and finds a record added after the rebuild.
TEST(IndexRebuild, ARebuildKeepsTheFileSoAHandleOpenOnItSeesEveryRecord) {
    TempDir dir;
    make_table(dir, 500);
    Workspace admin(dir.path());
    WorkArea& a = admin.open("T", "T");
    a.build_index(dir / "T.NTX", kKey);
    auto reader = NtxFile::open(dir / "T.NTX", OpenMode::Shared);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "T.NTX").c_str(), &before), 0);
    ASSERT_TRUE(reader->seek("R1"));

    a.reindex();
    a.index(1).mark_unfinished();                          // as a copy stopped part-way leaves it
    a.append_record({{"NAME", Value::of_text("AFTER")}});  // repairs first, then appends
    a.unlock();

    struct stat after {};
    ASSERT_EQ(::stat((dir / "T.NTX").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    auto found = reader->seek("AFTER");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->recno, 501u);
    expect_whole(dir);
}

// A page that fails its checks in the middle of a search ends that search with an error that
// names the index, and marks it: the next copy to use it rebuilds it and says so.
TEST(IndexRebuild, ADamagedPageMetWhileWorkingMarksTheIndexForItsNextUser) {
    TempDir dir;
    make_table(dir, 3'000);
    {
        Workspace ws(dir.path());
        ws.open("T", "T").build_index(dir / "T.NTX", kKey);
    }
    Workspace ws(dir.path());
    std::vector<std::string> notes;
    ws.set_repair_note([&](const std::string& note) { notes.push_back(note); });
    WorkArea& a = ws.open("T", "T");
    a.attach_index(dir / "T.NTX", kKey);
    // The last page of the file is a leaf away from the way in to the first one.
    const auto size = fs::file_size(dir / "T.NTX");
    testing::write_file(
        dir / "T.NTX",
        testing::read_file(dir / "T.NTX").replace(size - 1024, 2, std::string("\xff\x7f", 2)));
    int failed = 0;
    for (int i = 0; i < 3'000 && failed == 0; i += 97) {
        try {
            a.seek("R" + std::to_string(i));
        } catch (const Error& e) {
            ++failed;
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            EXPECT_NE(std::string(e.what()).find("T.NTX"), std::string::npos) << e.what();
        }
    }
    ASSERT_EQ(failed, 1) << "no search met the damaged page";
    EXPECT_EQ(testing::read_file(dir / "T.NTX").substr(551, 8), "UPDATING");

    Workspace next(dir.path());
    next.set_repair_note([&](const std::string& note) { notes.push_back(note); });
    WorkArea& b = next.open("T", "T");
    b.attach_index(dir / "T.NTX", kKey);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("T.NTX left part-way through an update by process", 0), 0u)
        << notes[0];
    EXPECT_TRUE(b.seek("R1"));
    expect_whole(dir);
}

}  // namespace
}  // namespace xbase
