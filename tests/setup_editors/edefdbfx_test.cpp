#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/functions.h"
#include "editors.h"

namespace editors_test {
namespace {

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
    add_boss(office);
    Station boss(office, "BOSS", "The Boss");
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
    add_boss(office, GetParam());
    Station boss(office, "BOSS", "The Boss");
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
    add_boss(office);
    Station boss(office, "BOSS", "The Boss");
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
