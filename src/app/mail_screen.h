// How a message is shown on the reading screens: a header card and, in the body box
// (app/body_box.h), its body.
//
// Header card: rows 4-11, columns 1-57, cleared and double-framed in AUTHOR_COL; six label
// lines at column 2 on rows 5-10. The rows are those of the sender, the full name, the number,
// the date and time, and the addressee and subject (in that order, or subject first on the
// print screen); each screen has its own labels, given by one table (mail_screen.cpp).
//
// Body: the lines F1 to F10 at column 4 of rows 12-21.
#pragma once

#include <string>
#include <vector>

#include "app/app.h"
#include "xbase/workarea.h"

namespace app {

enum class MailCard {
    ReadNew,  // "Date and Time  :  ", "Sent to        :  " + BNAME, subject
    ReRead,   // "Date + Time    :  ", "Sent To        :  " + BNAME, subject
    ReadAll,  // "Date + Time    :  ", "Sent to        :  " + BNAME, subject (also delete)
    Print,    // "Date + Time    :  ", subject, then "Sent to        :  " + BNAME
    Edit,     // "Date + Time    :  ", "Sent to user   :  " + trimmed BNAME, subject
};

// The six lines of the card for the current record of `mail`, as they are shown (and, for the
// print card, printed).
std::vector<std::string> card_lines(const xbase::WorkArea& mail, MailCard card);

// Draws the card in AUTHOR_COL.
void show_card(App& app, const xbase::WorkArea& mail, MailCard card);

// The body lines F1..F10 at rows 12-21, column 4, in the current colour.
void show_body(App& app, const xbase::WorkArea& mail);

}  // namespace app
