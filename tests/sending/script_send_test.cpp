// Mail from scripts: `tavemail-setup send` to one, to several, to all and to a group while a
// copy of the program sends in the same directory (every number given once, the records as a
// copy writes them, the addressees' new-mail mark), a body too long refused with nothing
// sent, and `tavemail-setup unread` counting what a user has not read.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/functions.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/office.h"
#include "support/program.h"

namespace sending_test {
namespace {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::Office;
using testing_support::Program;
using testing_support::Record;

// The status stays at -1 when the command could not be started or did not exit normally, so it
// can't be taken for an exit code the tests expect.
struct Outcome {
    int status = -1;     // the exit status
    std::string output;  // standard output and error together
};

// tavemail-setup with `args` (each word quoted by the caller), the body from `body`.
Outcome setup(const Office& office, const std::string& args, const std::string& body = "") {
#ifdef TAVEMAIL_SETUP_BINARY
    // The count gives each call its own body file. It is a plain int, so calls must not overlap:
    // where the scripts run on a second thread, only that thread calls this function.
    static int n = 0;
    // The body file lies beside the mail directory, not in it, so the program never finds a stray
    // file among its tables.
    const std::filesystem::path input =
        office.path().parent_path() / (office.path().filename().string() + ".body" +
                                       std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::ofstream(input) << body;
    // The mail directory goes last, after the caller's words. Standard error is joined to standard
    // output, so a refusal is caught whichever stream it is printed on.
    const std::string command = std::string("'") + TAVEMAIL_SETUP_BINARY + "' " + args + " '" +
                                office.path().string() + "' < '" + input.string() + "' 2>&1";
    Outcome r;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, out)) r.output += buf;
        const int w = ::pclose(out);
        // pclose returns a wait status, not the exit code. The code can be read from it only if
        // the process exited by itself; one ended by a signal counts as -1.
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    }
    std::filesystem::remove(input);
    return r;
#else
    (void)office, (void)args, (void)body;
    // With no program to run, the status of -1 makes the tests fail instead of passing unnoticed.
    return {-1, "tavemail-setup was not built"};
#endif
}

// A newline at the end adds no empty last line, so for a successful send the size of the result is
// the number of message numbers printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Takes blanks off the front only. Stored numbers are right-aligned, and without this "     7"
// would not equal the "7" that the script prints.
std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// The group code sits in slot 1 for CAT and slot 3 for DAN. The script's --group names no level,
// so a send to OPS has to look in more than one slot to reach both.
void add_five_users(const Office& office) {
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    office.add_user({.key = "CAT", .name = "Cat Cooper", .group1 = "OPS"});
    office.add_user({.key = "DAN", .name = "Dan Dunn", .group3 = "OPS"});
    office.add_user({.key = "BOSS", .name = "The Boss"});
}

