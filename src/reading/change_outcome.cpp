#include "reading/change_outcome.h"

#include "reading/mail_texts.h"
#include "reading/message_pick.h"

namespace app {

void say_outcome(App& app, store::Change outcome, const char* made) {
    switch (outcome) {
        case store::Change::Made:
        case store::Change::Refused:
            return say(app, made);
        case store::Change::InUse:
            return say(app, texts::kInUse);
        case store::Change::Gone:
            return say(app, texts::kGone);
    }
}

}  // namespace app
