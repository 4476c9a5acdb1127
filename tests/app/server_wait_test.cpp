// A copy whose file server stops answering, and one that meets a lock another copy keeps.
//
// The copy takes its local directory for one on a file server; the test's disk stands for the
// server (support/faulty_disk.h): from the failing call on, every open, write and sync fails
// with ENOTCONN until the test lets it answer again. While it does not answer the copy waits,
// saying so in its message window, and tries again once a second of virtual time; when it
// answers in time, the function that was under way is not done and says so, and the copy goes
// on at its menu; when it does not, the copy ends with one line naming the cause. A lock that
// stays refused ends the function with one line naming the file, not the copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "base/unique_fd.h"
#include "support/faulty_disk.h"
#include "support/files.h"
#include "support/office.h"
#include "support/program.h"
#include "xbase/lock.h"
#include "xbase/workspace.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;
using testing_support::CallKind;
using testing_support::CopyOptions;
using testing_support::FaultyDisk;
using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;

const std::string kMainMenu = "  MAIN EMAIL MENU  ", kNumber = "This is message number ";
const std::string kWaiting = " waiting for the file server ... ";
constexpr int kWaitS = 20;

int stored_mail(const fs::path& dir) {
    xbase::Workspace ws(dir);
    return static_cast<int>(ws.open("EMAIL.DBF", "EMAIL").record_count());
}

class ServerWait : public ::testing::Test {
  protected:
    ServerWait()
        : copy_(office_.path(), CopyOptions{.file_ops = &disk_,
                                            .file_system = xbase::FileSystem::Network,
                                            .server_wait_s = kWaitS}) {
        copy_.sign_on("BOSS");
    }

    // From the main menu, a message to BOSS up to its last key; the server stops answering
    // at the send's first write.
    void send_while_the_server_goes() {
        copy_.at(kMainMenu, "\x18\r");
        copy_.at("Send Mail to : ", "BOSS\r");
        copy_.at("Subject        : ", "server test\r");
        disk_.set_fault(
            {.kind = CallKind::Write, .nth = 1, .error = ENOTCONN, .server_down = true});
        copy_.type("one line\x03");
    }

    Office office_{{.users = {kBoss}, .first_number = 20}};
    FaultyDisk disk_;
    Program copy_;
};

TEST_F(ServerWait, TheCopyWaitsForTheServerAndGoesOnWhereItWas) {
    send_while_the_server_goes();
    EXPECT_TRUE(copy_.shows(kWaiting)) << copy_.screen();
    copy_.advance(std::chrono::seconds(kWaitS / 2));
    EXPECT_TRUE(copy_.shows(kWaiting)) << copy_.screen();

    disk_.clear();  // the server answers again
    copy_.advance(std::chrono::seconds(1));
    copy_.at(" file server failed: this mail was NOT sent ", "\r");
    EXPECT_FALSE(copy_.shows(kWaiting));
    // Nothing of the message was acknowledged, and none of it stays: it failed at its first
    // write, the counter's.
    EXPECT_EQ(stored_mail(office_.path()), 0);

    // The tables are open again with their locks: the same send works now.
    copy_.at(kMainMenu, "\x18\r");
    copy_.at("Send Mail to : ", "BOSS\r");
    copy_.at("Subject        : ", "again\r");
    copy_.type("one line\x03");
    const std::string screen = copy_.screen();
    EXPECT_NE(screen.find(kNumber), std::string::npos) << screen;
    EXPECT_EQ(stored_mail(office_.path()), 1);
}

TEST_F(ServerWait, ACopyWhoseServerNeverAnswersEndsWithOneLine) {
    send_while_the_server_goes();
    EXPECT_TRUE(copy_.shows(kWaiting)) << copy_.screen();
    copy_.advance(std::chrono::seconds(kWaitS + 1));
    const std::string line =
        " the mail directory is not reachable: Transport endpoint is not connected ";
    copy_.at(line, "\r");
    EXPECT_EQ(copy_.finish(), 1);
    EXPECT_EQ(copy_.app().end_line, line);
    // Nothing went to the error log of the directory it could not reach.
    EXPECT_FALSE(fs::exists(office_.path() / "error.txt"));
}

// A lock that another copy keeps (one whose machine lost the server keeps it until the server
// lets it go) ends the send with one line; the copy goes on.
struct Held {
    const char* file;
    std::int64_t offset;
    const char* line;
};

class KeptLock : public ::testing::TestWithParam<Held> {};

TEST_P(KeptLock, EndsTheFunctionNotTheCopy) {
    Office office({.users = {kBoss}, .first_number = 20});
    Program copy(office.path());
    copy.sign_on("BOSS");
    const base::UniqueFd other(::open((office.path() / GetParam().file).c_str(), O_RDWR));
    ASSERT_TRUE(xbase::try_lock_range(other.get(), GetParam().offset, 1, xbase::LockType::Exclusive,
                                      GetParam().file));
    copy.at(kMainMenu, "\x18\r");
    copy.at("Send Mail to : ", "BOSS\r");
    copy.at("Subject        : ", "kept lock\r");
    copy.type("one line\x03");
    copy.at(GetParam().line, "\r");
    EXPECT_FALSE(copy.shows("A system error has occurred"));
    EXPECT_EQ(stored_mail(office.path()), 0);
    xbase::unlock_range(other.get(), GetParam().offset, 1);
    copy.at(kMainMenu, "\x18\r");
    copy.at("Send Mail to : ", "BOSS\r");
    copy.at("Subject        : ", "again\r");
    copy.type("one line\x03");
    EXPECT_TRUE(copy.shows(kNumber)) << copy.screen();
}

INSTANTIATE_TEST_SUITE_P(Locks, KeptLock,
                         ::testing::Values(Held{"EMAIL.NTX", xbase::kLockBase,
                                                " EMAIL.NTX busy: this mail was NOT sent "},
                                           Held{"EMAIL.DBF", xbase::kLockBase,
                                                " EMAIL.DBF busy: this mail was NOT sent "}));

}  // namespace
}  // namespace app_test
