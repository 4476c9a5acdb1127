// "Userlist Novell" (level 5 menu): runs "ul.bat", which lists the users logged in to the
// network, when the setup record's network switch NOVELL is exactly "OK" (letter case
// matters); otherwise "Novell option set to off !" is shown and nothing runs.
//
// The command gets the whole terminal: the clock is stopped first and the whole screen saved
// and cleared; afterwards the screen is put back exactly and the clock started again. The
// program does not wait after the command: the command file holds its own output on screen.
// A copy without a command processor runs nothing and otherwise does the same.
#include "admin/network_user_list.h"

#include "app/functions.h"
#include "app/init_varia.h"
#include "app/network_notice.h"
#include "screen/boxes.h"
#include "screen/clock.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "xbase/files.h"

namespace app {

std::string shell_word(std::string_view text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    word += '\'';
    return word;
}

std::string user_list_command(const std::filesystem::path& directory) {
    const std::filesystem::path named = directory / "ul.bat";
    const std::filesystem::path file = xbase::find_file(named).value_or(named);
    return shell_word(std::filesystem::absolute(file).string());
}

void ENOVELLLX(App& app) {
    if (!network_on(app)) {
        app.ui.MSG = "Novell option set to off !";
        screen::SAY_MSG(app.ctx);
        app.con.set_colour(app.colours.NORMAL_COL);
        return;
    }

    screen::CLEAR_PART(app.ctx);
    const term::SavedRegion SS = app.con.save(4, 1, 21, 79);
    app.con.set_colour(app.colours.SAVE_SCR_C);
    app.ws.select(store::kUsers.alias).set_order(1);
    screen::CLEAR_PART(app.ctx);
    INIT_VARIA(app);
    app.con.set_colour(app.colours.AUTHOR_COL);

    const term::SavedRegion SS1 = app.con.save(11, 1, 24, 79);
    screen::CLK_OFF(app.ctx);
    const term::SavedRegion whole = app.con.save_all();
    app.con.clear();
    if (app.command != nullptr) app.command->run(user_list_command(app.ws.directory()));
    app.con.restore(whole);
    screen::CLK_ON(app.ctx);

    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.restore(SS1);
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.restore(SS);
}

}  // namespace app
