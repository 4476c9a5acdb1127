#include "navigation/menus.h"

#include <array>
#include <cstdio>

#include "app/functions.h"
#include "app/not_done.h"
#include "app/sec_level.h"
#include "app/server_fault.h"
#include "app/text_util.h"
#include "navigation/exits.h"
#include "navigation/fkeys.h"
#include "navigation/log_user_off.h"
#include "navigation/procedures.h"
#include "navigation/read_quick.h"
#include "navigation/sign_in_switch.h"
#include "navigation/signon.h"
#include "navigation/tavemail.h"
#include "navigation/who_is_online.h"
#include "screen/boxes.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/locking.h"
#include "term/menu.h"

namespace app {

namespace {

using Action = void (*)(App&);

struct Prompt {
    const char* text;
    const char* message;
    Action action;  // null: "Next Menu" (prompt 5 of the numbered menus) or leaving (prompt 6)
    // What a write the disk refuses during the function leaves not done, as the user is told
    // it after the cause (" disk full: this mail was NOT sent "; not_done.h).
    const char* not_done = nullptr;
};

// Each menu's box stands four columns further right than the one before: the main menu takes
// columns 16 to 36, level 1 takes 20 to 40, and the super-user menu 44 to 64.
struct MenuDef {
    const char* title;
    int left;  // box columns left .. left + 20, text one column right of the left edge
    std::array<Prompt, 6> prompts;
};

// Padded to 19 characters, the width inside the box (left + 1 to left + 19).
constexpr const char* kNext = " Next Menu         ";
constexpr const char* kNextMsg = "Go to the next menu.";
constexpr const char* kPrevious = " Previous Menu     ";
constexpr const char* kPreviousMsg = "Return to the previous menu.";

// Index 0 is the main menu, 1..6 the level menus, 7 the super-user menu.
const MenuDef kMenus[8] = {
    {"  MAIN EMAIL MENU  ",
     16,
     {{{"  Read   Mail      ", "Read mail from another person", EREADX,
        "this message was NOT marked as received"},
       {"  Send   Mail      ", "Send mail to another person", ESENDX, "this mail was NOT sent"},
       {"  Edit   Mail      ", "Edit your unread [already sent] mail", EEDITX,
        "this mail was NOT changed"},
       {"  Delete Mail      ", "Delete or Recall your read or unread mail", EDELETEX,
        "nothing was deleted or recalled"},
       {"  Next   Menu      ", "Go to the next menu", nullptr},
       {"  Exit             ", "Exit to the operating system [DOS]", nullptr}}}},
    {"LEVEL 1  EMAIL MENU",
     20,
     {{{" Re-Read Mail      ", "Re-Read your mail", EREREADX, "the re-read stamp was NOT written"},
       {" Send Quickie mail ", "Send a quick note to someone else who is online", EQUICKX,
        "this quick note was NOT sent"},
       {" Edit your account ", "You may edit / change your account information", EACCOUNTX,
        "your account was NOT changed"},
       {" Who is in Email   ", "Who is using Email right now.", EUSINGX, "the list was NOT shown"},
       {kNext, kNextMsg, nullptr},
       {kPrevious, kPreviousMsg, nullptr}}}},
    {"LEVEL 2  EMAIL MENU",
     24,
     {{{" Mail Printing     ", "Print your mail messages", EPMAILX, "the mail was NOT printed"},
       {" Send Future mail  ", "Send mail, but not until the selected date in the future", ESENDFX,
        "this mail was NOT sent"},
       {" Foward mail       ", "Foward your mail to another user", EFOWARDX,
        "this mail was NOT forwarded"},
       {" Send email to all ", "Send email to everyone", ESENDAX,
        "the remaining copies were NOT sent"},
       {kNext, kNextMsg, nullptr},
       {kPrevious, kPreviousMsg, nullptr}}}},
    {"LEVEL 3  EMAIL MENU",
     28,
     {{{" Send quick mail 1 ", "Send quick mail to a group", EQUICKGX,
        "the remaining quick notes were NOT sent"},
       {" Send mail to group", "Send email to a group", ESENDGX,
        "the remaining copies were NOT sent"},
       {" Foward email all  ", "Foward email to all users", EFOWARDAX,
        "the remaining copies were NOT forwarded"},
       {" Send quick mail 2 ", "Send quick mail to all users", EQUICKAX,
        "the remaining quick notes were NOT sent"},
       {kNext, kNextMsg, nullptr},
       {kPrevious, kPreviousMsg, nullptr}}}},
    {"LEVEL 4  EMAIL MENU",
     32,
     {{{" Add a new user    ", "Add a new email user", EADDUSRX, "this user was NOT added"},
       {" Delete a user     ", "Delete an email user", EDELUSRX, "this user was NOT deleted"},
       {" Edit user info    ", "Edit a users settings / information", ESETTINGX,
        "the user's settings were NOT saved"},
       {" Send Reminder Mail", "Reminder mail will be sent every period", ESENDRX,
        "this reminder was NOT sent"},
       {kNext, kNextMsg, nullptr},
       {kPrevious, kPreviousMsg, nullptr}}}},
    {"LEVEL 5  EMAIL MENU",
     36,
     {{{" Re-Index files    ", "Re-Index the email data files", EINDEXX,
        "re-indexing was NOT finished"},
       {" Userlist Novell   ", "See a list of who is currenlty logged in to the Novell Network",
        ENOVELLLX, "the list was NOT shown"},
       {" Delete mail / date", "Delete email based on a date", EDATEDX, "the mail was NOT deleted"},
       {" List records use  ", "Show how many records there are in the system", ERECORDX,
        "the counts were NOT shown"},
       {kNext, kNextMsg, nullptr},
       {kPrevious, kPreviousMsg, nullptr}}}},
    {"LEVEL 6  EMAIL MENU",
     40,
     {{{" List Email Users  ", "list all email users", ELISTX, "the list was NOT shown"},
       {" Read All msgs     ", "Read Any Email Message", EREADALLX,
        "the read stamp was NOT written"},
       {" Archive mail      ", "Archive Email by date", EARCHIVEX, "the mail was NOT archived"},
       {" Foward any email  ", "Foward anyones email - read or unread", EFOWARDNX,
        "this mail was NOT forwarded"},
       {kNext, "Go to the next menu", nullptr},
       {kPrevious, kPreviousMsg, nullptr}}}},
    {"  SUPER USER MENU  ",
     44,
     {{{" Database Packing  ", "Pack all the email databases", EPACKX, "packing was NOT finished"},
       {" Sign in toggle    ", "Tell users the system is down / or let them sign in", EOKX,
        "the sign-in switch was NOT changed"},
       {" Log a user off    ", "Log a user off the email system", ELOGOFFX,
        "the user was NOT logged off"},
       {" Edit esetup.dbf   ", "Edit the setup database", ESETDBFX, "the setup was NOT saved"},
       {" Edit edefault.dbf ", "Edit the default database", EDEFDBFX,
        "the text lines were NOT saved"},
       {kPrevious, kPreviousMsg, nullptr}}}},
};

// The ten rows are used up: edge at 6, title at 7, rule at 8, the six prompts at 9 to 14, edge at
// 15. Another prompt needs a lower kBottom and a larger array.
constexpr int kTop = 6, kBottom = 15;

// Runs the prompt's function; a write the disk refuses ends the function, not the copy.
void run_function(App& app, const Prompt& p) {
    const RunningProcedure running(app, procedure_of(p.action));
    guarded(app, p.not_done, [&] { p.action(app); });
}

// The forced log-off check of every menu pass. On a full disk the user index may wait for a
// rebuild that cannot be written yet: the pass goes on unchecked and says so, and the menu
// still works (up to the way out).
void check_sign_on(App& app) {
    guarded(app, "your sign-on was NOT checked", [&] { CHECK_LOGO(app); });
}

// Draws the menu's shadowed box with its title and rule, empties the type-ahead, shows a
// pending quick note, and reads the choice with Esc lifted. Returns the prompt chosen (CHOICE1, 0
// for Esc).
int run_menu(App& app, const MenuDef& def) {
    term::Console& con = app.con;
    con.clear_typeahead();
    const int left = def.left, right = def.left + 20, text = def.left + 1;
    screen::SHADOW(app.ctx, kTop, left, kBottom, right);
    con.set_colour(app.colours.MENUCOLOR);
    screen::CLEAR_IT(app.ctx, kTop, left, kBottom, right, 1);
    con.say(kTop + 1, text, def.title);
    con.say(kTop + 2, text, std::string(19, static_cast<char>(196)));
    std::vector<term::MenuItem> items;
    for (int i = 0; i < 6; ++i) {
        const Prompt& p = def.prompts[static_cast<size_t>(i)];
        items.push_back({kTop + 3 + i, text, p.text, p.message});
        con.say(kTop + 3 + i, text, p.text);
    }
    guarded(app, "the quick note was NOT cleared", [&] { READ_QUICK(app); });
    screen::EscLifted lifted(con);
    return term::menu(con, items, 1, 23);
}

// The current text of a texts line (EDEFAULT record n), trimmed.
std::string text_line(App& app, std::uint32_t n) {
    xbase::WorkArea& texts = app.ws.select(store::kTexts.alias);
    // The lines are never taken away while the table is open: a count seen once will do.
    if (!texts.dbf().has_record(n)) return "";
    texts.go_to(n);
    return alltrim(texts.str(store::texts::ONE));
}

// The mail table's record count (deleted records included) at (1,3), picture "99999", in
// WHITE_MAGE; the colour, the work area and its order are put back.
void IN_USE(App& app) {
    const std::string colour = app.con.colour();
    const xbase::Workspace::Saved area = app.ws.save();
    const std::uint32_t count = app.ws.select(store::kMail.alias).record_count();
    char text[16];
    if (count > 99999) {
        std::snprintf(text, sizeof text, "*****");
    } else {
        std::snprintf(text, sizeof text, "%5u", static_cast<unsigned>(count));
    }
    app.con.set_colour(app.colours.WHITE_MAGE);
    app.con.say(1, 3, text);
    app.con.set_colour(colour);
    app.ws.restore(area);
}

void draw_main_screen(App& app) {
    term::Console& con = app.con;
    con.set_colour(app.colours.BOX_COLOR);
    con.clear_rect(22, 1, 24, 79);
    con.frame_double(0, 1, 2, 79);
    // The three lower frames share the bottom row 24. They are drawn from the shortest to the
    // tallest, so each later one redraws the sides of those inside it, leaving rows 19, 21 and 23
    // for text.
    con.frame_double(22, 1, 24, 79);
    con.frame_double(20, 1, 24, 79);
    con.frame_double(18, 1, 24, 79);
    con.set_colour(app.colours.WHITE_MAGE);
    const std::string title = std::string(8, ' ') + text_line(app, 11);
    const std::string bottom = text_line(app, 12);
    // Columns 2 to 78 are blanked first, so that a shorter text leaves nothing of a longer one
    // behind.
    con.say(1, 2, std::string(77, ' '));
    con.say(21, 2, std::string(77, ' '));
    con.say(1, 2, title);
    con.say(21, 7, bottom);
    screen::REVERSE(app.ctx);
    con.say(19, 2, app.ui.BLINE);
    con.say(19, 11, "Key Name : " + app.session.LUSERNAME);
    con.say(19, 38, "Full Name : " + rtrim(app.session.LUNAME));
    con.set_colour(app.colours.NORMAL_COL);
    // The count goes into columns 3 to 7, which lie under the title's eight leading blanks
    // (columns 2 to 9). It must be written after the title, which would blank it out.
    IN_USE(app);
    con.set_colour(app.colours.DATE_COLOR);
    con.say(3, 2, app.today().mdy());
    con.set_colour(app.colours.AUTHOR_COL);
    con.say(23, 2, app.ui.BLINE);
}

// The sign-in switch is read from the first record, so the area is put there each time, wherever
// other code left it. The setup area stays selected.
xbase::WorkArea& setup_record(App& app) {
    xbase::WorkArea& setup = app.ws.select(store::kSetup.alias);
    setup.go_top();
    return setup;
}

// The super-user menu shows whether users may sign on.
void show_sign_in_state(App& app) {
    // Any value other than "OK" counts as not allowed. A value that is neither "OK" nor "NO" is
    // shown as refused, and neither EOKX nor allow_logons changes it.
    const bool allowed = rtrim(setup_record(app).str(store::setup::OK)) == "OK";
    app.con.set_colour(app.colours.AUTHOR_COL);
    if (allowed) {
        // Each box is cut to its text: 14 characters in columns 20 to 33 here, 19 characters in
        // columns 20 to 38 below.
        screen::CLEAR_IT(app.ctx, 8, 19, 10, 34, 1);
        app.con.say(9, 20, " Allow Logons ");
    } else {
        screen::CLEAR_IT(app.ctx, 8, 19, 10, 39, 1);
        app.con.say(9, 20, " NO Logons allowed ");
    }
}

// Leaving the super-user menu lets users sign on again.
void allow_logons(App& app) {
    xbase::WorkArea& setup = setup_record(app);
    // Checked before the lock is asked for, so that leaving the menu with the switch already at
    // "OK" writes nothing.
    if (rtrim(setup.str(store::setup::OK)) != "NO") return;
    store::change_record(setup, [&] { setup.replace(store::setup::OK, "OK"); });
}

// The way out; should the file server fail on it, the copy leaves once the server answers
// (or ends on the not-reachable line when it does not).
void leave_when_answered(App& app) {
    while (!survive_server(app, [&] { leave_program(app, "w/n,w/n"); })) screen::EFP(app.ctx);
}

}  // namespace

// A pass of a menu draws it and reads the choice; should the file server fail under it, the
// pass starts again once the server answers (server_fault.h).
void main_menu_loop(App& app) {
    for (;;) {
        int choice = 0;
        if (!survive_server(app, [&] {
                const RunningProcedure running(app, procedure_of(START_EMAI));
                ASSIGN_FUN(app);
                check_sign_on(app);
                draw_main_screen(app);
                choice = run_menu(app, kMenus[0]);
            }))
            continue;
        if (choice >= 1 && choice <= 4) {
            run_function(app, kMenus[0].prompts[static_cast<size_t>(choice - 1)]);
        } else if (choice == 5) {
            EMENUX1(app);
            survive_server(app, [&] { screen::CLEAR_PART(app.ctx); });
        } else {
            leave_when_answered(app);
        }
    }
}

void EMENUX(App& app, int level) {
    if (!SEC_LEVEL(app, level)) return;
    const MenuDef& def = kMenus[level];
    const Procedure& menu = procedure_named("EMENUX" + std::to_string(level));
    for (;;) {
        int choice = 0;
        if (!survive_server(app, [&] {
                const RunningProcedure running(app, menu);
                screen::CLEAR_PART(app.ctx);
                check_sign_on(app);
                if (level == 7) show_sign_in_state(app);
                IN_USE(app);
                app.con.set_colour(app.colours.AUTHOR_COL);
                app.con.say(23, 2, app.ui.BLINE);
                choice = run_menu(app, def);
            }))
            continue;
        if (level == 7) {
            if (choice >= 1 && choice <= 5) {
                run_function(app, def.prompts[static_cast<size_t>(choice - 1)]);
                continue;
            }
            guarded(app, "sign-ons were NOT allowed again", [&] { allow_logons(app); });
            return;
        }
        if (choice >= 1 && choice <= 4) {
            run_function(app, def.prompts[static_cast<size_t>(choice - 1)]);
        } else if (choice == 5) {
            EMENUX(app, level + 1);
        } else {
            return;
        }
    }
}

// The wrappers fix the level and so have the plain App& form of a menu action. EMENUX checks only
// the level it is given, so calling a deeper one directly does not check the levels above it.
void EMENUX1(App& app) {
    EMENUX(app, 1);
}
void EMENUX2(App& app) {
    EMENUX(app, 2);
}
void EMENUX3(App& app) {
    EMENUX(app, 3);
}
void EMENUX4(App& app) {
    EMENUX(app, 4);
}
void EMENUX5(App& app) {
    EMENUX(app, 5);
}
void EMENUX6(App& app) {
    EMENUX(app, 6);
}
void EMENUX7(App& app) {
    EMENUX(app, 7);
}

}  // namespace app
