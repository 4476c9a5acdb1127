/*
 * Binds the function keys to their handlers and runs the windows they open. F_KEY_1 to F_KEY_10
 * unbind all ten keys with ZERO_FUNKE while they work and bind them again with ASSIGN_FUN. HELP
 * leaves the bindings alone and guards itself with a flag instead. Both F_KEY_10 and HELP ask
 * through really_quit, and a "Y" goes on to leave_program, which does not return.
 */
#include "navigation/fkeys.h"

#include "navigation/exits.h"
#include "screen/boxes.h"
#include "screen/messages.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

using term::key::F;

// The quit question in its box at rows 5-7, columns 50-70. True when the answer is "Y".
bool really_quit(App& app, const char* preset) {
    term::Console& con = app.con;
    con.set_colour(app.colours.AUTHOR_COL);
    screen::SHADOW(app.ctx, 5, 50, 7, 70);
    screen::CLEAR_IT(app.ctx, 5, 50, 7, 70, 1);
    // The preset is the answer the form starts with: F_KEY_10 offers "N", HELP offers "Y".
    std::string answer = preset;
    con.say(6, 52, "Really Quit ?");
    term::Form form(con);
    form.get(6, 66, answer,
             term::FieldOptions{.picture = "@!",
                                .valid = [](const std::string& a) { return a == "Y" || a == "N"; },
                                .answer = true});
    form.read();
    return answer == "Y";
}

}  // namespace

// The handlers hold app by reference, so it must outlive the bindings. F1 goes to F_KEY_1 here,
// replacing HELP if bind_help had set it.
void ASSIGN_FUN(App& app) {
    app.con.bind(F(1), [&app] { F_KEY_1(app); });
    app.con.bind(F(2), [&app] { F_KEY_2(app); });
    app.con.bind(F(3), [&app] { F_KEY_3(app); });
    app.con.bind(F(4), [&app] { F_KEY_4(app); });
    app.con.bind(F(5), [&app] { F_KEY_5(app); });
    app.con.bind(F(6), [&app] { F_KEY_6(app); });
    app.con.bind(F(7), [&app] { F_KEY_7(app); });
    app.con.bind(F(8), [&app] { F_KEY_8(app); });
    app.con.bind(F(9), [&app] { F_KEY_9(app); });
    app.con.bind(F(10), [&app] { F_KEY_10(app); });
    app.keys.assigned = true;
}

// keys.assigned is left as it was; only ASSIGN_FUN sets it here.
void ZERO_FUNKE(App& app) {
    for (int n = 1; n <= 10; ++n) app.con.unbind(F(n));
}

void bind_help(App& app) {
    app.con.bind(F(1), [&app] { HELP(app); });
}

void F_KEY_1(App& app) {
    ZERO_FUNKE(app);
    term::Console& con = app.con;
    const term::SavedRegion saved = con.save(5, 5, 24, 79);
    con.set_colour(app.colours.MENUCOLOR);
    screen::SHADOW(app.ctx, 6, 5, 17, 51);
    screen::CLEAR_IT(app.ctx, 6, 5, 17, 51, 1);
    const char* const lines[10] = {
        "F1 = This Window", "F2 = ", "F3 = ", "F4 = ", "F5 = ", "F6 = ", "F7 = ", "F8 = ", "F9 = ",
        "F10= Quit"};
    // Rows 7 to 16, inside the box whose edges are rows 6 and 17.
    for (int i = 0; i < 10; ++i) con.say(7 + i, 8, lines[i]);
    app.ui.MSG = "Press the return key to continue";
    app.ui.LROW = 23;
    screen::CENTER_MSG(app.ctx);
    con.inkey(0);
    con.restore(saved);
    ASSIGN_FUN(app);
}

// F2 .. F9 are bound but do nothing yet.
static void no_action(App& app) {
    ZERO_FUNKE(app);
    ASSIGN_FUN(app);
}
void F_KEY_2(App& app) {
    no_action(app);
}
void F_KEY_3(App& app) {
    no_action(app);
}
void F_KEY_4(App& app) {
    no_action(app);
}
void F_KEY_5(App& app) {
    no_action(app);
}
void F_KEY_6(App& app) {
    no_action(app);
}
void F_KEY_7(App& app) {
    no_action(app);
}
void F_KEY_8(App& app) {
    no_action(app);
}
void F_KEY_9(App& app) {
    no_action(app);
}

void F_KEY_10(App& app) {
    ZERO_FUNKE(app);
    const std::string colour = app.con.colour();
    const term::SavedRegion saved = app.con.save(5, 50, 8, 79);
    // On "Y" leave_program throws, so the lines below run only when the user stays, and the keys
    // remain unbound on the way out.
    if (really_quit(app, "N")) leave_program(app, "w/n");
    app.con.restore(saved);
    app.con.set_colour(colour);
    ASSIGN_FUN(app);
}

void HELP(App& app) {
    // F1 stays bound to HELP while the question is open; a second F1 there does nothing.
    if (app.keys.help_open) return;
    app.keys.help_open = true;
    const std::string colour = app.con.colour();
    const term::SavedRegion saved = app.con.save(5, 50, 8, 79);
    const bool quit = really_quit(app, "Y");
    // Cleared before leave_program can throw, since nothing after that call would run to reset it.
    app.keys.help_open = false;
    if (quit) leave_program(app, "w/n,w/n");
    // The user stays: the screen under the box and the colour that really_quit changed are both
    // put back.
    app.con.restore(saved);
    app.con.set_colour(colour);
}

}  // namespace app
