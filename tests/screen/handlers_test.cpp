/*
 * Drives the failure handlers from a failure to its outcome: an answer the program goes on with, a
 * silent refusal, a printer prompt, or the end of the program. The end arrives as a ProgramEnd
 * exception whose reason the tests compare. Fatal failures show a box, sound tones, wait for a key
 * and append to the log in env.dir, so these tests queue a key and use a temporary directory.
 * Where no key is queued, an unexpected endless wait would throw and fail the test.
 */
#include "screen/handlers.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "fixture.h"
#include "screen/clock.h"
#include "screen/error_log.h"
#include "screen/printer_route.h"
#include "support/files.h"
#include "temp_dir.h"

namespace screen {
namespace {

using testing::Fixture;
using testing::TempDir;
using testing_support::read_file;
namespace key = term::key;

// Returns the reason carried by the ProgramEnd that the call throws; other exceptions pass
// through. If the call returns normally, a test failure is recorded here, so callers that ignore
// the result still check that the program ended.
ProgramEnd::Reason ending(const std::function<void()>& run) {
    try {
        run();
    } catch (const ProgramEnd& end) {
        return end.reason();
    }
    ADD_FAILURE() << "the program did not end";
    return ProgramEnd::Reason::Normal;
}

TEST(ZeroDivide, AnsweredWithoutEndingOrLogging) {
    struct Case {
        bool remainder;
        double dividend, answer;
    };
    // Division by zero answers 0, while a remainder by zero answers the dividend itself: 7 gives 7
    // and -2.5 gives -2.5.
    for (const Case& c : {Case{false, 7, 0}, Case{true, 7, 7}, Case{true, -2.5, -2.5}}) {
        TempDir dir;
        Fixture f;
        f.env.dir = dir.path();
        const Failure failure = zero_divide("EREADX", 12, c.remainder, c.dividend, 0);
        EXPECT_EQ(handle_failure(f.ctx, failure).number, c.answer);
        // The checked functions must agree with the handler, whichever way the zero divisor is
        // met.
        EXPECT_EQ(c.remainder ? checked_remainder(c.dividend, 0) : checked_divide(c.dividend, 0),
                  c.answer);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / kErrorLogName));
    }
    EXPECT_EQ(checked_divide(7, 2), 3.5);
    EXPECT_EQ(checked_remainder(7, 4), 3);
}

TEST(FatalFailure, BoxTonesLogEntryAndTheEnd) {
    TempDir dir;
    Fixture f(true, {2026, 12, 20}, {22, 1, 2});
    f.env.dir = dir.path();
    // Switched on here only so that the last check can show that the fatal path switches it off.
    CLK_ON(f.ctx);
    f.keys({'x'});
    EXPECT_EQ(ending([&] {
                  DB_ERROR(f.ctx, database_failure("PACKX", 31, "exclusive required").report());
              }),
              ProgramEnd::Reason::Fatal);

    // The live screen is already cleared at this point, so the box can be examined only in this
    // copy. Its single-line frame runs from 10,8 to 13,72.
    const term::Screen box = f.shown();  // as shown while it waited for the key
    EXPECT_EQ(box.at(10, 8), (term::Cell{0xDA, f.attr(f.colours.ERROR_COLO)}));
    EXPECT_EQ(box.at(13, 72).ch, 0xD9);
    EXPECT_EQ(box.row_text(11).substr(10, 60), kSystemErrorText);
    EXPECT_EQ(f.hc.terminal.tones(),
              (std::vector<term::Tone>{{880, 1}, {440, 1}, {220, 1}, {110, 1}}));
    // The entry has the start time unchanged because the queued key ends the wait without virtual
    // time passing. The user is the host name of the fixture.
    EXPECT_EQ(read_file(dir.path() / kErrorLogName),
              "System Error: Proc PACKX line 31, exclusive required\r\n"
              "Date: 12/20/26   Time: 22:01:02  User: WS01\r\n" +
                  std::string(80, '-') + "\r\n");
    // Afterwards: default colour, cleared screen, cursor on, clock off.
    EXPECT_EQ(f.con().colour(), "");
    EXPECT_EQ(f.screen().row_text(11), std::string(80, ' '));
    EXPECT_TRUE(f.con().cursor_visible());
    EXPECT_EQ(CLOCK(f.ctx), 0);
}

TEST(FatalFailure, TwoRunsOnTwoDaysLeaveTwoEntries) {
    TempDir dir;
    const term::CivilDate days[] = {{2026, 12, 20}, {2026, 12, 21}};
    const Failure failures[] = {undefined_name("ESENDX", 8, "undefined identifier", "LSUBJ"),
                                misc_failure("SNDX", 3, "RUN error")};
    // Each run gets a new screen and date but shares the directory, so the second entry has to
    // land behind the first.
    for (int run = 0; run < 2; ++run) {
        Fixture f(true, days[run], {8, 30, 0});
        f.env.dir = dir.path();
        f.keys({key::Return});
        ending([&] { handle_failure(f.ctx, failures[run]); });
    }
    const std::string hyphens(80, '-');
    EXPECT_EQ(read_file(dir.path() / kErrorLogName),
              "System Error: Proc ESENDX line 8, undefined identifier LSUBJ\r\n"
              "Date: 12/20/26   Time: 08:30:00  User: WS01\r\n" +
                  hyphens + "\r\n" +
                  "System Error: Proc SNDX line 3, RUN error\r\n"
                  "Date: 12/21/26   Time: 08:30:00  User: WS01\r\n" +
                  hyphens + "\r\n");
}

