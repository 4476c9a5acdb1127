/*
 * Calls IS_MAIL by list number over small tables on a headless terminal and checks the Pick it
 * returns. Keys are queued before the call, because the list runs on the test's own thread and
 * nothing could type while it waits. In the lists with a lookup, a typed key that exists is
 * returned at once; otherwise a window opens on the next key, or on the first row when no later
 * key exists, and the queued keys drive it. Further tests check what a list leaves behind: screen,
 * colour, selected table, filter, and an exception thrown from inside the window.
 */
#include "app/pick_lists.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/pick_members.h"
#include "app/text_util.h"
#include "support/copy.h"
#include "support/office.h"
#include "term/keys.h"
#include "xbase/workspace.h"

namespace app {
namespace {

using namespace term::key;
using testing_support::Copy;
using testing_support::Office;

const testing_support::CopyOptions kScripted{.mode = term::HeadlessTerminal::Mode::Script};

// Users in key order AB, ABC, BOB, (DEL, deleted), ZED; AB, BOB and DEL are online.
void add_users(Office& o) {
    // Added out of key order on purpose: AB is the fourth record, so a list that walked the table
    // in record order would start on BOB and fail the cases that expect AB first.
    o.add_user({.key = "BOB", .name = "Bob Baker", .online = "Y"});
    o.add_user({.key = "ABC", .name = "Abe Cole", .online = "N"});
    o.add_user({.key = "ZED", .name = "Zed Zane", .online = "N"});
    o.add_user({.key = "AB", .name = "Ann Bell", .online = "Y"});
    o.add_user({.key = "DEL", .name = "Del Gone", .online = "Y", .deleted = true});
}

void add_mail(Office& o, const store::TableDef& t) {
    // MSGNUM is right-aligned in six characters, so that comparing it as text sorts the numbers
    // correctly inside the combined addressee and number key.
    auto msg = [&](const char* to, const char* num, const char* subject, bool deleted = false) {
        o.add(t,
              {{"ACTNUM", to},
               {"MSGNUM", num},
               {"SUBJECT", subject},
               {"SENDNAMEX", "Sam Sender"},
               {"BNAME", std::string(to) + " name"},
               {"EDATE", "20260114"},
               {"ETIME", "08:15:00"}},
              deleted);
    };
    // In key order these become AB 1, AB 3, ABC 2, BOB 4 (deleted), BOB 5. The deleted row sits
    // just before BOB 5, so a lookup of BOB that failed to skip it would return 4.
    msg("BOB", "     5", "bob five");
    msg("AB", "     3", "ab three");
    msg("ABC", "     2", "abc two");
    msg("AB", "     1", "ab one");
    msg("BOB", "     4", "bob four (deleted)", true);
}

// The office of these tests, and a copy signed on as AB with a work table TMP holding every
// mail record (the deleted one included) in key order.
struct Scene {
    // Hands the office back so that it can be filled inside the initializer of copy: the tables
    // and the sorted work file exist before the copy is constructed.
    static Office& filled(Office& o) {
        add_users(o);
        add_mail(o, store::kMail);
        add_mail(o, store::kArchive);
        // The work file's name is the user's key filled up to eight characters with exclamation
        // marks, here AB and six of them.
        o.area(store::kMail).copy_sorted(o.path() / "AB!!!!!!.DBF", "ACTNUM", {});
        return o;
    }
    Scene() : copy(filled(office), "AB", "Ann Bell", kScripted) {
        xbase::WorkArea& tmp = copy.app().ws.open("AB!!!!!!", "TMP");
        // The key expression names its fields through TMP, the alias the table was opened under
        // just above.
        tmp.build_index(office.path() / "AB!!!!!!.NTX", "(TMP->actnum+TMP->MSGNUM)");
    }
    // Must stay declared before copy: members are built in this order, and copy's initializer uses
    // office. Destruction runs the other way, so the copy goes while its office still exists.
    Office office;
    Copy copy;
};

TEST(PickLists, UserPickersLookUpTheTypedKeyExactly) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<int> keys;  // none: the list must return without a window
        std::string lactnum;
        Pick::Outcome outcome = Pick::Outcome::Chosen;
    };
    // With the visible keys AB, ABC, BOB, ZED: ABB sorts after AB, so the window opens on ABC, and
    // one Down reaches BOB. AAA sorts before them all, so it opens on AB and two Downs reach BOB.
    // DEL is hidden, so its lookup moves on to ZED.
    const Case cases[] = {
        {"existing key: no window", "AB", {}, "AB"},
        {"AB is never ABC", "ABC", {}, "ABC"},
        {"between two keys: window on the next", "ABB", {Return}, "ABC"},
        {"just past ABC: window on BOB", "ABCA", {Return}, "BOB"},
        {"window moves down", "AAA", {Down, Down, Return}, "BOB"},
        {"beyond the last key: first row", "ZZZ", {Return}, "AB"},
        {"nothing typed: first row", "", {Return}, "AB"},
        {"a deleted key is not found", "DEL", {Return}, "ZED"},
        {"Esc still takes the highlighted row", "ABB", {Down, Esc}, "BOB", Pick::Outcome::Escaped},
    };
    for (int number : {1, 9, 10, 12}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in IS_MAIL_" + std::to_string(number));
            Office o;
            add_users(o);
            Copy copy(o, "AB", "Ann Bell", kScripted);
            for (int k : c.keys) copy.terminal().push_key(k);
            // Padded to the ten characters of the key field, AB and ABC differ at the third
            // character, so neither can pass for the other.
            const Pick picked = IS_MAIL(copy.app(), number, pad(c.typed, 10));
            EXPECT_EQ(picked.outcome, c.outcome);
            EXPECT_EQ(picked.LACTNUM, pad(c.lactnum, 10));
            EXPECT_EQ(picked.COUNTER, 0);  // these members do not count
        }
    }
}

