// "Edit edefault.dbf" (super-user menu, security level 9): text lines 4 to 8 of the opening
// screen, of which 6 and 7 can be changed.
//
// Each line is shown trimmed and blank-padded (or cut) to 70 characters, from column 4 of
// rows 10 to 14 in a box at rows 8-16, columns 1-78: lines 4, 5 and 8 in "w+/r", lines 6 and
// 7 as 70-character entry fields in AUTHOR_COL. Once the form is passed, all five records are
// written back in turn, each trimmed, each under its own lock (go to it, lock, replace,
// unlock): lines 4, 5 and 8 are thus rewritten with their own trimmed text, and a line
// longer than 70 characters is cut to 70.
//
// A line whose lock is refused is left as it was and reported in an error window; the others
// are still written. A line number the table does not reach is skipped.
#include <array>
#include <cstdint>
#include <string>

#include "app/functions.h"
#include "app/init_varia.h"
#include "app/sec_level.h"
#include "app/text_util.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/locking.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

constexpr int kFirstLine = 4;
constexpr size_t kWidth = 70;

// Text lines 4 to 8 as the form holds them: trimmed, blank-padded to kWidth.
struct TextLines {
    std::string LONEA, LONEB, LONEC, LONED, LONEE;
};
constexpr const char* kFixedColour = "w+/r";

std::string line_in_use(std::uint32_t recno) {
    return " Text line " + std::to_string(recno) + " is in use at another station: not changed.";
}

void leave(App& app, const term::SavedRegion& saved) {
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.restore(saved);
}

}  // namespace

void EDEFDBFX(App& app) {
    if (!SEC_LEVEL(app, 9)) return;

    screen::CLEAR_PART(app.ctx);
    const term::SavedRegion SS = app.con.save(4, 1, 21, 79);
    app.con.set_colour(app.colours.SAVE_SCR_C);
    xbase::WorkArea& texts = app.ws.select(store::kTexts.alias);
    screen::CLEAR_PART(app.ctx);
    INIT_VARIA(app);
    screen::hint_box(app.ctx);

    TextLines e;
    const std::array<std::string*, 5> lines = {&e.LONEA, &e.LONEB, &e.LONEC, &e.LONED, &e.LONEE};
    for (size_t i = 0; i < lines.size(); ++i) {
        texts.go_to(static_cast<std::uint32_t>(kFirstLine + i));
        *lines[i] = pad(alltrim(texts.str(store::texts::ONE)), kWidth);
    }

    screen::CLEAR_IT(app.ctx, 8, 1, 16, 78, 1);
    term::Form form(app.con);
    app.con.set_colour(kFixedColour);
    app.con.say(10, 2, "  " + e.LONEA);
    app.con.say(11, 2, "  " + e.LONEB);
    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.say(12, 2, " ");
    form.get(12, app.con.col() + 1, e.LONEC);
    app.con.say(13, 2, " ");
    form.get(13, app.con.col() + 1, e.LONED);
    app.con.set_colour(kFixedColour);
    app.con.say(14, 2, "  " + e.LONEE);
    {
        screen::EscLifted lifted(app.con);
        form.read();
    }
    if (app.con.last_key() == term::key::Esc) {
        screen::BAIL_OUT(app.ctx);
        leave(app, SS);
        return;
    }

    const term::SavedRegion SS1 = app.con.save(11, 1, 24, 79);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto recno = static_cast<std::uint32_t>(kFirstLine + i);
        if (recno > texts.record_count()) break;
        texts.go_to(recno);
        const std::string text = alltrim(*lines[i]);
        if (!store::change_record(texts, [&] { texts.replace(store::texts::ONE, text); })) {
            app.con.set_colour(app.colours.ERROR_COLO);
            screen::message_window(app.ctx, line_in_use(recno));
        }
    }
    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::return_to_continue(app.ctx, "Please enter Return to continue");
    app.con.restore(SS1);
    leave(app, SS);
}

}  // namespace app
