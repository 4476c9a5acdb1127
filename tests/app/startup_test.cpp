// Start-up: the sign-in switch, the indexes that are built, repaired or left alone, the opening
// screen's time-out, and a directory without tables.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <tuple>

#include "screen/handlers.h"
#include "support/files.h"
#include "support/office.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace app_test {
namespace {

using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;
using testing_support::read_file;

// Each of the four cases gets a fresh office and a fresh copy. A refused copy goes through two
// messages, each answered with Return, and still ends with exit code 0, so being kept out does not
// count as an error.
TEST(StartUp, SignInSwitchInAnyCaseLetsUsersInAnythingElseKeepsThemOut) {
    struct Case {
        std::string sign_in;
        bool let_in;
    };
    for (const Case& c : {Case{"ok", true}, Case{"Ok", true}, Case{"", false}, Case{"NO", false}}) {
        SCOPED_TRACE("switch '" + c.sign_in + "'");
        Office dir({.users = {kBoss}, .sign_in = c.sign_in});
        Program copy(dir.path());
        if (c.let_in) {
            copy.pass_opening();
            EXPECT_TRUE(copy.shows(" Please enter your sign on name. "));
        } else {
            // pass_opening is not called on this branch, because the refusal comes in place of the
            // sign-on.
            copy.at("The email system is down temproraily", "\r");
            copy.at("Please try again in a few minutes", "\r");
            EXPECT_EQ(copy.finish(), 0);
            // Once the copy has ended, its screen may hold only blanks and line breaks; a message
            // left standing would give find_first_not_of a position.
            EXPECT_EQ(copy.terminal().text().find_first_not_of(" \n"), std::string::npos);
        }
    }
}

TEST(StartUp, MissingMailIndexIsBuiltBeforeTheSignOn) {
    Office dir({.users = {kBoss}, .mail_index = false});
    Program copy(dir.path());
    copy.pass_opening();
    // The empty key string types nothing: the call serves only to wait for the prompt, so the
    // check that follows looks at the directory once start-up is over.
    copy.at(" Please enter your sign on name. ", "");
    EXPECT_TRUE(std::filesystem::exists(dir / "EMAIL.NTX"));
}

// An index that no longer matches its table is attached as it is; only re-indexing mends it.
TEST(StartUp, ExistingIndexIsUsedUnchanged) {
    // The office begins with a matching index, which the block below makes stale by adding a
    // record behind its back.
    Office dir({.users = {kBoss}});
    {
        xbase::Workspace ws(dir.path());
        xbase::WorkArea& mail = ws.open("EMAIL.DBF", "EMAIL");  // no index attached
        mail.append_blank();
        mail.replace("ACTNUM", "BOSS");
        mail.unlock();
        ws.close_all();
    }
    // The bytes are taken after the append and before the copy starts. A rebuild would have to add
    // a key for the new record and so change the file, which is why equal bytes show that the
    // index was left alone.
    const std::string before = read_file(dir / "EMAIL.NTX");
    Program copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "");
    EXPECT_EQ(read_file(dir / "EMAIL.NTX"), before);
}

