// A disk that fills up while a message is appended. The copy runs in a child process under a
// file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored, so that write() fails with EFBIG where
// the limit falls, as it fails with ENOSPC on a full disk). The append must end the send, not
// the copy: one line says what failed and that the mail was not sent, the copy is back at its
// menu, error.txt has an entry naming the table and the error code, and no part of the record
// is counted as a record.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>

#include "support/files.h"
#include "support/office.h"
#include "support/program.h"

namespace app_test {
namespace {

using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;
using testing_support::read_file;

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}
std::uint32_t u16_at(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

// Runs `child` in a child process and returns its exit status (-1 when it did not exit).
int in_child(const std::function<int()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(child());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// What the child reports: how far the copy got.
enum ChildResult { kLineAndMenu = 0, kNoLine = 10, kNoMenu = 11 };

constexpr const char* kNotSent = " file too large: this mail was NOT sent ";

// Signs on, writes one message to itself and sets the limit just before the message is sent;
// the limit lies `into_record` bytes into the new record of EMAIL.DBF.
int send_under_limit(const std::filesystem::path& dir, std::uint32_t into_record) {
    Program copy(dir);
    copy.sign_on("BOSS");
    copy.at("  MAIN EMAIL MENU  ", "\x18\r");  // Send Mail
    copy.at("Send Mail to : ", "BOSS\r");
    copy.at("Subject        : ", "full disk\r");
    copy.at("", "one line");
    copy.screen();
    const std::string table = read_file(dir / "EMAIL.DBF");
    const std::uint32_t header = u16_at(table, 8), record = u16_at(table, 10);
    const std::uint32_t records = (static_cast<std::uint32_t>(table.size()) - header) / record;
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = header + records * record + into_record;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    copy.terminal().type("\x03");  // PgDn: send
    if (!copy.shows(kNotSent)) return kNoLine;
    copy.terminal().type(" ");
    if (!copy.shows("  MAIN EMAIL MENU  ")) return kNoMenu;
    copy.finish();
    return kLineAndMenu;
}

struct TableState {
    std::uint32_t header_count, counted;
};
TableState mail_table(const Office& dir) {
    const std::string table = read_file(dir / "EMAIL.DBF");
    const std::uint32_t header = u16_at(table, 8), record = u16_at(table, 10);
    return {u32_at(table, 4), (static_cast<std::uint32_t>(table.size()) - header) / record};
}

TEST(FullDisk, AnAppendCutShortIsAnHonestErrorAndNoRecord) {
    Office dir({.users = {kBoss}});
    std::ofstream(dir / "error.txt").close();  // the log is written below the limit
    ASSERT_EQ(in_child([&] { return send_under_limit(dir.path(), 100); }), kLineAndMenu);
    const std::string log = read_file(dir / "error.txt");
    EXPECT_NE(log.find("Disk Error: Proc ESENDX, EMAIL.DBF: write failed (" +
                       std::to_string(EFBIG) + "), file too large: this mail was NOT sent"),
              std::string::npos)
        << log;
    const TableState t = mail_table(dir);
    EXPECT_EQ(t.header_count, 0u);
    EXPECT_EQ(t.counted, 0u);
}

// A failed append must leave the table as it was, byte for byte: no record counted when the
// limit falls right after the record's last byte (the record whole, its end-of-file mark
// not), and no stray bytes of a torn record with the end-of-file mark gone, which
// `tavemail-setup check` reports.
TEST(FullDisk, AFailedAppendLeavesTheTableAsItWas) {
    for (bool whole_record : {false, true}) {
        SCOPED_TRACE(whole_record ? "cut after the record" : "cut inside the record");
        Office dir({.users = {kBoss}});
        std::ofstream(dir / "error.txt").close();
        const std::string before = read_file(dir / "EMAIL.DBF");
        const std::uint32_t into = whole_record ? u16_at(before, 10) : 100;
        ASSERT_EQ(in_child([&] { return send_under_limit(dir.path(), into); }), kLineAndMenu);
        EXPECT_EQ(read_file(dir / "EMAIL.DBF").size(), before.size());
        const TableState t = mail_table(dir);
        EXPECT_EQ(t.header_count, 0u);
        EXPECT_EQ(t.counted, 0u);
    }
}

}  // namespace
}  // namespace app_test
