/*
 * Runs the calendar picker PCAL with queued keys and checks the date it returns, the last key it
 * reports, the key bindings it leaves behind and the characters and colours on screen. A paging
 * key ends the picker after changing TDATE, so the caller has to call it again with the new date
 * to show the next month. The helpers work out for themselves where each day belongs,
 * independently of the picker's own layout code.
 */
#include "screen/calendar.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "screen/esc.h"

namespace screen {
namespace {

using testing::Fixture;
using xbase::Date;
namespace key = term::key;

constexpr int kTop = 5, kLeft = 15;

// Where the calendar puts day k of d's month.
std::pair<int, int> day_position(const Date& d, int day) {
    // Days fill the grid from Sunday, three columns apiece, below the border, heading and rule.
    // June 1992 starts on a Monday, so the 10th has slot 1 + 9 = 10 and sits at row 5 + 3 + 1 = 9,
    // column 15 + 1 + 9 = 25.
    int slot = Date(d.year(), d.month(), 1).weekday() + day - 1;
    return {kTop + 3 + slot / 7, kLeft + 1 + 3 * (slot % 7)};
}

// The day shown in the enhanced colour, or 0.
int highlighted_day(Fixture& f, const Date& month) {
    const std::uint8_t enhanced = f.enhanced(f.colours.IS_MAIL_1_);
    int found = 0;
    for (int day = 1; day <= Date::days_in_month(month.year(), month.month()); ++day) {
        auto [r, c] = day_position(month, day);
        // The second column of the cell is tested because a day is right-aligned in two columns,
        // so that column holds a digit for one-digit days too.
        if (f.screen().at(r, c + 1).attr == enhanced) {
            EXPECT_EQ(found, 0) << "two days highlighted";
            found = day;
        }
    }
    return found;
}

TEST(Calendar, PagingKeysMoveTdateAndTheNextPickerHighlightsItsDay) {
    struct Case {
        Date from;
        int page_key;
        Date tdate;
        int last_key;
    };
    const Case cases[] = {
        {Date(2027, 1, 15), key::PgUp, Date(2027, 2, 12), key::PgUp},
        {Date(2027, 1, 15), key::PgDn, Date(2026, 12, 18), key::PgDn},
        {Date(2027, 3, 2), key::PgUp, Date(2027, 4, 6), key::PgUp},
        {Date(2027, 3, 1), key::CtrlPgUp, Date(2028, 2, 22), key::PgUp},
        {Date(2028, 3, 1), key::CtrlPgDn, Date(2027, 3, 9), key::PgDn},
    };
    for (const Case& c : cases) {
        Fixture f;
        bind_esc_to_dummy(f.con());
        f.con().set_colour(f.colours.IS_MAIL_1_);
        f.ui.TDATE = c.from;
        // The paging key ends the first call below and Return stays queued for the second.
        f.keys({c.page_key, key::Return});

        PCAL(f.ctx, f.ui.TDATE, kTop, kLeft);
        EXPECT_EQ(f.ui.TDATE, c.tdate) << c.from.dtos() << " -> " << f.ui.TDATE.dtos();
        // The year keys are reported as the month key of the same direction, so a caller need only
        // test for PgUp and PgDn to know that it must show the picker again.
        EXPECT_EQ(f.con().last_key(), c.last_key);
        // The paging bindings last only for the call, while the Esc binding made beforehand must
        // still be there afterwards.
        for (int k : {key::PgUp, key::PgDn, key::CtrlPgUp, key::CtrlPgDn}) {
            EXPECT_FALSE(f.con().is_bound(k));
        }
        EXPECT_TRUE(f.con().is_bound(key::Esc));

        Date picked = PCAL(f.ctx, f.ui.TDATE, kTop, kLeft);
        EXPECT_EQ(f.con().last_key(), key::Return);
        EXPECT_EQ(picked, c.tdate);
        EXPECT_EQ(highlighted_day(f, c.tdate), c.tdate.day());
    }
}

TEST(Calendar, EscReturnsTheBlankDate) {
    Fixture f;
    bind_esc_to_dummy(f.con());
    // The cursor is moved first, so a blank result shows that Esc discards the choice instead of
    // returning the highlighted day.
    f.keys({key::Right, key::Esc});
    EXPECT_TRUE(PCAL(f.ctx, Date(2027, 5, 10), kTop, kLeft).blank());
    EXPECT_EQ(f.con().last_key(), key::Esc);
    EXPECT_TRUE(f.con().is_bound(key::Esc));
}

TEST(Calendar, MovingAndChoosingStayInTheMonthShown) {
    struct Case {
        std::vector<int> keys;
        Date result;
        int last_key;
    };
    // Movement wraps inside the month: Left from the 1st gives the 30th, and Down from the 30th
    // gives the 1st. Typing 2 finds 20 and not 2, because one-digit prompts begin with a blank.
    const Case cases[] = {
        {{key::Right, key::Right, key::Return}, Date(1992, 6, 12), key::Return},
        {{key::Home, key::Left, key::Return}, Date(1992, 6, 30), key::Return},
        {{key::End, key::Down, key::Return}, Date(1992, 6, 1), key::Return},
        {{'2'}, Date(1992, 6, 20), '2'},  // ends on the first day whose prompt starts so
    };
    for (const Case& c : cases) {
        Fixture f;
        for (int k : c.keys) f.hc.terminal.push_key(k);
        EXPECT_EQ(PCAL(f.ctx, Date(1992, 6, 10), kTop, kLeft), c.result);
        EXPECT_EQ(f.con().last_key(), c.last_key);
    }
}

TEST(Calendar, BoxTitleHeadingAndSixWeekRows) {
    struct Case {
        Date month;
        std::string title;
        int title_offset;
    };
    const Case cases[] = {
        {Date(1992, 9, 1), "[September 1992]", 3},
        {Date(1992, 6, 1), "[June 1992]", 6},
        {Date(1992, 8, 1), "[August 1992]", 5},  // starts on a Saturday, 31 days
    };
    for (const Case& c : cases) {
        Fixture f;
        f.keys({key::Return});
        PCAL(f.ctx, c.month, kTop, kLeft);
        const term::Screen& s = f.screen();
        EXPECT_EQ(s.row_text(kTop).substr(kLeft + c.title_offset, c.title.size()), c.title);
        EXPECT_EQ(s.at(kTop, kLeft).ch, 0xDA);
        // The frame is 10 rows by 22 columns for every month: borders, heading, rule and six week
        // rows, even when a month needs fewer.
        EXPECT_EQ(s.at(kTop + 9, kLeft + 21).ch, 0xD9);
        EXPECT_EQ(s.row_text(kTop + 1).substr(kLeft + 1, 20), "S  M  T  W  T  F  S ");
        EXPECT_EQ(s.row_text(kTop + 2).substr(kLeft, 22),
                  "\xC3" + std::string(20, '\xC4') + "\xB4");
    }
    Fixture f;
    f.keys({key::Return});
    PCAL(f.ctx, Date(1992, 8, 1), kTop, kLeft);
    // August 1992 needs all six rows: the 1st stands alone in the Saturday column, and the 30th
    // and 31st spill into the last row.
    EXPECT_EQ(f.screen().row_text(kTop + 3).substr(kLeft + 1, 20), "                   1");
    EXPECT_EQ(f.screen().row_text(kTop + 8).substr(kLeft + 1, 20), "30 31               ");
}

TEST(Calendar, LegendHighlightsTheKeyNames) {
    Fixture f;
    CAL_TXT(f.ctx);
    const term::Screen& s = f.screen();
    EXPECT_EQ(s.row_text(7).substr(40, 26), "\x18 \x19 \x1A \x1B (move Date/Cursor)");
    EXPECT_EQ(s.row_text(8).substr(40, 19), "PgUp for Next Month");
    EXPECT_EQ(s.row_text(11).substr(40, 27), "Ctrl PgDn for Previous Year");
    EXPECT_EQ(s.row_text(12).substr(40, 22), "<= Enter the send date");
    // The key name takes columns 40 to 48 in one colour and the explanation begins in another at
    // column 49, so both sides of the change are checked.
    EXPECT_EQ(s.at(10, 40).attr, f.attr(f.colours.RED_BLUE));
    EXPECT_EQ(s.at(10, 48).attr, f.attr(f.colours.RED_BLUE));
    EXPECT_EQ(s.at(10, 49).attr, f.attr(f.colours.AUTHOR_COL));
    EXPECT_EQ(s.at(6, 38).ch, 0xDA);
    // The legend leaves the console in this colour, so later output uses it until the caller sets
    // another.
    EXPECT_EQ(f.con().colour(), f.colours.RED_BLUE);
}

}  // namespace
}  // namespace screen
