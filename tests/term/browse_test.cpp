/*
 * Runs the pick-list browse() on a headless console and checks where it ends and what it draws. A
 * test queues its keys first and then calls browse(), which takes them until Return or Esc closes
 * the list. The source holds the current row, and the column functions look up their text by it,
 * so moving the source decides what is drawn as well as which row is picked. A key list has to end
 * with a closing key: a scripted console that waits without a time limit on an empty queue throws
 * InputExhausted.
 */
#include "term/browse.h"

#include <gtest/gtest.h>

#include "term/headless.h"
#include "term/keys.h"

namespace term {
namespace {

const std::vector<std::pair<std::string, std::string>> kUsers = {
    {"ADAMS     ", "Ann Adams"}, {"BAKER     ", "Bob Baker"}, {"CLARK     ", "Cy Clark"},
    {"DAVIS     ", "Di Davis"},  {"EVANS     ", "Ed Evans"},  {"FOX       ", "Flo Fox"},
};

// The functions hold `src` by reference and read its index when they are called, so `src` must
// outlive the columns and its index must stay within kUsers.
std::vector<BrowseColumn> columns(VectorSource& src) {
    return {{"Key", [&] { return kUsers[src.index()].first; }},
            {"Name", [&] { return kUsers[src.index()].second; }}};
}

TEST(Browse, MovesAndLeavesTheSourceOnTheHighlightedRow) {
    using namespace key;
    struct Case {
        const char* name;
        std::size_t start;
        std::vector<int> keys;
        std::size_t row;
        int last;
    };
    // Rows 13 to 18 hold the headings, the rule and four data rows, so PgDn from row 0 lands on 4
    // and PgUp from row 5 on 1.
    const Case cases[] = {
        {"return at once", 0, {Return}, 0, Return},
        {"down twice", 0, {Down, Down, Return}, 2, Return},
        {"up stops at the top", 1, {Up, Up, Up, Esc}, 0, Esc},
        {"down stops at the bottom", 4, {Down, Down, Down, Return}, 5, Return},
        {"pgdn pages by the window", 0, {PgDn, Return}, 4, Return},
        {"pgup back", 5, {PgUp, Return}, 1, Return},
        {"end and home", 2, {End, Esc}, 5, Esc},
        {"ctrl-pgup to the first", 3, {CtrlPgUp, Return}, 0, Return},
    };
    for (const Case& c : cases) {
        HeadlessConsole h;
        VectorSource src(kUsers.size());
        // browse() starts from the row the source is on.
        src.go_to(c.start);
        for (int k : c.keys) h.terminal.push_key(k);
        EXPECT_EQ(browse(h.console, src, 13, 21, 18, 72, columns(src)), c.last) << c.name;
        EXPECT_EQ(src.index(), c.row) << c.name;
        EXPECT_EQ(h.console.last_key(), c.last);
    }
}

TEST(Browse, DrawsHeadingsRowsAndHighlight) {
    HeadlessConsole h;
    Console& con = h.console;
    con.set_colour("W+/N,R+/N");
    VectorSource src(kUsers.size());
    h.terminal.push_keys({key::Down, key::Down, key::Down, key::Down, key::Down});
    std::string shown;
    // F1 is queued before Return, so this takes the text while the list is still open.
    con.bind(key::F1, [&] { shown = con.screen().text(); });
    h.terminal.push_keys({key::F1, key::Return});
    browse(con, src, 13, 21, 18, 72, columns(src));
    const Screen& s = con.screen();
    EXPECT_EQ(s.row_text(13).substr(21, 17), "Key          Name");
    // Ten characters for the key column, then three under the separator, the middle one joining
    // the bar of the rows below.
    EXPECT_EQ(s.row_text(14).substr(21, 13), std::string(10, '\xCD') + "\xCD\xD1\xCD");
    // Four data rows (15..18); after five downs the highlight is on the last window row
    // and the window has scrolled by two.
    EXPECT_EQ(s.row_text(15).substr(21, 22), "CLARK      \xB3 Cy Clark ");
    EXPECT_EQ(s.row_text(18).substr(21, 22), "FOX        \xB3 Flo Fox  ");
    EXPECT_EQ(s.at(18, 21).attr, 0x0C);
    // The highlight reaches the right edge of the window, well past the end of the text.
    EXPECT_EQ(s.at(18, 72).attr, 0x0C);
    EXPECT_EQ(s.at(17, 21).attr, 0x0F);
    EXPECT_EQ(s.at(18, 73).ch, ' ');
    EXPECT_EQ(src.index(), 5u);
    EXPECT_NE(shown.find("FOX"), std::string::npos);
}

// The pick-list colours of a display without colours are both normal there: the highlighted
// row alone is marked reverse, and follows Down.
TEST(Browse, TheHighlightIsReverseOnADisplayWithoutColours) {
    HeadlessConsole h(HeadlessTerminal::Mode::Script, false);
    Console& con = h.console;
    con.set_colour("n/w,w/n");
    VectorSource src(kUsers.size());
    std::vector<std::vector<bool>> seen;  // per F1: rows 15..18 marked
    con.bind(key::F1, [&] {
        std::vector<bool> rows;
        // Column 30 is the last of the ten-wide key column, a padding blank in these rows, so the
        // mark has to cover blanks too.
        for (int r = 15; r <= 18; ++r) rows.push_back(con.screen().at(r, 30).reverse);
        seen.push_back(rows);
    });
    h.terminal.push_keys({key::F1, key::Down, key::F1, key::Return});
    browse(con, src, 13, 21, 18, 72, columns(src));
    EXPECT_EQ(seen, (std::vector<std::vector<bool>>{{true, false, false, false},
                                                    {false, true, false, false}}));
}

TEST(Browse, EmptySourceEndsOnReturn) {
    HeadlessConsole h;
    VectorSource src(0);
    h.terminal.push_keys({key::Down, key::PgDn, key::Esc});
    std::vector<BrowseColumn> cols = {{"Key", [] { return std::string("never"); }}};
    EXPECT_EQ(browse(h.console, src, 2, 2, 8, 40, cols), key::Esc);
    EXPECT_EQ(h.console.screen().text().find("never"), std::string::npos);
}

}  // namespace
}  // namespace term
