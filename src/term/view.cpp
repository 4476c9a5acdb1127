/*
 * Blocks the caller while a view draws and takes input in turn; any result stays in the view.
 */
#include "term/view.h"

#include "term/keys.h"

namespace term {

void run(Console& console, View& view) {
    for (;;) {
        view.draw();
        // interrupt_abandons is asked anew on each pass, so its answer may change between keys.
        const int k = console.wait_state_key([&view] { view.redraw(); }, view.interrupt_abandons());
        if (k == key::Paste) {
            if (!view.paste(console.pasted())) console.bell();
            continue;
        }
        if (view.handle_key(k)) return;
    }
}

}  // namespace term
