#include "navigation/signon.h"

#include "app/text_util.h"
#include "navigation/exits.h"
#include "navigation/procedures.h"
#include "screen/boxes.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/users.h"
#include "term/form.h"

namespace app {

namespace {

namespace u = store::user;

void draw_signon_frame(App& app) {
    term::Console& con = app.con;
    con.set_colour(app.colours.BOX_COLOR);
    con.frame_double(0, 1, 2, 79);
    con.frame_double(22, 1, 24, 79);
    screen::REVERSE(app.ctx);
    for (int row : {1, 23}) {
        con.say(row, 2, app.ui.BLINE);
        con.say(row, 26, "S I G N - O N    P R O C E D U R E");
    }
    screen::UNREVERSE(app.ctx);
}

// Reads the password invisibly: foreground equals background, and every cell of the field
// shows a blank whatever is typed, so the text never reaches the screen model. Returns the
// password typed (LPASSWORD).
std::string read_password(App& app) {
    std::string password(10, ' ');
    app.con.say(6, 10, " Please enter your password.     ");
    app.con.set_colour(app.colours.PASSWORD_C);
    term::Form form(app.con);
    form.get(8, 28, password, term::FieldOptions{"@!", {}, ' '});
    form.read();
    return password;
}

const char* const kTryFailed[3] = {
    " oops, first try no good, please try again. ",
    " oops, second try no good, please try again. ",
    " third try no good. ",
};

const char* const kSignOnNotWritten = " sign-on not recorded: user record busy, try again. ";

}  // namespace

void SIGNON(App& app) {
    const RunningProcedure running(app, procedure_of(SIGNON));
    term::Console& con = app.con;
    con.clear();
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    app.session.TFLAG = SignOn::NoWay;
    draw_signon_frame(app);
    // Three tries at a key name. A sign-on that could not be written (the user record stayed
    // locked by another copy) is no failed try: the user is told and asked again, because a
    // copy whose WONLINE was never set would take itself for logged off at the first menu.
    for (int attempt = 1; attempt <= 3;) {
        con.set_colour(app.colours.SIGN_IN_CO);
        screen::SHADOW(app.ctx, 5, 5, 9, 50);
        screen::CLEAR_IT(app.ctx, 5, 5, 9, 50, 1);
        con.say(6, 10, " Please enter your sign on name. ");
        con.say(8, 10, " right here =>   ");
        {
            term::Form form(con);
            form.get(8, 28, app.session.LUSERNAME, "@!");
            form.read();
        }
        if (store::find_user(app.ws, app.session.LUSERNAME)) {
            if (rtrim(users.str(u::PASSWORD)) != rtrim(read_password(app))) {
                screen::say_error(app.ctx, " oops, password no good, goodbye. ");
                return;
            }
            const bool new_mail = rtrim(users.str(u::NEWMAIL)) == "Y";
            // The presence is held before the user is marked online, so that no start takes
            // the mark for one a gone copy left (xbase/run_lock.h).
            const bool written =
                app.run.hold_presence(app.session.LUSERNAME) && store::change_record(users, [&] {
                    users.replace(u::NEWMAIL, "N");
                    users.replace(u::WONLINE, "Y");
                });
            if (!written) {
                app.run.release_presence(app.session.LUSERNAME);
                screen::say_error(app.ctx, kSignOnNotWritten);
                continue;
            }
            screen::say(app.ctx, " hi there ..... letting you in ... ");
            app.session.LUNAME = users.str(u::UNAME);
            app.session.TFLAG = SignOn::GoAhead;
            if (new_mail) {
                app.ui.MSG = "YOU HAVE NEW MAIL WAITING !! ";
                screen::SAY_MSG_BL(app.ctx);
            }
            return;
        }
        screen::say_error(app.ctx, kTryFailed[attempt - 1]);
        app.session.LUSERNAME = std::string(store::kKeyWidth, ' ');
        ++attempt;
    }
    screen::say_error(app.ctx, " un-authorized user .. exiting system ");
    app.session.LUSERNAME = std::string(store::kKeyWidth, ' ');
}

void SIGNOFF(App& app) {
    if (store::find_user(app.ws, app.session.LUSERNAME)) {
        xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
        store::change_record(users, [&] { users.replace(u::WONLINE, "N"); });
    }
    // Let go only once the user is marked gone.
    app.run.release_presence(app.session.LUSERNAME);
}

void CHECK_LOGO(App& app) {
    const std::string colour = app.con.colour();
    const xbase::Workspace::Saved area = app.ws.save();
    if (store::find_user(app.ws, app.session.LUSERNAME)) {
        if (rtrim(app.ws.select(store::kUsers.alias).str(u::WONLINE)) == "N") {
            screen::say(app.ctx, " YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! ");
            end_run(app, "");
        }
    } else {
        screen::say(app.ctx, " error in check logoff routine ");
    }
    app.con.set_colour(colour);
    app.ws.restore(area);
}

}  // namespace app
