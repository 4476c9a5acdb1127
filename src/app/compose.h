// The message entry screen that every function writing a message or a note uses: an address
// card in the upper box, the Esc hint box, and the body box in the lower half with ten body
// lines of 75 characters (or the single line L5 of a note). One implementation, driven by a
// form variant (FormVariant below, one constant per function that composes).
//
// Layout (rows 0-24, columns 0-79), all in AUTHOR_COL:
//   hint box      rows 4-7, columns 59-76, double frame, "Press <escape>" / "  to abort"
//   card box      rows 4-11 (4-13 for the group card), columns 1-57, double frame; labels at
//                 column 2, a field one column after its label (the subject at column 20)
//     mail card   5 label+key, 6 "Full Name      :  ", 7 "Address        :  ",
//                 8 "City,State,Zip :  " (city, state two blanks zip), 9 "Sent By        :  ",
//                 10 "Subject        : " and the subject field
//     sender card the sender's own mail card: 5 "Send Mail from :  " + own key, 9 "Sent to
//                 :  All" (none on the group card, whose rows 11 and 12 hold LEVEL and CODE)
//     note card   5 label+key, 6 empty, 7-10 full name, address, city line, sender
//   body box      app/body_box.h, its region saved first; fields L1..L10 on rows 12-21 at
//                 column 3 or 4, 75 wide, no picture (the one-line form: L5 on row 16, column 3)
//
// The abort convention: Esc is bound to DUMMY for the whole run; each READ of a compose form
// lifts that binding just around itself (screen::read_lifted), and afterwards the key that ended it
// is tested. Esc bails out: BAIL_OUT (" Bailing Out ... Sending you back .... "), NORMAL_COL,
// the entry region (rows 4-21, columns 1-79, saved when the screen was opened) put back; the
// broadcast variants first put back the body box region. Nothing is written to a table by this
// screen: the callers write after the last form and confirmation have been passed.
//
// Field widths hold: a field takes exactly its width and text typed beyond it is refused, so
// it never reaches another field or line.
//
// The send functions drive a ComposeScreen. Screens that show a message under a header of
// their own (the response while reading new mail, the edit of unread mail) use the pieces:
// the body box (app/body_box.h), add_body_fields with kReplyForm or kEditForm, and
// screen::read_lifted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/body_box.h"
#include "store/layout.h"
#include "store/messages.h"
#include "term/form.h"
#include "term/screen.h"

