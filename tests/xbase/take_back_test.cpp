// Taking back what a work area wrote since the last commit, when a write or a commit fails:
// appended records get the deletion mark, changes are undone where no other copy changed the
// record since, an index whose sync failed is marked for the rebuild, and a write cut short
// never leaves a record half changed.
#include <gtest/gtest.h>

#include <cerrno>

#include "support/faulty_disk.h"
#include "support/temp_dir.h"
#include "xbase/error.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

using testing_support::CallKind;
using testing_support::Fault;
using testing_support::FaultyDisk;
using testing_support::TempDir;

constexpr const char* kKey = "(mail->actnum+mail->msgnum)";

class TakeBackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DbfFile::create(dir / "MAIL.DBF", {{"ACTNUM", FieldType::Character, 10},
                                           {"MSGNUM", FieldType::Character, 6},
                                           {"BODY", FieldType::Character, 20}});
        Workspace ws(dir.path());
        WorkArea& a = ws.open("mail", "MAIL");
        a.build_index(dir / "MAIL.NTX", kKey);
        for (int i = 1; i <= 3; ++i) add(a, "AB", i);
        copy.set_take_back(true);
        copy.open("mail", "MAIL").attach_index(dir / "MAIL.NTX");
    }

    static void add(WorkArea& a, const std::string& who, int number) {
        a.append_record({{"ACTNUM", Value::of_text(who)},
                         {"MSGNUM", Value::of_text(format_number(number, 6, 0))},
                         {"BODY", Value::of_text("message " + std::to_string(number))}});
        a.unlock();
    }
    static void change(WorkArea& a, std::uint32_t recno, const std::string& field,
                       const std::string& text) {
        a.go_to(recno);
        ASSERT_TRUE(a.lock());
        a.replace(field, text);
        a.unlock();
    }

    static std::string trimmed(std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // The table as another copy reads it afresh: each record's ACTNUM, BODY and mark.
    std::vector<std::string> records() {
        Workspace ws(dir.path());
        WorkArea& a = ws.open("mail", "MAIL");
        std::vector<std::string> out;
        for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
            a.go_to(r);
            out.push_back(std::string(a.deleted() ? "*" : "") + trimmed(a.str("ACTNUM")) + " " +
                          trimmed(a.str("BODY")));
        }
        return out;
    }
    // Whether the index, checked and read by another copy, finds the key.
    bool index_finds(const std::string& who, int number) {
        Workspace ws(dir.path());
        WorkArea& a = ws.open("mail", "MAIL");
        a.attach_index(dir / "MAIL.NTX");
        a.index(1).verify();
        return a.seek(who + std::string(10 - who.size(), ' ') + format_number(number, 6, 0));
    }
    // The commit whose `nth` sync fails with EIO.
    void failing_commit(int nth) {
        disk.set_fault({.kind = CallKind::Sync, .nth = nth, .error = EIO});
        try {
            copy.commit();
            FAIL() << "the commit did not fail";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Io);
            EXPECT_EQ(e.os_error(), EIO);
        }
        disk.clear();
    }

    TempDir dir;
    FaultyDisk disk;
    Workspace copy{dir.path(), LockPolicy{.ops = &disk}};
};

TEST_F(TakeBackTest, AFailedCommitMarksTheNewRecordsAndUndoesTheChanges) {
    WorkArea& mail = copy.select("MAIL");
    add(mail, "AB", 4);
    change(mail, 2, "BODY", "changed");
    mail.go_to(3);
    ASSERT_TRUE(mail.lock());
    mail.delete_record();
    failing_commit(1);
    EXPECT_TRUE(copy.take_back());
    EXPECT_EQ(records(), (std::vector<std::string>{"AB message 1", "AB message 2", "AB message 3",
                                                   "*AB message 4"}));
    // Deleted records keep their keys: the index agrees with the table as it stands.
    EXPECT_TRUE(index_finds("AB", 4));
    // Nothing is left locked.
    Workspace other(dir.path(), LockPolicy::once());
    WorkArea& seen = other.open("mail", "MAIL");
    for (std::uint32_t r = 1; r <= 4; ++r) {
        seen.go_to(r);
        EXPECT_TRUE(seen.lock()) << "record " << r;
        seen.unlock();
    }
}

TEST_F(TakeBackTest, WhatACommitPutOnTheDiskStays) {
    WorkArea& mail = copy.select("MAIL");
    change(mail, 1, "BODY", "kept");
    copy.commit();
    add(mail, "AB", 4);
    failing_commit(1);
    EXPECT_TRUE(copy.take_back());
    EXPECT_EQ(records(), (std::vector<std::string>{"AB kept", "AB message 2", "AB message 3",
                                                   "*AB message 4"}));
}

