/*
 * Checks message printing twice over: PMAIL called directly on a chosen record, and EPMAILX driven
 * through its list and question. Both write to a file printer and are compared with the same
 * expected page, so the two routes must give identical bytes. The last test attaches no printer
 * and expects a refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/functions.h"
#include "app/mail_texts.h"
#include "reading/print_page.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/files.h"
#include "support/office.h"
#include "term/printer.h"

namespace app {
namespace {

using testing_support::Copy;
using testing_support::kReaders;
using testing_support::Office;
using testing_support::read_file;

// `s` must not be longer than `width`, because the subtraction is unsigned; "first" at width 75
// gets 70 blanks.
std::string padded(const std::string& s, size_t width) {
    return s + std::string(width - s.size(), ' ');
}

// Message 14 with a blank second body line and nothing after the third.
std::uint32_t add_letter(Office& o) {
    return o.add_mail("ANN", "BOB", 14,
                      {{"RDATE", "20260115"}, {"F1", "first"}, {"F2", ""}, {"F3", "third"}});
}

// Line breaks come before each line, so the page opens with one and the last body line is followed
// directly by the form feed.
std::string expected_page() {
    std::string page = "\r\nSent By user   :  BOB";
    page += "\r\nFull Name      :  BOB Sender";
    page += "\r\nMessage Number :      14";
    page += "\r\nDate + Time    :  01/15/26 08:00:00";
    page += "\r\nSubject        :  " + padded("subject 14", 35);
    page += "\r\nSent to        :  " + padded("ANN Addressee", 35);
    page += "\r\n" + std::string(77, '\xC4');
    page += "\r\n" + padded("first", 75);
    page += "\r\n" + std::string(75, ' ');
    page += "\r\n" + padded("third", 75);
    for (int i = 4; i <= 10; ++i) page += "\r\n" + std::string(75, ' ');
    return page + "\f\r";
}

TEST(Printing, APageIsTheExactByteStreamBlankLinesIncluded) {
    Office office({.users = kReaders});
    const auto r = add_letter(office);
    const auto out = office.path() / "printed.prn";
    // The copy keeps only a pointer to the printer, so the printer is declared first and outlives
    // it.
    term::FilePrinter printer(out.string());
    Copy copy(office, "ANN", "Ann Able", {.mode = term::HeadlessTerminal::Mode::Script});
    copy.app().env.printer = &printer;
    // PMAIL takes no record number; it prints the record on which the EMAIL area stands.
    copy.app().ws.select("EMAIL").go_to(r);
    PMAIL(copy.app(), store::kMail);
    EXPECT_EQ(read_file(out), expected_page());
    EXPECT_FALSE(copy.app().ui.printer.to_printer);
}

TEST(Printing, PrintMailPrintsTheChosenMessageAndOffersTheListAgain) {
    Office office({.users = kReaders});
    add_letter(office);
    const auto out = office.path() / "printed.prn";
    term::FilePrinter printer(out.string());
    Copy s(office, "ANN", "Ann Able");
    s.app().env.printer = &printer;
    s.run(EPMAILX);
    s.at("Print Mail from : ", "\r");
    s.at(texts::kAskPrint, "Y\r");
    // The whole file is compared afterwards, so a second page printed on the way out would fail
    // the test.
    s.at("subject 14", "\x1b");
    s.at(screen::kBailOutText, "\r");
    s.finish();
    EXPECT_EQ(read_file(out), expected_page());
}

TEST(Printing, WithoutAPrinterPrintMailDoesNotStart) {
    Office office({.users = kReaders});
    add_letter(office);
    Copy s(office, "ANN", "Ann Able");
    s.run(EPMAILX);
    s.at(texts::kNoPrinter, "\r");
    s.finish();
    // Ended before its first pass: the pick list's title never came.
    EXPECT_EQ(s.terminal().text().find("Print Mail from : "), std::string::npos);
}

}  // namespace
}  // namespace app
