/*
 * Turns the current mail record into six labelled header lines and ten body lines. A constant
 * table gives each MailCard its labels and their order; card_lines finds the entry and has
 * item_text fetch each value, and show_card paints the result. Building the text apart from the
 * drawing lets a caller use the same lines elsewhere. show_body is independent of the table and
 * reads the record directly.
 */
#include "app/mail_screen.h"

#include "app/text_util.h"
#include "screen/boxes.h"
#include "store/layout.h"

namespace app {

namespace {

enum class Item { Sender, FullName, Number, DateTime, Addressee, AddresseeTrimmed, Subject };

struct Line {
    const char* label;
    Item item;
};

constexpr Line kSender{"Sent By user   :  ", Item::Sender};
constexpr Line kFullName{"Full Name      :  ", Item::FullName};
constexpr Line kNumber{"Message Number :  ", Item::Number};
constexpr Line kDateAnd{"Date and Time  :  ", Item::DateTime};
constexpr Line kDatePlus{"Date + Time    :  ", Item::DateTime};
constexpr Line kSubject{"Subject        :  ", Item::Subject};

struct Card {
    MailCard card;
    // An entry must fill all six: an omitted line would have a null label, which card_lines cannot
    // join to a string.
    Line lines[6];
};

// Position in the list decides the row: the first line lands on row 5 and the sixth on row 10, so
// Print shows the subject on row 9.
constexpr Card kCards[] = {
    {MailCard::ReadNew,
     {kSender, kFullName, kNumber, kDateAnd, {"Sent to        :  ", Item::Addressee}, kSubject}},
    {MailCard::ReRead,
     {kSender, kFullName, kNumber, kDatePlus, {"Sent To        :  ", Item::Addressee}, kSubject}},
    {MailCard::ReadAll,
     {kSender, kFullName, kNumber, kDatePlus, {"Sent to        :  ", Item::Addressee}, kSubject}},
    {MailCard::Print,
     {kSender, kFullName, kNumber, kDatePlus, kSubject, {"Sent to        :  ", Item::Addressee}}},
    {MailCard::Edit,
     {kSender,
      kFullName,
      kNumber,
      kDatePlus,
      {"Sent to user   :  ", Item::AddresseeTrimmed},
      kSubject}},
};

std::string item_text(const xbase::WorkArea& m, Item item) {
    namespace f = store::mail;
    switch (item) {
        case Item::Sender:
            return alltrim(m.str(f::SENDNAME));
        case Item::FullName:
            return alltrim(m.str(f::SENDNAMEX));
        case Item::Number:
            return m.str(f::MSGNUM);
        case Item::DateTime:
            return m.date(f::EDATE).mdy() + " " + m.str(f::ETIME_);
        case Item::Addressee:
            return m.str(f::BNAME);
        case Item::AddresseeTrimmed:
            return alltrim(m.str(f::BNAME));
        case Item::Subject:
            return m.str(f::SUBJECT);
    }
    return "";
}

}  // namespace

std::vector<std::string> card_lines(const xbase::WorkArea& mail, MailCard card) {
    // Starting at the first entry means a card absent from the table is shown with the ReadNew
    // layout.
    const Card* c = &kCards[0];
    for (const Card& k : kCards)
        if (k.card == card) c = &k;
    std::vector<std::string> lines;
    for (const Line& line : c->lines) lines.push_back(line.label + item_text(mail, line.item));
    return lines;
}

void show_card(App& app, const xbase::WorkArea& mail, MailCard card) {
    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::CLEAR_IT(app.ctx, 4, 1, 11, 57, 1);
    int row = 5;
    for (const std::string& line : card_lines(mail, card)) app.con.say(row++, 2, line);
}

void show_body(App& app, const xbase::WorkArea& mail) {
    for (int line = 1; line <= 10; ++line)
        app.con.say(11 + line, 4, mail.str(store::mail::body(line)));
}

}  // namespace app