TEST(FatalFailure, MissingTableAtStartUp) {
    TempDir dir;
    Fixture f;
    f.env.dir = dir.path();
    const int fd = ::open((dir.path() / "EMAIL.DBF").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_LT(fd, 0);
    // Saved at once, since later calls may overwrite errno. The failed open is a real one, so the
    // code in the log is the system's own for a missing file, 2.
    const int os_error = errno;
    f.keys({key::Return});
    ending([&] {
        handle_failure(f.ctx, open_failure("<startup>", 14, "USE", "EMAIL.DBF", os_error));
    });
    const std::string log = read_file(dir.path() / kErrorLogName);
    EXPECT_EQ(log.substr(0, log.find("\r\n")),
              "System Error: Proc <startup> line 14, open error EMAIL.DBF (2)");
}

TEST(FatalFailure, EngineErrorsBecomeTheirRows) {
    struct Case {
        xbase::Error error;
        FailureKind kind;
        std::string text;
        bool refusal;
    };
    // The text shows the file name without its directory: /srv/mail/EMAIL.DBF becomes EMAIL.DBF.
    // The system code in brackets appears for Open and Busy only. A Format error is worded by
    // extension, so EUSR1.NTX is a corrupted index file and bob!!!!!.dbf, in lower case, a
    // corrupted database file. With an empty name the text ends after the message, without a
    // trailing blank.
    const Case cases[] = {
        {xbase::Error(xbase::ErrorKind::Open, "/srv/mail/EMAIL.DBF", "no such file", 2),
         FailureKind::Open, "Proc <startup> line 3, open error EMAIL.DBF (2)", false},
        {xbase::Error(xbase::ErrorKind::Busy, "EMAIL.DBF", "in use", 11), FailureKind::Open,
         "Proc <startup> line 3, open error EMAIL.DBF (11)", true},
        {xbase::Error(xbase::ErrorKind::Lock, "EMAIL.DBF", "lock"), FailureKind::Database,
         "Proc <startup> line 3, lock required EMAIL.DBF", false},
        {xbase::Error(xbase::ErrorKind::Exclusive, "EMAIL.DBF", "shared"), FailureKind::Database,
         "Proc <startup> line 3, exclusive required EMAIL.DBF", false},
        {xbase::Error(xbase::ErrorKind::Corrupt, "EMAIL.NTX", "bad page"), FailureKind::Database,
         "Proc <startup> line 3, index file corrupted EMAIL.NTX", false},
        {xbase::Error(xbase::ErrorKind::Format, "/srv/mail/EUSR1.NTX", "no index"),
         FailureKind::Database, "Proc <startup> line 3, index file corrupted EUSR1.NTX", false},
        {xbase::Error(xbase::ErrorKind::Unfinished, "EMAIL.NTX", "marked"), FailureKind::Database,
         "Proc <startup> line 3, index file corrupted EMAIL.NTX", false},
        {xbase::Error(xbase::ErrorKind::Format, "/srv/mail/bob!!!!!.dbf", "not a table"),
         FailureKind::Database, "Proc <startup> line 3, database file corrupted bob!!!!!.dbf",
         false},
        {xbase::Error(xbase::ErrorKind::Expression, "EARCHIVE.NTX", "bad key"),
         FailureKind::Expression, "Proc <startup> line 3, expression error EARCHIVE.NTX", false},
        {xbase::Error(xbase::ErrorKind::Field, "EMAIL.DBF", "no field X"), FailureKind::Misc,
         "Proc <startup> line 3, type mismatch EMAIL.DBF", false},
        {xbase::Error(xbase::ErrorKind::Field, "", "no work area"), FailureKind::Misc,
         "Proc <startup> line 3, type mismatch", false},
    };
    for (const Case& c : cases) {
        const Failure f = engine_failure(c.error, "<startup>", 3);
        EXPECT_EQ(f.kind(), c.kind);
        EXPECT_EQ(failure_text(f.kind(), f.report()), c.text);
        // Only the Busy row sets this flag; a plain open failure such as the missing file does
        // not.
        EXPECT_EQ(f.report().network_refusal, c.refusal);
    }
}

TEST(OpenError, NetworkRefusalOfUseIsSilent) {
    TempDir dir;
    Fixture f;
    f.env.dir = dir.path();
    f.scribble();
    const term::Screen before = f.screen();
    // USE together with the refusal flag is the one combination here that returns, with false, so
    // that the caller can deal with the busy table. Nothing may be painted, sounded or logged.
    Failure refusal = open_failure("START_EMAI", 5, "USE", "EMAIL.DBF", 11, true);
    EXPECT_FALSE(OPEN_ERROR(f.ctx, refusal.report()));
    EXPECT_TRUE(f.screen() == before);
    EXPECT_TRUE(f.hc.terminal.tones().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kErrorLogName));

    // Any other open failure is fatal, a refusal of another operation too.
    Failure other = open_failure("START_EMAI", 5, "SET INDEX", "EMAIL.NTX", 11, true);
    f.keys({key::Return});
    EXPECT_EQ(ending([&] { OPEN_ERROR(f.ctx, other.report()); }), ProgramEnd::Reason::Fatal);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / kErrorLogName));
}

