/*
 * Checks the browse source that presents a work area as a list of rows, limited by a key prefix,
 * the area's filter and the hiding of deleted records. The source keeps no copy of the rows:
 * moving it moves the area, so the tests call go_top, go_bottom or skip on the source and then
 * read the key from the area. The last test puts the source under a real browse window and feeds
 * it keys.
 */
#include "screen/area_browse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ascii.h"
#include "support/temp_dir.h"
#include "term/headless.h"
#include "term/keys.h"
#include "xbase/workspace.h"

namespace screen {
namespace {

using testing_support::TempDir;

// A small keyed table: records in an order unlike the key order, one marked for deletion.
struct Table {
    // Records go in as C, ABD, AB, ABE, B, ABC, while the index gives AB, ABC, ABD, ABE, B, C, so
    // a walk in record order cannot pass by accident. ABE is deleted, and a NAME beginning with x
    // marks the rows that the filter lets through.
    Table() : ws(dir.path()) {
        xbase::DbfFile::create(dir / "T.DBF", {{"KEY", xbase::FieldType::Character, 6},
                                               {"NAME", xbase::FieldType::Character, 8}});
        xbase::WorkArea& a = ws.open("T", "T");
        const char* rows[][2] = {{"C", "x-c"},     {"ABD", "x-abd"}, {"AB", "ab"},
                                 {"ABE", "x-abe"}, {"B", "b"},       {"ABC", "x-abc"}};
        for (auto& r : rows) {
            a.append_blank();
            a.replace("KEY", r[0]);
            a.replace("NAME", r[1]);
            if (std::string(r[0]) == "ABE") a.delete_record();
            a.unlock();
        }
        a.build_index(dir / "T.NTX", "KEY");
    }
    xbase::WorkArea& area() { return ws.select("T"); }
    std::string key() {
        // The end of the area gets a visible name, so a source that runs off its last row produces
        // a wrong key in the comparison and not just a blank.
        return area().eof() ? "<eof>" : std::string(base::trim_right(area().text("KEY")));
    }

    TempDir dir;
    xbase::Workspace ws;
};

// The emptiness check has to come first, because the loop records a row before it tries to move.
// It ends when skip reports that it moved 0 rows, which relies on skip staying on the last row.
std::vector<std::string> walk(Table& t, AreaBrowseSource& src, bool forward) {
    std::vector<std::string> keys;
    if (src.empty()) return keys;
    forward ? src.go_top() : src.go_bottom();
    do keys.push_back(t.key());
    while (src.skip(forward ? 1 : -1) != 0);
    return keys;
}

TEST(AreaBrowse, OffersTheAreasRowsInIndexOrderWithinTheRange) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        bool hide_deleted, filter;
        std::string prefix;
        V rows;
    };
    // The settings combine: with deleted records hidden and the filter on, AB, ABE and B drop out
    // and ABC, ABD and C remain. The empty ranges fail for different reasons: BB falls between two
    // keys, Z lies after the last one, and ABE exists but is hidden.
    const Case cases[] = {
        {"every record", false, false, "", {"AB", "ABC", "ABD", "ABE", "B", "C"}},
        {"deleted hidden", true, false, "", {"AB", "ABC", "ABD", "B", "C"}},
        {"filtered", true, true, "", {"ABC", "ABD", "C"}},
        {"range AB", true, false, "AB", {"AB", "ABC", "ABD"}},
        {"range AB with deleted", false, false, "AB", {"AB", "ABC", "ABD", "ABE"}},
        {"range AB filtered", true, true, "AB", {"ABC", "ABD"}},
        {"range of one key", true, false, "ABC", {"ABC"}},
        {"range at the end", true, false, "C", {"C"}},
        {"range with no rows", true, false, "BB", {}},
        {"range past the end", true, false, "Z", {}},
        {"range of hidden rows only", true, false, "ABE", {}},
    };
    for (const Case& c : cases) {
        Table t;
        t.ws.set_hide_deleted(c.hide_deleted);
        if (c.filter)
            t.area().set_filter([](const xbase::WorkArea& a) { return a.str("NAME")[0] == 'x'; });
        AreaBrowseSource src(t.area(), c.prefix);
        EXPECT_EQ(walk(t, src, true), c.rows) << c.name;
        V back(c.rows.rbegin(), c.rows.rend());
        EXPECT_EQ(walk(t, src, false), back) << c.name;
        // Asked after both walks, so the answer must not depend on where the area was left.
        EXPECT_EQ(src.empty(), c.rows.empty()) << c.name;
    }
}