// A copy that stopped between writing a record and its key left the mark in the index header
// (bytes 551.., "UPDATING" and its process id): the next copy rebuilds the index and says so
// in the error log.
TEST(StartUp, AnIndexLeftPartWayThroughAnUpdateIsRebuiltAndLogged) {
    Office dir({.users = {kBoss}});
    {
        xbase::Workspace ws(dir.path());
        xbase::WorkArea& mail = ws.open("EMAIL.DBF", "EMAIL");  // no index attached
        mail.append_record({{"ACTNUM", xbase::Value::of_text("BOSS")}});
        ws.close_all();
    }
    {
        // Opening with both in and out keeps the file's contents; out alone would cut it to
        // nothing before the mark is written.
        std::fstream ntx(dir / "EMAIL.NTX", std::ios::in | std::ios::out | std::ios::binary);
        ntx.seekp(551);
        // The length is given because the text holds zero bytes: 8 letters and a 4-byte process id
        // make 12. The id is stored low byte first, so 0x92 0x10 0 0 is 0x1092, or 4242.
        ntx.write("UPDATING\x92\x10\0\0", 12);  // process 4242
    }
    Program copy(dir.path(), "DESK7");
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "");
    const std::string log = read_file(dir / "error.txt");
    // Only the first line of the log is compared, up to its first line end, so the repair must be
    // the first thing logged.
    EXPECT_EQ(log.substr(0, log.find("\r\n")),
              "Repaired: EMAIL.NTX left part-way through an update by process 4242; rebuilt "
              "from EMAIL.DBF")
        << log;
    EXPECT_NE(log.find("User: DESK7"), std::string::npos) << log;
    // The copy is still waiting at its prompt with the directory in use, so the index is opened in
    // shared mode.
    auto ntx = xbase::NtxFile::open(dir / "EMAIL.NTX", xbase::OpenMode::Shared);
    EXPECT_NO_THROW(ntx->verify());
    xbase::Workspace ws(dir.path());
    // The record added without a key must now have one: the rebuilt index holds as many entries as
    // the table has records. Soundness alone would not show this, since an index lacking a key can
    // still be well formed.
    EXPECT_EQ(ntx->all_entries().size(), ws.open("EMAIL.DBF", "EMAIL").record_count());
}

// Time is moved by advance and not by waiting, so both sides of the limit can be tested exactly:
// after 9 seconds the screen still stands, and 1 more brings the sign-on.
TEST(StartUp, OpeningScreenGoesOnAfterTenSecondsWithoutAKey) {
    Office dir({.users = {kBoss}});
    Program copy(dir.path());
    copy.at("~~~~~~", "\r");
    copy.at(" Enter Return to start TAV E-MAIL ", "");
    copy.advance(std::chrono::seconds(9));
    EXPECT_TRUE(copy.shows(" Enter Return to start TAV E-MAIL "));
    copy.advance(std::chrono::seconds(1));
    EXPECT_TRUE(copy.shows(" Please enter your sign on name. "));
}

// The box has to be answered with Return before the copy ends, and the exit code is 1, unlike the
// 0 of a copy turned away by the sign-in switch. The log must name both the table that would not
// open and the workstation passed as the second argument.
TEST(StartUp, DirectoryWithoutTablesGivesTheErrorBoxAndALogEntry) {
    testing_support::TempDir empty;
    Program copy(empty.path(), "DESK7");
    copy.at(screen::kSystemErrorText, "\r");
    EXPECT_EQ(copy.finish(), 1);
    const std::string log = read_file(empty / "error.txt");
    EXPECT_NE(log.find("open error ESETUP.DBF (2)"), std::string::npos) << log;
    EXPECT_NE(log.find("User: DESK7"), std::string::npos) << log;
}