namespace app {

enum class CardKind {
    None,         // no card (reply, edit: the caller draws its own header)
    Mail,         // the addressee's mail card (one-addressee functions)
    Sender,       // send to all: the sender's own card with "Sent to        :  All"
    SenderGroup,  // send to a group: the sender's card, rows 4-13, LEVEL and CODE fields
    Note,         // quick note to one user
    QuickAll,     // "Send Quick Mail to all : " at row 5, column 2, no box
    QuickGroup,   // LEVEL and CODE fields at rows 5 and 6, no box
};

enum class SubjectKind {
    None,   // no subject
    Typed,  // a READ of its own before the body box
    Fixed,  // shown, not typed: "Subject        :  " + the fixed subject (reminder mail)
    InBody  // read in the same READ as the body, at row 10, column 20 (edit of unread mail)
};

struct FormVariant {
    std::string_view function;  // the procedure that uses it, e.g. "ESENDX"
    CardKind card = CardKind::None;
    std::string_view card_label = "";  // row 5 label before the key name ("Send Mail to   :  ")
    SubjectKind subject = SubjectKind::None;
    int subject_width = 0;  // 25 or 35; 0: none, or (InBody) LSUBJECT as the caller filled it
    std::string_view subject_pic = "";  // "@!" or "" (no picture)
    std::string_view fixed_subject = "";
    BodyKind body;
    int body_column;                  // 3 or 4
    std::string_view closing = "";    // closing prompt, "" for none
    bool bail_restores_body = false;  // Esc in the body puts the body box region back first
};

// The variants, each naming the members it sets; the others keep the defaults above.
// clang-format off
inline constexpr FormVariant kSendMailForm{.function = "ESENDX", .card = CardKind::Mail,
    .card_label = "Send Mail to   :  ", .subject = SubjectKind::Typed, .subject_width = 25,
    .subject_pic = "@!", .body = BodyKind::TenLines, .body_column = 3,
    .closing = "Please enter return to continue"};
inline constexpr FormVariant kFutureMailForm{.function = "ESENDFX", .card = CardKind::Mail,
    .card_label = "Send Mail to   :  ", .subject = SubjectKind::Typed, .subject_width = 25,
    .body = BodyKind::TenLines, .body_column = 3, .closing = "Please enter return to continue"};
inline constexpr FormVariant kReminderMailForm{.function = "ESENDRX", .card = CardKind::Mail,
    .card_label = "Send Reminder  :  ", .subject = SubjectKind::Fixed, .subject_width = 25,
    .fixed_subject = store::kReminderSubject, .body = BodyKind::TenLines, .body_column = 3,
    .closing = "Please enter return to continue"};
inline constexpr FormVariant kSendAllForm{.function = "ESENDAX", .card = CardKind::Sender,
    .card_label = "Send Mail from :  ", .subject = SubjectKind::Typed, .subject_width = 35,
    .subject_pic = "@!", .body = BodyKind::TenLines, .body_column = 4,
    .bail_restores_body = true};
inline constexpr FormVariant kSendGroupForm{.function = "ESENDGX", .card = CardKind::SenderGroup,
    .card_label = "Send Mail from :  ", .subject = SubjectKind::Typed, .subject_width = 35,
    .subject_pic = "@!", .body = BodyKind::TenLines, .body_column = 4,
    .bail_restores_body = true};
inline constexpr FormVariant kQuickOneForm{.function = "EQUICKX", .card = CardKind::Note,
    .card_label = "Send Quick Mail to   : ", .subject = SubjectKind::None,
    .body = BodyKind::OneLine, .body_column = 3, .closing = "Peases enter return to continue"};
inline constexpr FormVariant kQuickAllForm{.function = "EQUICKAX", .card = CardKind::QuickAll,
    .card_label = "Send Quick Mail to all : ", .subject = SubjectKind::None,
    .body = BodyKind::OneLine, .body_column = 3, .bail_restores_body = true};
inline constexpr FormVariant kQuickGroupForm{.function = "EQUICKGX",
    .card = CardKind::QuickGroup, .subject = SubjectKind::None, .body = BodyKind::OneLine,
    .body_column = 3, .bail_restores_body = true};
// The response while reading new mail: the body box only, ten lines at column 3.
inline constexpr FormVariant kReplyForm{.function = "EREADX", .card = CardKind::None,
    .subject = SubjectKind::None, .body = BodyKind::TenLines, .body_column = 3,
    .closing = "Please enter return to continue"};
// The edit of unread mail: the subject (row 10, column 20, "@!") and ten lines at column 4 in
// one READ, under the caller's own header box.
inline constexpr FormVariant kEditForm{.function = "EEDITX", .card = CardKind::None,
    .subject = SubjectKind::InBody, .subject_pic = "@!", .body = BodyKind::TenLines,
    .body_column = 4, .closing = "Please enter return to continue"};
// clang-format on

// The group-slot fields of the group functions ("Send Quick Mail to level 1,2 or 3 : " and
// "Send Quick Mail to group code     : ", fields at column 39).
struct GroupChoice {
    std::string LEVEL = "1";                                  // "1", "2" or "3"
    std::string CODE = std::string(store::kGroupWidth, ' ');  // upper case
};

// The creation stamp (DESC11) "date record created : " + today (mm/dd/yy) + " " + hh:mm:ss.
std::string CREATED(const App& app);

// Adds the body fields (L1..L10 at the variant's column, or L5 alone) to a form.
void add_body_fields(App& app, term::Form& form, const FormVariant& variant);

// The note card for the current EMAILUSR record: rows 4-11, columns 1-57 cleared and framed,
// row 5 label + USERNAME, rows 7-10 full name, address, city line, sender. Used by the quick
// notes and as the progress display of the broadcast functions. Draws in the current colour.
void draw_note_card(App& app, std::string_view label);

// Bailing out of a screen that is not (or not yet) a compose screen: BAIL_OUT, NORMAL_COL,
// `region` put back.
void bail_out_restoring(App& app, const term::SavedRegion& region);

// One compose screen: opened once per call of a function, then one pass per message.
class ComposeScreen {
  public:
    // Entry: CLEAR_PART, save the entry region (rows 4-21, columns 1-79), SAVE_SCR_C.
    ComposeScreen(App& app, const FormVariant& variant);
    ComposeScreen(const ComposeScreen&) = delete;
    ComposeScreen& operator=(const ComposeScreen&) = delete;

    const FormVariant& variant() const { return variant_; }
    const term::SavedRegion& entry_region() const { return entry_; }

    // Per message: reset_variables(), then redraw_hint().
    void start_message();
    // INIT_VARIA, and the subject set to its width in blanks (or to the fixed subject).
    void reset_variables();
    // Clears the work area and draws the hint box again without resetting the variables.
    void redraw_hint();

    // The variant's card for the current EMAILUSR record (the addressee, or the sender for the
    // broadcast cards). QuickAll shows its title; QuickGroup and None draw nothing.
    void draw_card();

    // The card's READ: the subject (Typed), the subject with LEVEL and CODE (SenderGroup), or
    // LEVEL and CODE alone (QuickGroup, pass `group`). Returns the key that ended it; on Esc
    // nothing has been shown yet (the caller decides, see bail_out). Variants without such a
    // READ return 0 at once.
    int read_card(GroupChoice* group = nullptr);

    // Saves the body box region, draws the body box (step 4 or 5).
    void open_body();
    bool body_open() const { return body_.has_value(); }
    // READs the body (with the subject first for InBody). Returns false after Esc, having
    // bailed out already.
    bool read_body();

    // The closing prompt of the variant (AUTHOR_COL, centred on row 23, any key), then the
    // body box region put back. Without a closing prompt only the region is put back.
    // Returns the key pressed at the prompt (0 without one).
    int close_message();
    // Puts the body box region back (when open).
    void restore_body();

    // BAIL_OUT, NORMAL_COL, the body box region back first when the variant says so (or
    // `with_body`), then `instead` (a date region) or the entry region.
    void bail_out(const term::SavedRegion* instead = nullptr, bool with_body = false);
    // The same without the BAIL_OUT window (for a wait that has shown it already).
    void unwind(const term::SavedRegion* instead = nullptr, bool with_body = false);
    // NORMAL_COL and the entry region back: the normal return to the menu.
    void leave();

  private:
    App& app_;
    const FormVariant& variant_;
    term::SavedRegion entry_;
    std::optional<term::SavedRegion> body_;
};

// A blank group code is refused: " oops, code is blank " in ERROR_COLO, then the screen bails
// out. True when it was blank (the caller returns).
bool refuse_blank_code(App& app, ComposeScreen& screen, const GroupChoice& group);

}  // namespace app
