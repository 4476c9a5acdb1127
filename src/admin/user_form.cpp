/*
 * Carries a user record through an entry form: the current record is copied into a UserForm, the
 * row functions draw labels and bind its buffers to the caller's form, and the edited buffers
 * become field values to write back. Nothing here reads the form, takes a lock or writes the
 * table; the closing functions only report the outcome they are given.
 */
#include "admin/user_form.h"

#include "app/text_util.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"

namespace app::users {

namespace {

constexpr int kLabelCol = 2;
// A label fills columns 2 to 21 and column 22 stays blank, hence 2 + 20 + 1.
constexpr int kFieldCol = 23;  // one blank after the 20-character labels

}  // namespace

std::string action_stamp(const App& app, std::string_view action) {
    return std::string(action) + alltrim(app.session.LUNAME) + " " + app.today().mdy() + " " +
           app.time_now();
}

std::string edit_stamp(const App& app) {
    return std::string(kEditedOn) + app.today().mdy() + " " + app.time_now();
}

void name_address_rows(App& app, term::Form& form, UserForm& user) {
    struct Row {
        int row;
        const char* label;
        std::string* value;
    };
    const Row rows[] = {
        {7, "Full Name         : ", &user.LBNAME}, {8, "Address           : ", &user.LBSTREET},
        {9, "City              : ", &user.LBCITY}, {10, "State             : ", &user.LBSTATE},
        {11, "Zip Code          : ", &user.LBZIP},
    };
    // The form is given the caller's strings, not this local array, so `user` must live until the
    // form has been read.
    for (const Row& r : rows) {
        app.con.say(r.row, kLabelCol, r.label);
        form.get(r.row, kFieldCol, *r.value);
    }
}

void password_row(App& app, term::Form& form, int row, const char* label, UserForm& user) {
    app.con.say(row, kLabelCol, label);
    const std::string before = app.con.set_colour(app.colours.PASSWORD_C);
    // enhanced() answers for the current colour, so PASSWORD_C is current just for that call;
    // without the restore, text written next would come out in it.
    const std::uint8_t hidden = app.con.enhanced();
    app.con.set_colour(before);
    form.get(row, kFieldCol, user.LPASSWORD, term::FieldOptions{"@!", {}, ' ', hidden});
}

void upper_row(App& app, term::Form& form, int row, const char* label, std::string& value) {
    app.con.say(row, kLabelCol, label);
    form.get(row, kFieldCol, value, "@!");
}

void take_name_address(UserForm& e, const xbase::WorkArea& users) {
    namespace u = store::user;
    e.LBNAME = users.str(u::UNAME);
    e.LBSTREET = users.str(u::USTREET);
    e.LBCITY = users.str(u::UCITY);
    e.LBSTATE = users.str(u::USTATE);
    e.LBZIP = users.str(u::UZIP);
    e.LPASSWORD = users.str(u::PASSWORD);
}

store::FieldValues name_address_values(const UserForm& e) {
    namespace u = store::user;
    // Only these six fields are written back; the level, groups and switches of the form are left
    // out.
    store::FieldValues f;
    f.text(u::UNAME, e.LBNAME)
        .text(u::USTREET, e.LBSTREET)
        .text(u::UCITY, e.LBCITY)
        .text(u::USTATE, e.LBSTATE)
        .text(u::UZIP, e.LBZIP)
        .text(u::PASSWORD, e.LPASSWORD);
    return f;
}

bool say_not_changed(App& app, store::Change outcome) {
    if (outcome == store::Change::InUse) {
        screen::say_error(app.ctx, " This user is in use at another station: not changed.");
    } else if (outcome == store::Change::Gone) {
        screen::say_error(app.ctx, " This user is no longer in the table: not changed.");
    } else {
        return false;
    }
    app.con.set_colour(app.colours.AUTHOR_COL);
    return true;
}

void end_edit(App& app, store::Change outcome, const term::SavedRegion& before) {
    say_not_changed(app, outcome);
    // say_not_changed leaves the colour alone when it has nothing to say, so it is set here for
    // the prompt in either case.
    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::return_to_continue(app.ctx, kReturn);
    app.con.restore(before);
}

}  // namespace app::users