namespace damage {

namespace fs = std::filesystem;

// Overwrites bytes in place and leaves the rest of the file as it was. The length comes from the
// string's size, so zero bytes in it are written too.
void poke(const fs::path& p, std::streamoff at, const std::string& bytes) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Two bytes, low byte first, for values up to 65535: 20 becomes 0x14 0x00. The braces build the
// string from two characters, so a zero byte does not end it.
std::string u16(unsigned v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

}  // namespace damage

// An index that cannot be used is rebuilt from its table where it stands, at start-up: the
// user signs on and finds the mail, the error log has one "Repaired:" entry naming the file
// and the cause, and the index is sound afterwards.
TEST(StartUp, ADamagedIndexIsRebuiltWhereItStandsAndTheUserWorks) {
    namespace fs = std::filesystem;
    // The damage function is given the office after its mail has been written, and changes the
    // named file directly on disk.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const Office&)> damage;
    };
    // The cases range from a file with no header to one that is sound but belongs to another
    // table. The short page leaves 1024 + 500 = 1524 bytes, which ends inside the second 1024-byte
    // page. The root case writes 0 0 1 0 at offset 4, which read low byte first is 65536, far past
    // the end of so small a file.
    const Case cases[] = {
        {"cut to 0 bytes", "EUSR1.NTX",
         [](const Office& d) { fs::resize_file(d / "EUSR1.NTX", 0); }},
        {"overwritten with random bytes", "EMAIL.NTX",
         [](const Office& d) {
             std::string noise(4096, '\0');
             // A fixed starting value gives the same noise on every run, so a failure can be
             // repeated. The unsigned product wraps round by definition, and the shift and cast
             // keep bits 16 to 23 of each step.
             unsigned x = 12345;
             for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
             testing_support::write_file(d / "EMAIL.NTX", noise);
         }},
        {"the user index copied over the mail index", "EMAIL.NTX",
         [](const Office& d) {
             // The copied file is a well-formed index, so checking its structure alone would not
             // find the fault; its keys are those of the user table.
             fs::copy_file(d / "EUSR1.NTX", d / "EMAIL.NTX", fs::copy_options::overwrite_existing);
         }},
        {"its last page cut short", "EMAIL.NTX",
         [](const Office& d) { fs::resize_file(d / "EMAIL.NTX", 1024 + 500); }},
        {"a root page past the end", "EMAIL.NTX",
         [](const Office& d) { damage::poke(d / "EMAIL.NTX", 4, std::string("\0\0\1\0", 4)); }},
        {"a key of the wrong width", "EMAIL.NTX",
         [](const Office& d) {
             // The two numbers agree with each other, since a 12-byte key plus 8 bytes of page and
             // record number makes an entry of 20. The header is therefore wrong only when set
             // against the mail key, which is 10 characters wide.
             damage::poke(d / "EMAIL.NTX", 12, damage::u16(20) + damage::u16(12));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.what);
        Office dir({.users = {kBoss, {.key = "ANN", .name = "Ann", .level = "1"}}});
        {
            xbase::Workspace ws(dir.path());
            xbase::WorkArea& mail = ws.open("EMAIL.DBF", "EMAIL");
            // With the index attached, each append adds its key as well, so the index is complete
            // before it is damaged. ANN gets two messages so that the rebuild also meets equal
            // keys.
            mail.attach_index(dir / "EMAIL.NTX");
            for (const char* to : {"ANN", "BOSS", "ANN"})
                mail.append_record({{"ACTNUM", xbase::Value::of_text(to)},
                                    {"MSGNUM", xbase::Value::of_text("     7")},
                                    {"SENDNAME", xbase::Value::of_text("ANN")}});
            mail.unlock();
        }
        // The workspace above has gone out of scope by now, so nothing it held open can write over
        // the damage.
        c.damage(dir);
        Program copy(dir.path());
        copy.sign_on("BOSS", "PASS");
        ASSERT_TRUE(copy.shows("  MAIN EMAIL MENU  "));
        copy.at("  MAIN EMAIL MENU  ", "\x1b");
        EXPECT_EQ(copy.finish(), 0);

        const std::string log = read_file(dir / "error.txt");
        // The entry must stand at position 0, and the next check searches from position 1, so a
        // second repair anywhere in the log would be found.
        EXPECT_EQ(log.find("Repaired: " + std::string(c.file) + " could not be used ("), 0u) << log;
        EXPECT_EQ(log.find("Repaired:", 1), std::string::npos) << log;
        xbase::Workspace ws(dir.path());
        // Repairs are switched off before any index is attached; otherwise this check could mend a
        // bad index itself and then find it sound.
        ws.set_repairs(false);
        // Both indexes are checked in every case, not just the damaged one. The mail key is padded
        // to its full ten characters, while the user key is given as a prefix.
        for (const auto& [table, alias, index, key] :
             {std::tuple{"EMAIL.DBF", "EMAIL", "EMAIL.NTX", std::string("BOSS      ")},
              std::tuple{"EMAILUSR.DBF", "EMAILUSR", "EUSR1.NTX", std::string("BOSS")}}) {
            xbase::WorkArea& a = ws.open(table, alias);
            a.attach_index(dir / index);
            EXPECT_NO_THROW(a.index(1).verify()) << index;
            EXPECT_EQ(a.index(1).all_entries().size(), a.record_count()) << index;
            EXPECT_TRUE(a.seek(key)) << index;
        }
    }
}

}  // namespace
}  // namespace app_test