TEST(FatalFailure, SecondFailureWhileHandlingEndsAtOnce) {
    TempDir dir;
    Fixture f;
    f.env.dir = dir.path();
    // Pretends that a first failure is still being handled. The second must end with its own
    // reason before it waits for a key or writes to the log.
    f.ui.handling_failure = true;
    EXPECT_EQ(ending([&] { GOOFED(f.ctx, "Proc X line 1, lock required"); }),
              ProgramEnd::Reason::Multiple);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kErrorLogName));
}

TEST(PrinterPrompt, AnswersInEitherCaseOtherKeysIgnored) {
    struct Case {
        std::vector<int> keys;
        bool retry;
    };
    // Ignore returns false and Retry returns true. In the last row x, 1 and Esc are passed over
    // until R answers.
    const Case cases[] = {
        {{'i'}, false},
        {{'I'}, false},
        {{'r'}, true},
        {{'x', '1', key::Esc, 'R'}, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (int k : c.keys) f.hc.terminal.push_key(k);
        // Set beforehand to show that the prompt clears it for either answer.
        f.ui.printer.to_printer = true;
        EXPECT_EQ(PRINT_ERRO(f.ctx, "EPRINTX", 42), c.retry);
        EXPECT_FALSE(f.ui.printer.to_printer);
        // The prompt is visible only in the terminal's last picture; rows 0 and 1 of the live
        // screen are blank again once a key has been accepted.
        EXPECT_EQ(f.shown().row_text(0).substr(0, 39), "Proc EPRINTX line 42, printer not ready");
        EXPECT_EQ(f.shown().row_text(1).substr(0, 51),
                  "Press <I>gnore, <R>etry, <B>REAK, F<ile>, <Q>uit...");
        EXPECT_EQ(f.screen().row_text(0), std::string(80, ' '));
        EXPECT_EQ(f.screen().row_text(1), std::string(80, ' '));
    }
    struct Ending {
        int key;
        ProgramEnd::Reason reason;
    };
    // These answers do not return to the caller but leave through ProgramEnd, and B has a reason
    // different from Q.
    for (const Ending& e :
         {Ending{'q', ProgramEnd::Reason::Quit}, Ending{'Q', ProgramEnd::Reason::Quit},
          Ending{'b', ProgramEnd::Reason::PrintBreak}}) {
        Fixture f;
        f.keys({e.key});
        EXPECT_EQ(ending([&] { PRINT_ERRO(f.ctx, "EPRINTX", 42); }), e.reason);
    }
}

TEST(PrinterPrompt, FileSendsPrinterOutputIntoTheNamedFileAndEmptyNameBack) {
    TempDir dir;
    Fixture f;
    f.env.dir = dir.path();
    term::FilePrinter printer((dir.path() / "lpt1").string());
    // The environment's own printer; its address is compared at the end to prove that output has
    // gone back to it.
    f.env.printer = &printer;

    f.keys({'f'});
    f.type("Mail.Prn");
    f.keys({key::Return});
    // Naming a file returns true just as Retry does, so the caller prints again, now into the
    // file.
    EXPECT_TRUE(PRINT_ERRO(f.ctx, "EPRINTX", 42));
    EXPECT_EQ(f.ui.printer.file, "Mail.Prn");
    // The cast yields null for another kind of printer, and the assertion then stops the test
    // before the pointer is used.
    auto* redirected = dynamic_cast<term::FilePrinter*>(printer_output(f.ctx));
    ASSERT_NE(redirected, nullptr);
    // The bare name typed at the prompt is resolved against env.dir.
    EXPECT_EQ(redirected->path(), (dir.path() / "Mail.Prn").string());
    EXPECT_TRUE(f.shown().find("Filename - Mail.Prn"));
    EXPECT_EQ(f.screen().row_text(1), std::string(80, ' '));

    // Return alone gives an empty name even though Mail.Prn was set before, and that ends the
    // redirection.
    f.keys({'F', key::Return});
    EXPECT_TRUE(PRINT_ERRO(f.ctx, "EPRINTX", 43));
    EXPECT_EQ(f.ui.printer.file, "");
    EXPECT_EQ(printer_output(f.ctx), &printer);
}

}  // namespace
}  // namespace screen
