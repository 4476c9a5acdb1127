/*
 * Paints the opening screen from stored text records, moves a drawing across it and ends on a
 * timed key wait. Each text reaches CENTER_MSG through the shared ui.MSG and ui.LROW, so their
 * earlier values are lost. The texts table must be open beforehand, and it stays the selected work
 * area afterwards.
 */
#include "navigation/signon_scr.h"

#include "app/text_util.h"
#include "screen/messages.h"
#include "store/layout.h"

namespace app {

namespace {

// Text line n (1-based record number) of EDEFAULT, trimmed; blank when there is no such line.
std::string text_line(App& app, std::uint32_t n) {
    xbase::WorkArea& texts = app.ws.select(store::kTexts.alias);
    if (n > texts.record_count()) return "";
    texts.go_to(n);
    return alltrim(texts.str(store::texts::ONE));
}

void centred(App& app, int row, const std::string& text) {
    app.ui.MSG = text;
    app.ui.LROW = row;
    screen::CENTER_MSG(app.ctx);
}

// The last step has left = 60 and right = 60 + 20 - 1 = 79, the last column of an 80-column row; a
// larger kSteps or kWidth would run past it.
constexpr int kTop = 14, kBottom = 18, kWidth = 20, kSteps = 60, kPauseAt = 30;

}  // namespace

void SIGNON_SCR(App& app) {
    term::Console& con = app.con;
    con.set_colour(app.colours.DATE_COLOR);
    con.clear();
    for (int row = 0; row < 3; ++row)
        centred(app, row, text_line(app, static_cast<std::uint32_t>(row + 1)));
    con.set_colour(app.colours.BOX_COLOR1);
    con.say(3, 0, std::string(80, static_cast<char>(196)));
    con.set_colour(app.colours.CLOCK_COLO);
    const int rows[] = {6, 8, 9, 10, 12, 20, 21};
    for (int i = 0; i < 7; ++i)
        centred(app, rows[i], text_line(app, static_cast<std::uint32_t>(i + 4)));
    LETTER(app);
    con.set_colour("w+/r");
    con.say(23, 0, std::string(80, ' '));
    centred(app, 23, " Enter Return to start TAV E-MAIL ");
    con.inkey(10);
}

void LETTER(App& app) {
    term::Console& con = app.con;
    // Starts at 1 because each step also blanks column left - 1, which is column 0 the first time.
    int left = 1;
    for (int step = 0; step < kSteps; ++step) {
        const int right = left + kWidth - 1;
        con.set_colour(app.colours.AUTHOR_COL);
        con.set_colour(app.colours.LETTER_COL);
        con.clear_rect(kTop, left, kBottom, right);
        con.frame_double(kTop, left + 16, kBottom - 3, right - 1);
        con.say(kTop + 1, left + 1, "~~~");
        con.say(kTop + 2, left + 1, "~~~");
        con.say(kTop + 2, left + 10, "~~~~~~");
        con.say(kTop + 3, left + 10, "~~~~~~");
        con.set_colour(app.colours.DATE_COLOR);
        // Wipes the one column the previous drawing still occupies; without this the moving block
        // would leave a trail.
        for (int row = kTop; row <= kBottom; ++row) con.say(row, left - 1, " ");
        ++left;
        if (step + 1 == kPauseAt) con.inkey(app.ui.BAILSPEED);
    }
    // The last drawing stands one column left of where the next would have gone.
    con.clear_rect(kTop, left - 1, kBottom, left - 1 + kWidth - 1);
}

}  // namespace app
