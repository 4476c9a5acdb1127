#include "term/view.h"

namespace term {

void run(Console& console, View& view) {
    for (;;) {
        view.draw();
        const int k = console.wait_state_key([&view] { view.redraw(); }, view.interrupt_abandons());
        if (view.handle_key(k)) return;
    }
}

}  // namespace term
