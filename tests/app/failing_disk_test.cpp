// A disk that refuses one copy's writes: the other copies go on, and a refused sign-on ends the
// copy with the error box and the refusal's cause in one line. (Every operation through every
// failure point is fault_seam_test.cpp.)
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "screen/handlers.h"
#include "store/layout.h"
#include "support/faulty_disk.h"
#include "support/files.h"
#include "support/keys.h"
#include "support/office.h"
#include "support/program.h"
#include "support/text.h"

namespace app_test {
namespace {

using testing_support::CallKind;
using testing_support::Fault;
using testing_support::FaultyDisk;
using testing_support::Office;
using testing_support::Program;
using testing_support::read_file;
using testing_support::trim;

using namespace testing_support::keys;
const std::string kNumber = "     This is message number ";
constexpr const char* kMainMenu = "  MAIN EMAIL MENU  ";

// From the main menu to the number window of a message to `to`; the number shown (0: none).
int send(Program& copy, const std::string& to, const std::string& subject) {
    copy.at(kMainMenu, kDown + "\r");
    copy.at("Send Mail to : ", to + "\r");
    copy.at("Subject        : ", subject + "\r");
    copy.at("", "one line" + kPgDn);
    const std::string screen = copy.screen();
    const size_t at = screen.find(kNumber);
    return at == std::string::npos ? 0 : std::stoi(screen.substr(at + kNumber.size(), 8));
}
// From the number window, or from the failure line, back to the main menu.
void back_to_menu(Program& copy, bool sent) {
    copy.type(" ");
    if (sent) {
        copy.at("Please enter return to continue", "\r");
        copy.at("Send Mail to : ", "\x1b");
        copy.at(" Bailing Out ... Sending you back .... ", " ");
    }
    EXPECT_TRUE(copy.shows(kMainMenu));
}

// The live messages of a user by number, as another copy reads them.
std::vector<int> mail_to(const Office& office, const std::string& key) {
    std::vector<int> out;
    for (testing_support::Record& r : office.mail())
        if (trim(r["ACTNUM"]) == key && r["*deleted"] != "*") out.push_back(std::stoi(r["MSGNUM"]));
    return out;
}

TEST(FailingDisk, TheOtherCopiesGoOnWhileOnesSendIsRefused) {
    Office office(
        {.users = {{.key = "BOSS", .name = "The Boss"}, {.key = "ANN", .name = "Ann Able"}},
         .first_number = 20});
    FaultyDisk disk;
    Program boss(office.path(), "WS01", &disk);
    Program ann(office.path(), "WS02");
    boss.sign_on("BOSS");
    ann.sign_on("ANN");

    // The sync of the mail table fails as BOSS's number is about to be shown: the message is
    // taken back, and while BOSS reads that it was not sent, ANN sends hers after it.
    disk.set_fault({.kind = CallKind::Sync, .nth = 2, .error = EIO});
    EXPECT_EQ(send(boss, "ANN", "refused"), 0);
    EXPECT_TRUE(boss.shows(" disk error: this mail was NOT sent ")) << boss.screen();
    EXPECT_EQ(disk.fired_at(), "sync #2 of EMAIL.DBF");
    const int hers = send(ann, "BOSS", "hers");
    EXPECT_EQ(hers, 21);
    back_to_menu(ann, true);
    back_to_menu(boss, false);

    // BOSS sends again once the disk is well; each gets what was confirmed to be sent.
    disk.clear();
    const int his = send(boss, "ANN", "again");
    EXPECT_EQ(his, 22);
    back_to_menu(boss, true);
    EXPECT_EQ(mail_to(office, "ANN"), std::vector<int>{22});
    EXPECT_EQ(mail_to(office, "BOSS"), std::vector<int>{21});
    // The refused message is there only as taken back: marked deleted, its number not given
    // again.
    EXPECT_EQ(office.mail().size(), 3u);
    EXPECT_EQ(office.mail()[0]["*deleted"], "*");
    EXPECT_EQ(std::stoi(office.mail()[0]["MSGNUM"]), 20);
    boss.finish();
    ann.finish();
}

TEST(FailingDisk, ARefusedSignOnEndsInTheErrorBoxWithItsCause) {
    Office office({.users = {{.key = "BOSS", .name = "The Boss"}}});
    FaultyDisk disk;
    Program copy(office.path(), "WS01", &disk);
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    disk.set_fault(
        {.kind = CallKind::Write, .nth = 1, .error = ENOSPC, .after = Fault::After::Keep});
    copy.at(" Please enter your password. ", "PASS\r");
    const std::string screen = copy.screen();
    EXPECT_NE(screen.find(screen::kSystemErrorText), std::string::npos) << screen;
    EXPECT_NE(screen.find("disk full: "), std::string::npos) << screen;
    copy.type(" ");
    EXPECT_EQ(copy.finish(), 1);
    const std::string log = read_file(office / "error.txt");
    EXPECT_NE(log.find("System Error: Proc "), std::string::npos) << log;
    EXPECT_NE(log.find(" (" + std::to_string(ENOSPC) + ")"), std::string::npos) << log;
}

}  // namespace
}  // namespace app_test
