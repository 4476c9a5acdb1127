// The conventions every menu action follows, so function modules never repeat them:
//
//   MenuAction     on entry saves the saved area (rows 4-21, columns 1-79), switches to
//                  SAVE_SCR_C and clears the work area (CLEAR_PART); on exit switches to
//                  NORMAL_COL and puts the saved area back. The exit runs from leave() or the
//                  destructor, whichever comes first, but never while an exception unwinds
//                  (the program is ending then and the screen is handed back as a whole).
//   hint_box       the Esc hint at rows 4-7, columns 59-76 in AUTHOR_COL
//   ask_yes_no     the question centred on row 23, a one-character answer right after it that
//                  accepts only Y or N (upper-cased), Esc lifted around the read; Esc shows
//                  the bail-out window
//   return_to_continue   the prompt centred on row 23, then a wait for any key
#pragma once

#include <string>

#include "screen/context.h"
#include "term/screen.h"

namespace screen {

inline constexpr const char* kReturnToContinue = "Please enter return to continue";

class MenuAction {
  public:
    explicit MenuAction(ScreenContext& ctx);
    ~MenuAction();
    MenuAction(const MenuAction&) = delete;
    MenuAction& operator=(const MenuAction&) = delete;

    void leave();  // exit restore now (idempotent)
    const term::SavedRegion& saved() const { return saved_; }

  private:
    ScreenContext& ctx_;
    term::SavedRegion saved_;
    int exceptions_at_entry_;
    bool left_ = false;
};

void hint_box(ScreenContext& ctx);

enum class YesNo { Yes, No, Escape };

// Sets answer to "N", asks, reads it. Escape has already shown BAIL_OUT.
YesNo ask_yes_no(ScreenContext& ctx, const std::string& question, std::string& answer);
// The same with an answer no one reads afterwards.
YesNo ask_yes_no(ScreenContext& ctx, const std::string& question);

// Returns the key that was pressed.
int return_to_continue(ScreenContext& ctx, const std::string& prompt = kReturnToContinue);

}  // namespace screen