TEST(AreaBrowse, SkipCountsTheRowsItMovedAndStaysOnARow) {
    Table t;
    t.ws.set_hide_deleted(true);
    AreaBrowseSource src(t.area());
    src.go_top();
    // From AB the three rows are ABC, ABD and B; the deleted ABE is passed over and not counted.
    EXPECT_EQ(src.skip(3), 3);
    EXPECT_EQ(t.key(), "B");
    EXPECT_EQ(src.skip(5), 1);  // only C is left
    EXPECT_EQ(t.key(), "C");
    EXPECT_EQ(src.skip(1), 0);
    EXPECT_EQ(t.key(), "C");
    // Ten rows back are requested but only B, ABD, ABC and AB lie before C, so the result is the
    // signed number actually moved.
    EXPECT_EQ(src.skip(-10), -4);
    EXPECT_EQ(t.key(), "AB");

    // This second source works on the same area as the first, so from here on it is the one that
    // moves the shared position.
    AreaBrowseSource range(t.area(), "AB");
    range.go_bottom();
    EXPECT_EQ(t.key(), "ABD");
    EXPECT_EQ(range.skip(2), 0);
    EXPECT_EQ(range.skip(-5), -2);
    EXPECT_EQ(t.key(), "AB");
}

TEST(AreaBrowse, EmptyPutsTheAreaOnARowAndPositionsAreRecordNumbers) {
    Table t;
    t.ws.set_hide_deleted(true);
    AreaBrowseSource src(t.area());
    // Puts the area past its last record, to show that empty() not only answers but also brings
    // the area back to the first row.
    t.area().go_bottom();
    t.area().skip(1);
    ASSERT_TRUE(t.area().eof());
    EXPECT_FALSE(src.empty());
    EXPECT_EQ(t.key(), "AB");
    src.skip(2);
    const std::uint64_t abd = src.position();
    EXPECT_EQ(abd, 2u);  // ABD is the table's second record
    src.go_top();
    src.go_to(abd);
    EXPECT_EQ(t.key(), "ABD");
}

TEST(AreaBrowse, BrowseWindowEndsWithTheAreaOnTheHighlightedRow) {
    Table t;
    t.ws.set_hide_deleted(true);
    AreaBrowseSource src(t.area(), "AB");
    term::HeadlessConsole h;
    h.terminal.push_keys({term::key::Down, term::key::Down, term::key::Down, term::key::Return});
    xbase::WorkArea& a = t.area();
    // Starting from AB, the first two Downs reach ABC and ABD, and the third has nowhere to go.
    src.go_top();
    int k = term::browse(
        h.console, src, 13, 21, 20, 72,
        {{"Key", [&] { return a.str("KEY"); }}, {"Name", [&] { return a.str("NAME"); }}});
    EXPECT_EQ(k, term::key::Return);
    EXPECT_EQ(t.key(), "ABD");  // the third Down found no row beyond the range
    std::string shown = h.console.screen().text();
    EXPECT_NE(shown.find("x-abc"), std::string::npos);
    // "x-c" is the name in row C and is not part of "x-abc", so its absence means the row outside
    // the range was never drawn.
    EXPECT_EQ(shown.find("x-c"), std::string::npos);
}

}  // namespace
}  // namespace screen
