#include "app/compose.h"

#include "app/init_varia.h"
#include "app/text_util.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/new_message.h"
#include "term/keys.h"

namespace app {

namespace {

namespace u = store::user;

constexpr const char* kLevelLabel = "Send Quick Mail to level 1,2 or 3 : ";
constexpr const char* kCodeLabel = "Send Quick Mail to group code     : ";
// Both labels are 36 characters long, so from column 2 they end at column 37 and the field starts
// after one more blank.
constexpr int kGroupFieldColumn = 39;

xbase::WorkArea& users(App& app) {
    return app.ws.select(store::kUsers.alias);
}

std::string city_line(const xbase::WorkArea& user) {
    return user.str(u::UCITY) + " " + user.str(u::USTATE) + "  " + user.str(u::UZIP);
}

// The code field takes the row after level_row: 11 gives rows 11 and 12, inside the taller card's
// frame, and 5 gives rows 5 and 6.
void add_group_fields(App& app, term::Form& form, GroupChoice& group, int level_row) {
    app.con.say(level_row, 2, kLevelLabel);
    form.get(level_row, kGroupFieldColumn, group.LEVEL, "@!",
             [](const std::string& v) { return v == "1" || v == "2" || v == "3"; });
    app.con.say(level_row + 1, 2, kCodeLabel);
    form.get(level_row + 1, kGroupFieldColumn, group.CODE, "@!");
}

}  // namespace

std::string CREATED(const App& app) {
    return store::created_stamp(app.today(), app.time_now());
}

void add_body_fields(App& app, term::Form& form, const FormVariant& variant) {
    if (variant.body == BodyKind::OneLine) {
        form.get(16, 3, app.entry.L[4]);
        return;
    }
    // L[0] goes on row 12 and L[9] on row 21, just above the line on row 22. From column 4, 75
    // characters end at column 78, next to the frame at 79.
    for (int i = 0; i < 10; ++i) form.get(12 + i, variant.body_column, app.entry.L[i]);
}

void draw_note_card(App& app, std::string_view label) {
    term::Console& con = app.con;
    const xbase::WorkArea& user = users(app);
    screen::CLEAR_IT(app.ctx, 4, 1, 11, 57, 1);
    con.say(5, 2, std::string(label) + user.str(u::USERNAME));
    con.say(7, 2, "Full Name      :  " + alltrim(user.str(u::UNAME)));
    con.say(8, 2, "Address        :  " + user.str(u::USTREET));
    con.say(9, 2, "City,State,Zip :  " + city_line(user));
    con.say(10, 2, "Sent By        :  " + alltrim(app.session.LUNAME));
}

// The variant is kept by reference, so it must outlive the screen, as the namespace-level
// constants do.
ComposeScreen::ComposeScreen(App& app, const FormVariant& variant) : app_(app), variant_(variant) {
    screen::CLEAR_PART(app_.ctx);
    // Saved after CLEAR_PART, so putting entry_ back shows the cleared area, not what stood there
    // before.
    entry_ = app_.con.save(4, 1, 21, 79);
    app_.con.set_colour(app_.colours.SAVE_SCR_C);
}

void ComposeScreen::start_message() {
    reset_variables();
    redraw_hint();
}

void ComposeScreen::reset_variables() {
    // This must come first because it sets LSUBJECT to 25 blanks; a width of 35 then replaces
    // them. Width 0 keeps the 25, so an InBody caller has to fill the subject after this call.
    INIT_VARIA(app_);
    if (variant_.subject == SubjectKind::Fixed) {
        app_.entry.LSUBJECT = std::string(variant_.fixed_subject);
    } else if (variant_.subject_width > 0) {
        app_.entry.LSUBJECT = std::string(static_cast<size_t>(variant_.subject_width), ' ');
    }
}

void ComposeScreen::redraw_hint() {
    screen::CLEAR_PART(app_.ctx);
    app_.con.set_colour(app_.colours.AUTHOR_COL);
    screen::hint_box(app_.ctx);
}

// Sets no colour itself: it draws in the AUTHOR_COL that redraw_hint leaves, so it belongs after
// start_message or redraw_hint.
void ComposeScreen::draw_card() {
    term::Console& con = app_.con;
    switch (variant_.card) {
        case CardKind::None:
        case CardKind::QuickGroup:
            return;
        case CardKind::QuickAll:
            con.say(5, 2, std::string(variant_.card_label));
            return;
        case CardKind::Note:
            draw_note_card(app_, variant_.card_label);
            return;
        case CardKind::Mail:
        case CardKind::Sender:
        case CardKind::SenderGroup:
            break;
    }
    const xbase::WorkArea& user = users(app_);
    const bool group = variant_.card == CardKind::SenderGroup;
    screen::CLEAR_IT(app_.ctx, 4, 1, group ? 13 : 11, 57, 1);
    con.say(5, 2, std::string(variant_.card_label) + user.str(u::USERNAME));
    con.say(6, 2, "Full Name      :  " + alltrim(user.str(u::UNAME)));
    con.say(7, 2, "Address        :  " + user.str(u::USTREET));
    con.say(8, 2, "City,State,Zip :  " + city_line(user));
    // SenderGroup matches neither branch, which leaves row 9 empty on the group card.
    if (variant_.card == CardKind::Mail) {
        con.say(9, 2, "Sent By        :  " + alltrim(app_.session.LUNAME));
    } else if (variant_.card == CardKind::Sender) {
        con.say(9, 2, "Sent to        :  All");
    }
    // Both kinds of subject start at column 20: the fixed label is 18 characters from column 2,
    // and the typed label is 17, with its field placed at 20 by read_card.
    if (variant_.subject == SubjectKind::Fixed) {
        con.say(10, 2, "Subject        :  " + std::string(variant_.fixed_subject));
    } else if (variant_.subject == SubjectKind::Typed) {
        con.say(10, 2, "Subject        : ");
    }
}

int ComposeScreen::read_card(GroupChoice* group) {
    term::Form form(app_.con);
    if (variant_.subject == SubjectKind::Typed) {
        form.get(10, 20, app_.entry.LSUBJECT, variant_.subject_pic);
    }
    // With a null group the extra fields are skipped: SenderGroup then reads the subject alone,
    // and QuickGroup has an empty form and returns 0.
    if (group != nullptr && variant_.card == CardKind::SenderGroup) {
        add_group_fields(app_, form, *group, 11);
    } else if (group != nullptr && variant_.card == CardKind::QuickGroup) {
        add_group_fields(app_, form, *group, 5);
    }
    if (form.empty()) return 0;
    {
        // The inner block ends the lifting as soon as the read returns, so Esc is bound again
        // before the caller acts on the key.
        screen::EscLifted lifted(app_.con);
        form.read();
    }
    return app_.con.last_key();
}

void ComposeScreen::open_body() {
    // Opening again before restore_body would save the box itself and lose what was under it.
    body_ = open_body_box(app_, variant_.body);
}

bool ComposeScreen::read_body() {
    term::Form form(app_.con);
    if (variant_.subject == SubjectKind::InBody) {
        form.get(10, 20, app_.entry.LSUBJECT, variant_.subject_pic);
    }
    add_body_fields(app_, form, variant_);
    if (screen::read_lifted(app_.con, form)) {
        bail_out();
        return false;
    }
    return true;
}

int ComposeScreen::close_message() {
    int key = 0;
    if (!variant_.closing.empty()) {
        app_.con.set_colour(app_.colours.AUTHOR_COL);
        key = screen::return_to_continue(app_.ctx, std::string(variant_.closing));
    }
    restore_body();
    return key;
}

void ComposeScreen::restore_body() {
    if (!body_) return;
    app_.con.restore(*body_);
    // Emptying body_ makes a further call do nothing.
    body_.reset();
}

void bail_out_restoring(App& app, const term::SavedRegion& region) {
    screen::BAIL_OUT(app.ctx);
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.restore(region);
}

void ComposeScreen::bail_out(const term::SavedRegion* instead, bool with_body) {
    screen::BAIL_OUT(app_.ctx);
    unwind(instead, with_body);
}

void ComposeScreen::unwind(const term::SavedRegion* instead, bool with_body) {
    app_.con.set_colour(app_.colours.NORMAL_COL);
    // The two regions share rows 11-21, so the body goes back first and the entry picture ends on
    // top. Without this step rows 22-24 keep the box's remains and body_ stays set.
    if (with_body || variant_.bail_restores_body) restore_body();
    app_.con.restore(instead != nullptr ? *instead : entry_);
}

void ComposeScreen::leave() {
    app_.con.set_colour(app_.colours.NORMAL_COL);
    // This covers rows 4-21 only, so an open body box must be closed beforehand or its last rows
    // remain.
    app_.con.restore(entry_);
}

// The parameter screen hides the namespace of that name, hence the leading :: on the message call.
bool refuse_blank_code(App& app, ComposeScreen& screen, const GroupChoice& group) {
    if (!alltrim(group.CODE).empty()) return false;
    app.con.set_colour(app.colours.ERROR_COLO);
    app.ui.MSG = " oops, code is blank ";
    ::screen::message_window(app.ctx, app.ui.MSG);
    screen.bail_out();
    return true;
}

}  // namespace app
