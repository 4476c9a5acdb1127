// The screen steps the three forwarding functions share.
//
//   forward_date   the delivery date, once per call: rows 4-21 saved, the calendar until a day
//                  is taken with Return, "Send foward mail on " + the date in AUTHOR_COL at
//                  row 16, column 18, and "Please enter return to continue". Esc at that
//                  prompt shows the bail-out window; the rows are put back either way.
//   ForwardScreen  the work area of the forwarding loop: rows 4-21 saved when it opens
//                  (SAVE_SCR_C current then); each pass clears the work area and draws the Esc
//                  hint box in AUTHOR_COL; leave() switches to NORMAL_COL and puts the rows
//                  back, bail() shows the bail-out window first.
//   read_key       ten blanks read ("@!") after a prompt at row 5, column 2, Esc lifted
//                  around the read.
//   pick_source    the pick list of the mail to forward, seeded with the typed key.
//   show_source    the mail in hand, as reading shows it: the header card and, in the body
//                  box the caller holds, F1..F10.
#pragma once

#include <optional>

#include <string>

#include "app/app.h"
#include "app/pick_lists.h"
#include "term/screen.h"
#include "xbase/date.h"
#include "xbase/workarea.h"

namespace app {

inline constexpr const char* kNoMailToForward = " sorry, you have no mail to foward. ";
inline constexpr const char* kAskForward = "Do you wish to foward this mail ? <Y> or <N> ";
inline constexpr const char* kAskForwardAll =
    "Do you wish to foward this mail to all users ? <Y> or <N> ";
inline constexpr const char* kForwardGoneUser =
    " This user no longer exists: nothing was fowarded. ";

// The chosen date; nullopt after Esc at the confirmation.
std::optional<xbase::Date> forward_date(App& app);

class ForwardScreen {
  public:
    explicit ForwardScreen(App& app);
    ForwardScreen(const ForwardScreen&) = delete;
    ForwardScreen& operator=(const ForwardScreen&) = delete;

    // INIT_VARIA, EMAIL selected in index order 1, the work area cleared, the hint box.
    void start_pass();
    void leave();
    void bail();

  private:
    App& app_;
    term::SavedRegion SS_;
};

// The key typed; nullopt when the read was left with Esc.
std::optional<std::string> read_key(App& app, const char* prompt, int field_column);

// IS_MAIL_<list> with the typed key. Empty: it counted no rows. Escaped: left with Esc.
Pick pick_source(App& app, int list, const std::string& typed);

// The header card (AUTHOR_COL) and the body lines of the current record of `mail`.
void show_source_card(App& app, const xbase::WorkArea& mail);
void show_source_body(App& app, const xbase::WorkArea& mail);

}  // namespace app
