#include "reading/change_outcome.h"

#include "reading/mail_texts.h"
#include "reading/message_pick.h"

namespace app {

void say_outcome(App& app, Change outcome, const char* made) {
    switch (outcome) {
        case Change::Made:
        case Change::Refused:
            return say(app, made);
        case Change::InUse:
            return say(app, texts::kInUse);
        case Change::Gone:
            return say(app, texts::kGone);
    }
}

}  // namespace app
