// The "being updated" mark: an update of a table and its index that a copy did not finish
// is found by the next user of the index and rebuilt, never trusted silently.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "support/temp_dir.h"
#include "xbase/error.h"
#include "xbase/ntx_tree.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

using testing_support::TempDir;

constexpr const char* kKey = "(mail->actnum+mail->MSGNUM)";
const LockPolicy kPatient{1'000'000, 100};

class UpdateMarkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DbfFile::create(dir / "MAIL.DBF", {{"ACTNUM", FieldType::Character, 10},
                                           {"MSGNUM", FieldType::Character, 6},
                                           {"BODY", FieldType::Character, 20}});
        Workspace ws(dir.path());
        ws.open("mail", "MAIL").build_index(dir / "MAIL.NTX", kKey);
        for (int i = 1; i <= 3; ++i) add(ws.select("MAIL"), "AB", i);
    }

    static void add(WorkArea& a, const std::string& who, int number) {
        a.append_record({{"ACTNUM", Value::of_text(who)},
                         {"MSGNUM", Value::of_text(format_number(number, 6, 0))},
                         {"BODY", Value::of_text("message " + std::to_string(number))}});
        a.unlock();
    }

    std::unique_ptr<Workspace> open(std::vector<std::string>* notes = nullptr,
                                    bool exclusive = false) {
        auto ws = std::make_unique<Workspace>(dir.path(), kPatient);
        ws->set_exclusive(exclusive);
        if (notes) ws->set_repair_note([notes](const std::string& n) { notes->push_back(n); });
        ws->open("mail", "MAIL").attach_index(dir / "MAIL.NTX");
        return ws;
    }

    // A copy that marks the index, writes a record, and stops before its key is in.
    pid_t stop_part_way() {
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            auto ix = NtxFile::open(dir / "MAIL.NTX", OpenMode::Shared, kPatient);
            auto dbf = DbfFile::open(dir / "MAIL.DBF", OpenMode::Shared, kPatient);
            NtxFile::Updating u(*ix);
            std::string rec = dbf->blank_record();
            dbf->set(rec, *dbf->field("ACTNUM"), Value::of_text("ZED"));
            dbf->set(rec, *dbf->field("MSGNUM"), Value::of_text("000009"));
            dbf->append(rec);
            ::_exit(0);  // as a kill would: no destructor runs, the kernel drops the locks
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return pid;
    }

    // Every record is in the index exactly once under its current key.
    void expect_in_step(Workspace& ws) {
        WorkArea& a = ws.select("MAIL");
        NtxFile& ix = a.index(1);
        ASSERT_NO_THROW(ix.verify());
        std::vector<NtxEntry> want;
        for (std::uint32_t n = 1; n <= a.record_count(); ++n) {
            a.go_to(n);
            want.push_back({a.index_key(1).key(a.record()), n});
        }
        std::sort(want.begin(), want.end(), ntx::entry_less);
        EXPECT_EQ(ix.all_entries(), want);
    }

    TempDir dir;
};

TEST_F(UpdateMarkTest, AnIndexLeftMarkedIsRefusedWithoutRepairAndRebuiltByTheNextUse) {
    auto running = open();  // a copy that had the index open all along
    const pid_t stopped = stop_part_way();

    // Looked at alone, or by a check that must not change it: refused, never trusted.
    auto bare = NtxFile::open(dir / "MAIL.NTX", OpenMode::Shared);
    for (auto use :
         std::vector<std::function<void()>>{[&] { bare->first(); }, [&] { bare->verify(); },
                                            [&] {
                                                bare->insert({std::string(16, 'A'), 1});
                                            }}) {
        try {
            use();
            ADD_FAILURE() << "a marked index was used";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Unfinished) << e.what();
            EXPECT_NE(std::string(e.what()).find("process " + std::to_string(stopped)),
                      std::string::npos)
                << e.what();
        }
    }
    {
        Workspace check(dir.path());
        check.set_repairs(false);
        WorkArea& a = check.open("mail", "MAIL");
        EXPECT_THROW(a.attach_index(dir / "MAIL.NTX"), Error);
    }

    // The running copy's next seek rebuilds it and finds the record the stopped copy wrote.
    std::vector<std::string> notes;
    running->set_repair_note([&](const std::string& n) { notes.push_back(n); });
    WorkArea& a = running->select("MAIL");
    EXPECT_TRUE(a.seek("ZED"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "MAIL.NTX left part-way through an update by process " +
                            std::to_string(stopped) + "; rebuilt from MAIL.DBF");
    expect_in_step(*running);

    // Repaired once: later opens find nothing to do.
    std::vector<std::string> later;
    auto next = open(&later);
    EXPECT_TRUE(later.empty());
    EXPECT_NO_THROW(bare->verify());
}

TEST_F(UpdateMarkTest, TheNextCopyToOpenAMarkedIndexRebuildsItAtOnce) {
    stop_part_way();
    std::vector<std::string> notes;
    auto ws = open(&notes);
    EXPECT_EQ(notes.size(), 1u);
    expect_in_step(*ws);
    WorkArea& a = ws->select("MAIL");
    EXPECT_TRUE(a.seek("ZED"));
}

// Copies killed at arbitrary moments of appending records, changing keys and (every other
// round, with the table open exclusively) deleting and packing: whatever the moment, the next
// copy to open the table finds every record in the index exactly once.
TEST_F(UpdateMarkTest, CopiesKilledWhileWritingNeverLeaveAnIndexSilentlyWrong) {
    std::minstd_rand rng(20261221);
    int repaired = 0;
    constexpr int kKills = 40;
    for (int round = 0; round < kKills; ++round) {
        int go[2], done[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(done), 0);
        std::fflush(nullptr);
        const auto seed = static_cast<unsigned>(rng());
        pid_t pid = ::fork();
        const bool packing = round % 2 == 1;
        if (pid == 0) {
            std::minstd_rand own(seed);
            auto ws = open(nullptr, packing);
            WorkArea& a = ws->select("MAIL");
            char c;
            for (int i = 0; ::read(go[0], &c, 1) == 1; ++i) {
                if (packing && i % 4 == 3) {
                    a.go_to(1 + static_cast<std::uint32_t>(own() % a.record_count()));
                    a.delete_record();
                    a.pack();
                } else if (i % 3 == 2) {
                    a.go_to(1 + static_cast<std::uint32_t>(own() % a.record_count()));
                    if (a.lock()) {
                        a.replace("ACTNUM", Value::of_text(own() % 2 ? "AB" : "CD"));
                        a.unlock();
                    }
                } else {
                    add(a, own() % 2 ? "AB" : "CD", static_cast<int>(own() % 999999));
                }
                if (::write(done[1], "x", 1) != 1) ::_exit(1);
            }
            ::_exit(0);
        }
        // Let the copy make some changes, start one more, and kill it a varying number of
        // system calls later, wherever in that change it then is.
        char c;
        for (int steps = static_cast<int>(rng() % 8); steps > 0; --steps)
            ASSERT_TRUE(::write(go[1], "x", 1) == 1 && ::read(done[0], &c, 1) == 1);
        ASSERT_EQ(::write(go[1], "x", 1), 1);
        for (auto spin = rng() % 3000; spin > 0; --spin) (void)::getppid();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);

        std::vector<std::string> notes;
        auto ws = open(&notes);
        repaired += static_cast<int>(notes.size());
        expect_in_step(*ws);
        if (HasFailure()) break;
    }
    std::printf("%d kills, %d left the index marked and were rebuilt\n", kKills, repaired);
}

}  // namespace
}  // namespace xbase
