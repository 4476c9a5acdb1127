/*
 * Holds the help texts in one table and shows the page of a topic on request. training_page
 * decides from the signed-on user's record whether a page is due and calls EMAILTX, which gets the
 * topic's lines from training_lines and paints them in a box over the current screen. Lines travel
 * as pairs of screen row and text, so the table itself fixes the vertical layout. The screen
 * behind the box is saved before painting and put back after a key.
 */
#include "app/training.h"

#include "app/text_util.h"
#include "screen/boxes.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/users.h"

namespace app {

namespace {

// One printed line of a page. The row is a screen row, not an offset into the box: the texts use
// rows 10 to 18, and a line at row 19 would collide with the prompt.
struct Line {
    int row;
    // Points to a string literal, so it stays valid for the whole run. Text starts at column 5 and
    // the frame stands at column 73, which leaves room for 68 characters; the last line of topic
    // "3" uses them all.
    const char* text;
};

// One help page. Pages differ in length, from three lines for topic "7" to nine for topic "2",
// hence the vector. It also means the table is built at run time during static initialization, so
// another file's static initializer must not ask for a page.
struct Topic {
    std::string_view number;
    std::vector<Line> lines;
};

// clang-format off
const Topic kTopics[] = {
    {"1", {
        {10, "This is the READ mail program. This program will automatically"},
        {11, "locate and then display a window of mail that you have not read."},
        {12, "You may highlight any piece of mail using the up and down arrow"},
        {13, "keys and then press return. That piece of mail that you have"},
        {14, "highlighted will be brought up on the screen for you to read."},
        {15, "You then have the options to print that piece of mail, or"},
        {16, "delete it, or reply to it. If the system finds no more mail for"},
        {17, "you it will tell you so and send you back to the main menu."},
    }},
    {"2", {
        {10, "This is the SEND mail program. At the prompt for key, type in"},
        {11, "the users name that you want to send mail to. If the name that"},
        {12, "you typed in is not found, then a window will display the users"},
        {13, "that you can send mail to. Select the user by pressing return"},
        {14, "when the highlight is on the user that you want. You will then"},
        {15, "be allowed to enter a <mail subject>. Next you will be allowed"},
        {16, "to enter the text of the mail message, 75 characters per line,"},
        {17, "a maximum of 10 lines. If you are on a Novell network, a message"},
        {18, "will be sent to that user. ie.. the Novell Send command."},
    }},
    {"3", {
        {10, "This is the EDIT mail program. The system will automatically"},
        {11, "bring up, in a window, the users that you have sent mail to, BUT,"},
        {12, "in order for you to edit the mail, the user you sent it to must"},
        {13, "not have read it yet. If you have no mail to edit, the system"},
        {14, "will tell you so. "},
        {15, "When the mail that you wish to edit is brought up on the screen,"},
        {16, "you will be allowed to change the subject and then the body of the"},
        {17, "mail. Remember, there is no screen wrap for lines of text you enter."},
    }},
    {"4", {
        {10, "This is the DELETE mail program. The system will automatically"},
        {11, "bring up, in a window, the users that you have sent mail to, and"},
        {12, "you will be allowed to delete mail weather it has been read or not"},
        {13, "When the mail that you wish to delete is brought up on the screen,"},
        {14, "you will be prompted to delete. If this mail has previously been"},
        {15, "deleted, you will be asked if you want to recall it. If you recall"},
        {16, "it, then it is un-deleted."},
    }},
    {"5", {
        {10, "This is the RE-READ mail program. The system will automatically"},
        {11, "bring up, in a window, all mail that has been sent to you. Select"},
        {12, "the mail that you wish to re-read by using the arrow keys to"},
        {13, "move to your selection and then return to bring it up on the screen"},
        {14, "When the mail that you wish to re-read is brought up on the screen,"},
        {15, "you will be prompted if you want to print it."},
    }},
    {"6", {
        {10, "This is the QUICK MAIL program. Press enter and the system will"},
        {11, "display all the users that are now online. Select"},
        {12, "the user you want to send quick mail to by using the arrow"},
        {13, "keys and then <return> to bring him/her up on the screen."},
        {14, "You will be allowed to send one line of text that you type in"},
        {15, "to that user. When that user returnes to a menu they will be"},
        {16, "immediaetly notified that they have quick mail waiting. The"},
        {17, "message will then be immediatly displayed to them."},
    }},
    {"7", {
        {10, "This is the SETTINGS program. The system will bring up your"},
        {11, "information and display it for you. You may change/modify"},
        {12, "any of the fields that you see. "},
    }},
    {"8", {
        {10, "This is the LIST USERS program. The system will bring up "},
        {11, "on the screen, all the users that are currently using email"},
        {12, "now. "},
    }},
    {"9", {
        {10, "This is the PRINT MAIL program. The system will bring up "},
        {11, "on the screen, all the mail that is yours. Select a piece of"},
        {12, "mail that you want to print, using the arrow keys and return."},
        {13, "When that piece is brought up on the screen, you will be prompted"},
        {14, "if you want to print it."},
    }},
    {"10", {
        {10, "This is the FUTURE MAIL program. The program works like the SEND"},
        {11, "EMAIL program except that you may select a date in the future that"},
        {12, "you want the receiver to receive their mail on. Good Luck. "},
    }},
    {"11", {
        {10, "This is the FOWARD MAIL program. The system will let you foward"},
        {11, "a piece of mail that you have already sent to some user, to"},
        {12, "someone else. Follow the program flow and select the user that "},
        {13, "you want this piece of mail fowarded to."},
    }},
};
// clang-format on

}  // namespace

std::vector<std::pair<int, std::string>> training_lines(std::string_view topic) {
    std::vector<std::pair<int, std::string>> out;
    // The walk does not stop at a match, so two entries with the same number would be joined into
    // one page.
    for (const Topic& t : kTopics) {
        if (t.number != topic) continue;
        // The text is copied into a std::string here, so the result does not point into the table.
        for (const Line& l : t.lines) out.emplace_back(l.row, l.text);
    }
    return out;
}

void EMAILTX(App& app, std::string_view topic) {
    term::Console& con = app.con;
    // Must come before any painting. The region reaches one cell beyond the box on each side,
    // which leaves room for the shadow.
    const term::SavedRegion saved = con.save(8, 1, 21, 74);
    con.set_colour(app.colours.WHITE_GREE);
    screen::SHADOW(app.ctx, 9, 2, 20, 73);
    screen::CLEAR_IT(app.ctx, 9, 2, 20, 73, 0);
    // Written after the box is cleared, since clearing it later would wipe the text.
    for (const auto& [row, text] : training_lines(topic)) con.say(row, 5, text);
    con.say(19, 22, "Press any key to continue.");
    // The result is dropped: which key was pressed makes no difference.
    con.inkey(0);
    // The colour in use before the page is not remembered, so a caller that needs another one must
    // set it again afterwards.
    con.set_colour(app.colours.NORMAL_COL);
    con.restore(saved);
}

// Returns false without painting anything when the user is not found or not in training mode.
// UnderLock, like Plain, takes only a capital "Y"; a stored "y" counts with AnyCase alone.
bool training_page(App& app, std::string_view topic, Training how) {
    // The answer is used only as yes or no. The reads below take the field from the record this
    // search leaves current, so nothing may move EMAILUSR in between.
    if (!store::find_user(app.ws, app.session.LUSERNAME)) return false;
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    // The locked read sets this from inside its lambda. When the lambda is not run, the value
    // stays false and no page appears.
    bool training = false;
    if (how == Training::UnderLock) {
        // The mode is read under the record's lock (no page when the lock is refused), but the
        // lock is released before the page waits for the reader: no copy is ever blocked by a
        // person reading a screen.
        store::change_record(users,
                             [&] { training = rtrim(users.str(store::user::TRAINING)) == "Y"; });
    } else {
        // Only trailing blanks are dropped, so a "Y" behind a leading blank does not count.
        std::string mode = rtrim(users.str(store::user::TRAINING));
        if (how == Training::AnyCase) mode = upper(mode);
        training = mode == "Y";
    }
    if (training) EMAILTX(app, topic);
    return training;
}

}  // namespace app