TEST(PickLists, OnlineListsCountAndOfferOnlyUsersOnline) {
    struct Case {
        const char* name;
        int number;
        std::string typed;
        std::vector<int> keys;
        std::string lactnum;
    };
    // Only AB and BOB qualify. ABC exists but is offline, so the window opens on BOB; ZZZ opens on
    // AB, and the second Down has no row left to move to, so Return takes BOB.
    const Case cases[] = {
        {"online key found at once", 11, "BOB", {}, "BOB"},
        {"offline key: window on the next online", 11, "ABC", {Return}, "BOB"},
        {"beyond the last: first online", 11, "ZZZ", {Down, Down, Return}, "BOB"},
        {"display only: nothing taken", 8, "ZZZ", {Down, Return}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Office o;
        add_users(o);
        Copy copy(o, "AB", "Ann Bell", kScripted);
        for (int k : c.keys) copy.terminal().push_key(k);
        const Pick picked = IS_MAIL(copy.app(), c.number, pad(c.typed, 10));
        EXPECT_TRUE(picked.chosen());
        EXPECT_EQ(picked.COUNTER, 2);  // AB and BOB; DEL is deleted
        // The display-only list hands back a truly empty string, not ten blanks, although its
        // outcome still counts as chosen.
        EXPECT_EQ(picked.LACTNUM, c.lactnum.empty() ? "" : pad(c.lactnum, 10));
    }
}

TEST(PickLists, NobodyOnlineMeansNoWindowAndNoFilterLeftBehind) {
    for (int number : {8, 11}) {
        Office o;
        o.add_user({.key = "AB", .name = "Ann Bell", .online = "N"});
        o.add_user({.key = "BOB", .name = "Bob Baker", .online = "N"});
        Copy copy(o, "AB", "Ann Bell", kScripted);
        // A table other than the users' is selected first, so that the alias check below can tell
        // whether the list put the selection back.
        copy.app().ws.select("EMAIL");
        const Pick picked = IS_MAIL(copy.app(), number, pad("BOB", 10));  // no keys: no window
        EXPECT_TRUE(picked.empty());
        EXPECT_EQ(picked.COUNTER, 0);
        EXPECT_EQ(copy.app().ws.current().alias(), "EMAIL");
        xbase::WorkArea& users = copy.app().ws.select("EMAILUSR");
        // Both users are offline, so an online filter still set on the table would make this count
        // 0.
        EXPECT_EQ(users.count({}), 2u);
    }
}

TEST(PickLists, MessageListsHandBackAddresseeAndNumber) {
    struct Case {
        const char* name;
        int number;
        std::string typed;
        std::vector<int> keys;
        std::string lactnum, xactnum;
        int counter;
        Pick::Outcome outcome = Pick::Outcome::Chosen;
        bool deleted_shown = false;
    };
    // The visible rows run AB 1, AB 3, ABC 2, BOB 5, so two Downs from the top reach ABC 2. With
    // deleted rows shown, BOB 4 comes fourth and three Downs reach it.
    const Case cases[] = {
        // EMAIL and EARCHIVE count every record, the deleted one included.
        {"first message of the typed key", 4, "AB", {}, "AB", "     1", 5},
        {"AB is never ABC", 4, "ABC", {}, "ABC", "     2", 5},
        {"deleted message hidden from the lookup", 4, "BOB", {}, "BOB", "     5", 5},
        {"nothing typed: first message", 4, "", {Down, Return}, "AB", "     3", 5},
        {"unknown key: the next one", 4, "ABA", {Return}, "ABC", "     2", 5},
        {"archive: first message of the key", 13, "AB", {}, "AB", "     1", 5},
        {"archive window", 13, "", {End, Esc}, "BOB", "     5", 5, Pick::Outcome::Escaped},
        // The work-table lists count the rows without the deletion mark.
        {"new mail", 2, "", {Down, Down, Return}, "ABC", "     2", 4},
        {"re-read", 5, "", {Return}, "AB", "     1", 4},
        {"edit", 6, "", {Esc}, "AB", "     1", 4, Pick::Outcome::Escaped},
        {"forward", 15, "", {End, Return}, "BOB", "     5", 4},
        // Delete or recall counts every record.
        {"delete or recall shows deleted rows",
         7,
         "",
         {Down, Down, Down, Return},
         "BOB",
         "     4",
         5,
         Pick::Outcome::Chosen,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Copy& copy = scene.copy;
        // Must be set before the call: with deleted rows hidden, the three Downs of the delete or
        // recall case would end on BOB 5 instead of BOB 4.
        copy.app().ws.set_hide_deleted(!c.deleted_shown);
        for (int k : c.keys) copy.terminal().push_key(k);
        const Pick picked = IS_MAIL(copy.app(), c.number, pad(c.typed, 10));
        EXPECT_EQ(picked.outcome, c.outcome);
        EXPECT_EQ(picked.LACTNUM, pad(c.lactnum, 10));
        EXPECT_EQ(picked.XACTNUM, c.xactnum);
        // The key is ten characters of addressee and six of number, laid out like the index
        // expression of the work table.
        EXPECT_EQ(picked.key(), pad(c.lactnum, 10) + c.xactnum);
        EXPECT_EQ(picked.COUNTER, c.counter);
    }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(PickLists, WindowsStandInTheirPlaceAndThePlaceIsPutBack) {
    for (const pick::Member& m : pick::members()) {
        SCOPED_TRACE("IS_MAIL_" + std::to_string(m.number));
        Scene scene;
        Copy& copy = scene.copy;
        term::Console& con = copy.console();
        con.set_colour("W/N");
        con.clear();
        con.say(15, 30, "under the window");
        const term::Screen before = con.screen();
        copy.app().ws.select("EMAIL");
        // One Return is enough for each list: nothing is typed, so the window opens on its first
        // row and Return takes it.
        copy.terminal().push_key(Return);

        ASSERT_TRUE(IS_MAIL(copy.app(), m.number, pad("", 10)).chosen());

        // By now the list has returned and the console is expected to be restored, so the window
        // is examined on the terminal's last shown screen, which still has it.
        const term::Screen shown = copy.terminal().shown();
        const pick::Geometry& g = pick::geometry(m.window);
        const std::uint8_t attr =
            term::apply_colour_string(copy.app().colours.IS_MAIL_1_, {}).standard;
        EXPECT_EQ(shown.at(g.frame.top, g.frame.left).ch, 0xC9);  // double frame corners
        EXPECT_EQ(shown.at(g.frame.bottom, g.frame.right).ch, 0xBC);
        EXPECT_EQ(shown.at(g.frame.top, g.frame.left).attr, attr);
        // 0xC8 is the bottom left double corner; finding it here would mean the frame is one row
        // taller than its geometry says.
        EXPECT_NE(shown.at(g.frame.bottom + 1, g.frame.left).ch, 0xC8);  // nothing below it
        const std::string headings = shown.row_text(g.browse.top);
        EXPECT_EQ(headings.substr(g.browse.left, m.columns[0].heading.size()),
                  m.columns[0].heading);
        EXPECT_NE(headings.find(std::string(m.columns[1].heading)), std::string::npos);

        EXPECT_TRUE(con.screen() == before);
        EXPECT_EQ(con.colour(), "W/N");
        EXPECT_EQ(copy.app().ws.current().alias(), "EMAIL");
        EXPECT_EQ(copy.app().ws.select(m.alias).order(), 1);
    }
}

TEST(PickLists, WorkTableWithEveryRowMarkedOffersNothing) {
    for (int number : {2, 5, 6, 15}) {
        SCOPED_TRACE("IS_MAIL_" + std::to_string(number));
        Office o;
        // The sole record carries the deletion mark, so the work table copied from it has a row
        // but nothing to offer. No key is queued, as no window should open.
        o.add(store::kMail, {{"ACTNUM", "AB"}, {"MSGNUM", "     1"}}, /*deleted=*/true);
        o.area(store::kMail).copy_sorted(o.path() / "AB!!!!!!.DBF", "ACTNUM", {});
        Copy copy(o, "AB", "Ann Bell", kScripted);
        copy.app()
            .ws.open("AB!!!!!!", "TMP")
            .build_index(o.path() / "AB!!!!!!.NTX", "(TMP->actnum+TMP->MSGNUM)");
        const Pick picked = IS_MAIL(copy.app(), number, pad("", 10));
        EXPECT_TRUE(picked.empty());
        EXPECT_EQ(picked.COUNTER, 0);
    }
    // The numbering has a gap: no list has number 14, and looking it up gives a null pointer, so
    // callers must check the result.
    EXPECT_EQ(pick::member(14), nullptr);
}

// A bound key (the quit key, say) may end the program from inside the window, closing every
// table on its way out.
TEST(PickLists, AProgramEndFromInsideTheWindowPassesThrough) {
    // One message list and one online list. The padded "A" sorts just before AB, so it matches
    // nothing and a window opens to receive the key.
    for (int number : {4, 11}) {
        Scene scene;
        Copy& copy = scene.copy;
        copy.console().bind(term::key::F(10), [&] {
            // With the tables closed before the throw, whatever the list does while unwinding must
            // cope with tables that are gone and must not replace this exception with another.
            copy.app().ws.close_all();
            throw std::runtime_error("program ended");
        });
        copy.terminal().push_key(term::key::F(10));
        EXPECT_THROW(IS_MAIL(copy.app(), number, pad("A", 10)), std::runtime_error);
    }
}

TEST(PickLists, ColumnsShowTheFieldsDatesAsMonthDayYear) {
    Scene scene;
    Copy& copy = scene.copy;
    copy.terminal().push_key(Return);
    IS_MAIL(copy.app(), 4, pad("", 10));
    // The first row is AB's message 1, the fourth one added, so this also shows that the window
    // follows the key order. Its stored date 20260114 must appear as 01/14/26.
    const std::string row = copy.terminal().shown().row_text(15);  // first row of the window
    for (const char* part : {"AB", "ab one", "     1", "01/14/26"})
        EXPECT_NE(row.find(part), std::string::npos) << part << " in [" << row << "]";
}

}  // namespace
}  // namespace app
