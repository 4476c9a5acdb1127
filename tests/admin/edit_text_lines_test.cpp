#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/functions.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/lock_holder.h"
#include "support/office.h"
#include "support/text.h"
#include "xbase/dbf.h"
#include "xbase/workspace.h"

namespace editors_test {
namespace {

using testing_support::Copy;
using testing_support::LockHolder;
using testing_support::Office;

// Makes EDEFAULT anew with a field ONE `width` characters wide and the given lines in record
// order, as an installation may have it. Called before a copy opens the tables.
void install_text_lines(const Office& office, const std::vector<std::string>& lines, int width) {
    const std::filesystem::path file = office.path() / std::string(store::kTexts.file);
    xbase::DbfFile::create(
        file, {{std::string(store::texts::ONE), xbase::FieldType::Character, width, 0}}, true);
    xbase::Workspace ws(office.path());
    xbase::WorkArea& a = ws.open(store::kTexts.file, store::kTexts.alias);
    for (const std::string& line : lines) {
        a.append_blank();
        a.replace(store::texts::ONE, line);
        a.unlock();
    }
    ws.close_all();
}

// Every text line as stored, trailing blanks removed, read afresh.
std::vector<std::string> text_lines(const Office& office) {
    xbase::Workspace ws(office.path());
    xbase::WorkArea& a = ws.open(store::kTexts.file, store::kTexts.alias);
    std::vector<std::string> lines;
    for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
        a.go_to(r);
        lines.push_back(testing_support::trim(a.str(store::texts::ONE)));
    }
    ws.close_all();
    return lines;
}

constexpr const char* kDone = "Please enter Return to continue";
const std::string kLongLine(75, 'A');  // longer than the editor's 70 after trimming

// An installation whose text field is wider than the editor's 70 characters.
std::vector<std::string> installed_lines() {
    return {"first",   "second",   "  third  ", "   fourth line", kLongLine,  "sixth",
            "seventh", "  eighth", "ninth",     "tenth",          "eleventh", "twelfth"};
}

class TextLineEditor : public testing::Test {
  protected:
    void SetUp() override { install_text_lines(office, installed_lines(), 80); }
    Office office;
};

// Lines 6 and 7 are edited; 4, 5 and 8 are rewritten trimmed (5 cut to 70); the others stay.
TEST_F(TextLineEditor, WritesTheFiveLinesTrimmedAndCut) {
    office.add_user({.key = "BOSS", .name = "The Boss", .online = "Y"});
    Copy boss(office, "BOSS", "The Boss");
    boss.run(app::EDEFDBFX);
    boss.screen();
    EXPECT_EQ(boss.terminal().row(10).substr(2, 14), "  fourth line ");
    EXPECT_EQ(boss.terminal().row(11).substr(2, 73), "  " + std::string(70, 'A') + " ");
    EXPECT_EQ(boss.terminal().row(12).substr(2, 8), "  sixth ");
    EXPECT_EQ(boss.terminal().row(13).substr(4, 8), "seventh ");
    EXPECT_EQ(boss.terminal().row(14).substr(2, 9), "  eighth ");
    boss.at("fourth line", "new six\r\r");
    boss.at(kDone, "\r");
    boss.finish();

    std::vector<std::string> expected = installed_lines();
    expected[2] = "  third";  // untouched: stored with its leading blanks
    expected[3] = "fourth line";
    expected[4] = std::string(70, 'A');
    expected[5] = "new six";
    expected[7] = "eighth";
    EXPECT_EQ(text_lines(office), expected);
}

class TextLineEditorLevel : public testing::TestWithParam<std::string> {};

// Levels 7 and 8 reach the super-user menu but not this editor.
TEST_P(TextLineEditorLevel, BelowNineIsRefused) {
    Office office;
    install_text_lines(office, installed_lines(), 80);
    office.add_user({.key = "BOSS", .name = "The Boss", .level = GetParam(), .online = "Y"});
    Copy boss(office, "BOSS", "The Boss");
    boss.run(app::EDEFDBFX);
    boss.at(" Sorry, your security level is to low. ", "\r");
    boss.finish();
    std::vector<std::string> expected = installed_lines();
    expected[2] = "  third";
    EXPECT_EQ(text_lines(office), expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, TextLineEditorLevel, testing::Values("7", "8"));

// Another station holds line 6: it is reported and left alone; the other lines are written.
TEST_F(TextLineEditor, RefusedLockIsReported) {
    office.add_user({.key = "BOSS", .name = "The Boss", .online = "Y"});
    Copy boss(office, "BOSS", "The Boss");
    LockHolder other(office, store::kTexts, 6);
    boss.run(app::EDEFDBFX);
    boss.at("fourth line", "new six\rnew seven\r");
    boss.at(" Text line 6 is in use at another station: not changed.", "\r");
    boss.at(kDone, "\r");
    boss.finish();

    const std::vector<std::string> lines = text_lines(office);
    EXPECT_EQ(lines[3], "fourth line");
    EXPECT_EQ(lines[5], "sixth");
    EXPECT_EQ(lines[6], "new seven");
}

}  // namespace
}  // namespace editors_test