TEST_F(TakeBackTest, AnotherCopysLaterChangeOfTheRecordStays) {
    change(copy.select("MAIL"), 2, "BODY", "mine");
    {
        Workspace other(dir.path());
        change(other.open("mail", "MAIL"), 2, "BODY", "theirs");
    }
    failing_commit(1);
    EXPECT_FALSE(copy.take_back());
    EXPECT_EQ(records()[1], "AB theirs");
}

TEST_F(TakeBackTest, AChangedKeyGoesBackWithItsIndexEntry) {
    change(copy.select("MAIL"), 1, "ACTNUM", "CD");
    failing_commit(1);
    EXPECT_TRUE(copy.take_back());
    EXPECT_EQ(records()[0], "AB message 1");
    EXPECT_TRUE(index_finds("AB", 1));
    EXPECT_FALSE(index_finds("CD", 1));
}

TEST_F(TakeBackTest, AnIndexWhoseSyncFailedIsRebuiltAtItsNextUse) {
    add(copy.select("MAIL"), "AB", 4);
    failing_commit(2);  // the table's sync succeeds, the index's fails
    EXPECT_TRUE(copy.take_back());
    std::vector<std::string> notes;
    Workspace next(dir.path());
    next.set_repair_note([&](const std::string& n) { notes.push_back(n); });
    WorkArea& a = next.open("mail", "MAIL");
    a.attach_index(dir / "MAIL.NTX");
    a.go_top();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("MAIL.NTX"), std::string::npos) << notes[0];
    EXPECT_TRUE(index_finds("AB", 4));
}

TEST_F(TakeBackTest, AChangeCutShortLeavesTheRecordAsItWas) {
    WorkArea& mail = copy.select("MAIL");
    mail.go_to(2);
    ASSERT_TRUE(mail.lock());
    disk.set_fault({.kind = CallKind::Write, .nth = 1, .error = ENOSPC, .short_write = true});
    EXPECT_THROW(mail.replace("BODY", "a whole new body"), Error);
    EXPECT_TRUE(disk.fired());
    disk.clear();
    mail.unlock();
    EXPECT_EQ(records()[1], "AB message 2");
    EXPECT_TRUE(index_finds("AB", 2));
}

// A full disk during a pack: the packed table never takes the old one's place, and the
// indexes, which still fit the old table, are left usable without a rebuild.
TEST_F(TakeBackTest, APackTheDiskRefusesLeavesTheIndexesUsable) {
    {
        Workspace ws(dir.path());
        WorkArea& a = ws.open("mail", "MAIL");
        a.go_to(2);
        ASSERT_TRUE(a.lock());
        a.delete_record();
        a.unlock();
    }
    copy.close_all();
    copy.set_exclusive(true);
    WorkArea& mail = copy.open("mail", "MAIL");
    mail.attach_index(dir / "MAIL.NTX");
    disk.set_fault(
        {.kind = CallKind::Write, .nth = 3, .error = ENOSPC, .after = Fault::After::Keep});
    EXPECT_THROW(mail.pack(), Error);
    EXPECT_TRUE(disk.fired());
    copy.close_all();
    std::vector<std::string> notes;
    Workspace next(dir.path());
    next.set_repair_note([&](const std::string& n) { notes.push_back(n); });
    WorkArea& a = next.open("mail", "MAIL");
    a.attach_index(dir / "MAIL.NTX");
    a.go_top();
    EXPECT_TRUE(notes.empty()) << notes[0];
    EXPECT_EQ(a.record_count(), 3u);
    EXPECT_TRUE(index_finds("AB", 3));
}

// An index left marked whose rebuild the disk refuses stays attached, marked, and is rebuilt
// at its first use once the disk takes writes again.
TEST_F(TakeBackTest, AMarkedIndexTheDiskCannotRebuildYetStaysAttached) {
    copy.select("MAIL").index(1).mark_unfinished();
    copy.close_all();
    disk.set_fault(
        {.kind = CallKind::Write, .nth = 1, .error = ENOSPC, .after = Fault::After::Keep});
    WorkArea& mail = copy.open("mail", "MAIL");
    EXPECT_THROW(mail.attach_index(dir / "MAIL.NTX", kKey), Error);
    EXPECT_EQ(mail.index_count(), 1);
    disk.clear();
    mail.set_order(1);
    EXPECT_TRUE(mail.seek("AB"));
    EXPECT_TRUE(index_finds("AB", 3));
}

}  // namespace
}  // namespace xbase
