/*
 * Turns the result of a locked change into one message window; Refused shares the success text
 * because the record already stood as the user wanted.
 */
#include "reading/change_outcome.h"

#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "screen/say.h"

namespace app {

void say_outcome(App& app, store::Change outcome, const char* made) {
    switch (outcome) {
        case store::Change::Made:
        case store::Change::Refused:
            return screen::say(app.ctx, made);
        case store::Change::InUse:
            return screen::say(app.ctx, texts::kInUse);
        case store::Change::Gone:
            return screen::say(app.ctx, texts::kGone);
    }
}

}  // namespace app