// Both sides draw numbers from the same counter. The test collects what the scripts printed and
// what the table holds, then compares the two sets and their sizes, so a number lost, repeated or
// given to both sides would show.
TEST(ScriptSend, ToOneSeveralAllAndAGroupWhileACopySends) {
    Office office;
    add_five_users(office);
    Copy ann(office, "ANN", "Ann Archer", kMonday);
    ann.run(app::ESENDX);

    // The scripts send while ANN's copy sends three messages of its own.
    auto scripts = std::async(std::launch::async, [&] {
        // The outcomes are gathered here and checked on the main thread after the copy has
        // finished, so a failed script does not disturb the steps at the screen.
        std::vector<Outcome> runs;
        for (const char* to : {"--to bob", "--to BOB,cat", "--all", "--group OPS"})
            runs.push_back(
                setup(office, std::string("send --from boss ") + to + " --subject 'nightly backup'",
                      "Backup done.\nAll well, Zo\xc3\xab.\n"));
        return runs;
    });
    std::set<std::string> numbers;
    for (int i = 0; i < 3; ++i) {
        ann.at("Send Mail to : ", "DAN\r");
        ann.at("Subject        : ", "from ann\r");
        ann.type(std::string("copy side\x03"));
        ann.at("     This is message number ", " ");
        ann.at("Please enter return to continue", "\r");
    }
    ann.at("Send Mail to : ", "\x1b");
    ann.at(" Bailing Out ... Sending you back .... ", " ");
    ann.finish();

    // Waits until all four scripts have ended. The tables may be read only after this, or the
    // counts could miss mail still being written.
    const std::vector<Outcome> runs = scripts.get();
    const std::size_t expected[] = {1, 2, 4, 2};  // BOB; BOB CAT; all but BOSS; CAT DAN
    std::size_t printed = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(runs[i].status, 0) << runs[i].output;
        const std::vector<std::string> got = lines_of(runs[i].output);
        EXPECT_EQ(got.size(), expected[i]) << runs[i].output;
        // The set drops repeats, so it stays as large as the total printed only if every number
        // was different, across all four runs.
        for (const std::string& n : got) numbers.insert(n);
        printed += got.size();
    }
    EXPECT_EQ(numbers.size(), printed) << "a number was printed twice";

    std::set<std::string> stored;
    std::size_t from_boss = 0;
    for (Record& m : office.trimmed_records(store::kMail)) {
        // The insertion fails for a number already seen. It is checked before the sender is looked
        // at, so ANN's messages are covered as well.
        EXPECT_TRUE(stored.insert(trimmed(m["MSGNUM"])).second) << m["MSGNUM"];
        if (m["SENDNAME"] != "BOSS") continue;
        ++from_boss;
        EXPECT_TRUE(numbers.count(trimmed(m["MSGNUM"]))) << m["MSGNUM"];
        EXPECT_EQ(m["SENDNAMEX"], "The Boss");
        EXPECT_EQ(m["SUBJECT"], "NIGHTLY BACKUP");
        EXPECT_EQ(m["F1"], "Backup done.");
        // The two bytes of the accented letter in the script's input become a single byte in the
        // record.
        EXPECT_EQ(m["F2"], "All well, Zo\x89.");  // code page 437
        EXPECT_EQ(m["F3"], "");
        EXPECT_EQ(m["RDATE"], "");
        EXPECT_EQ(m["FLAGS"], "");
        EXPECT_EQ(m["ATTN1"], "");
        EXPECT_EQ(m["FDESC11"].rfind("date record created : ", 0), 0u) << m["FDESC11"];
    }
    EXPECT_EQ(from_boss, printed);
    EXPECT_EQ(stored.size(), printed + 3);
    // The scripts send 1 + 2 + 4 + 2 = 9 copies and ANN three, which makes twelve records. The
    // counter started at 1 and must end on 13.
    EXPECT_EQ(office.counter(), 1 + printed + 3);
    for (const char* key : {"ANN", "BOB", "CAT", "DAN"})
        EXPECT_EQ(office.user(key)["NEWMAIL"], "Y");
    EXPECT_EQ(office.user("BOSS")["NEWMAIL"], "N");

    // The addressee's copy announces the mail at sign-on as it does mail a copy sent.
    Program bob(office.path());
    bob.pass_opening();
    bob.at(" Please enter your sign on name. ", "BOB\r");
    bob.at(" Please enter your password. ", "PASS\r");
    bob.at(" hi there ..... letting you in ... ", "\r");
    bob.at("YOU HAVE NEW MAIL WAITING !! ", " ");
    EXPECT_TRUE(bob.shows("  MAIN EMAIL MENU  "));
    bob.finish();
}

// All cases share one office, because none may write anything. The checks after the loop therefore
// speak for every refusal together.
TEST(ScriptSend, RefusesWhatACopyCouldNotSendAndSendsNothing) {
    Office office;
    add_five_users(office);
    // One line more than the ten that fit, so the limit is tried right at its edge, as with the 76
    // characters and the 36 in the cases below.
    const std::string eleven = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";
    // The status is 1 unless a case says otherwise; giving both --to and --all is answered with 2.
    // In "bob,eve" the known name must get nothing either, so all names are checked before the
    // first copy is written.
    struct Case {
        std::string args, body, says;
        int status = 1;
    } cases[] = {
        {"send --from boss --to bob --subject x", eleven, "at most 10 fit; nothing was sent"},
        {"send --from boss --to bob --subject x", std::string(76, 'a') + "\n",
         "line 1 has 76 characters; at most 75 fit; nothing was sent"},
        {"send --from boss --to bob --subject " + std::string(36, 's'), "hi\n",
         "the subject has 36 characters; at most 35 fit; nothing was sent"},
        {"send --from boss --to bob,eve --subject x", "hi\n",
         "no user with the key name eve; nothing was sent"},
        {"send --from eve --to bob --subject x", "hi\n", "no user with the key name eve"},
        {"send --from boss --group NOBODY --subject x", "hi\n", "nobody to send to"},
        {"send --from boss --to bob --all --subject x", "hi\n", "one of --to", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = setup(office, c.args, c.body);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_TRUE(office.mail().empty());
    EXPECT_EQ(office.counter(), 1);
    EXPECT_EQ(office.user("BOB")["NEWMAIL"], "N");
}

// Naming ANN twice sends her two copies, so her count is 2 while BOB's is 1.
TEST(ScriptUnread, CountsUnreadDeliverableMail) {
    Office office;
    add_five_users(office);
    ASSERT_EQ(setup(office, "send --from boss --to ann,ann,bob --subject x", "hi\n").status, 0);
    // The exit status tells a script whether anything is waiting: 0 when there is unread mail, 1
    // when the count is zero. The output is compared whole, so nothing but the number and a
    // newline may be printed.
    struct Case {
        const char* key;
        int status;
        const char* says;
    } cases[] = {{"ann", 0, "2\n"}, {"BOB", 0, "1\n"}, {"CAT", 1, "0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Outcome r = setup(office, std::string("unread ") + c.key);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.output, c.says);
    }
    const Outcome r = setup(office, "unread eve");
    // An unknown user ends with 1 too, the same as a count of zero, so only the text tells the two
    // apart.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no user with the key name eve"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace sending_test
