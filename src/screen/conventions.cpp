/*
 * Wraps a menu action in a saved and restored screen area and runs the short prompts such an
 * action shows. A MenuAction holds the saved region from construction until leave or its
 * destructor puts it back, once. The prompts hand their text and row to CENTER_MSG through ui.MSG
 * and ui.LROW, so both are set before it is called.
 */
#include "screen/conventions.h"

#include <exception>

#include "screen/boxes.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "term/form.h"
#include "term/keys.h"

namespace screen {

MenuAction::MenuAction(ScreenContext& ctx)
    : ctx_(ctx),
      saved_(ctx.con.save(4, 1, 21, 79)),
      exceptions_at_entry_(std::uncaught_exceptions()) {
    ctx_.con.set_colour(ctx_.colours.SAVE_SCR_C);
    CLEAR_PART(ctx_);
}

MenuAction::~MenuAction() {
    // Comparing counts instead of testing for zero lets an action begun while an exception is
    // already unwinding still restore on its normal exit.
    if (std::uncaught_exceptions() == exceptions_at_entry_) leave();
}

void MenuAction::leave() {
    if (left_) return;
    left_ = true;
    ctx_.con.set_colour(ctx_.colours.NORMAL_COL);
    ctx_.con.restore(saved_);
}

void hint_box(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.AUTHOR_COL);
    CLEAR_IT(ctx, 4, 59, 7, 76, 1);
    ctx.con.say(5, 61, "Press <escape>");
    ctx.con.say(6, 61, "  to abort");
}

YesNo ask_yes_no(ScreenContext& ctx, const std::string& question, std::string& answer) {
    answer.assign(1, 'N');  // (GCC 12 takes `answer = "N"` for an overlapping copy)
    ctx.ui.MSG = question;
    ctx.ui.LROW = 23;
    CENTER_MSG(ctx);
    term::Form form(ctx.con);
    form.get(ctx.ui.LROW, answer_column(ctx), answer,
             term::FieldOptions{.picture = "Y",
                                .valid = [](const std::string& a) { return a == "Y" || a == "N"; },
                                .answer = true});
    {
        EscLifted lifted(ctx.con);
        form.read();
    }
    // Esc is tested before the answer, so a Y typed and then abandoned with Esc is not taken as
    // yes.
    if (ctx.con.last_key() == term::key::Esc) {
        BAIL_OUT(ctx);
        return YesNo::Escape;
    }
    return answer == "Y" ? YesNo::Yes : YesNo::No;
}

YesNo ask_yes_no(ScreenContext& ctx, const std::string& question) {
    std::string answer;
    return ask_yes_no(ctx, question, answer);
}

int return_to_continue(ScreenContext& ctx, const std::string& prompt) {
    ctx.ui.LROW = 23;
    ctx.ui.MSG = prompt;
    CENTER_MSG(ctx);
    return ctx.con.inkey(0);
}

}  // namespace screen
