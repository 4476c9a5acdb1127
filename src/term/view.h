// A view on the console (an entry read, a menu, a browse window): a class that draws itself from
// its member state and takes one key at a time.
//
// The loop of every view: draw, wait for a key in the console's wait state, hand the key to the
// view, until the view says it is done. A key bound to a procedure never reaches the view: the
// procedure runs inside the wait, and since it may have drawn over the view, the view redraws
// itself before the wait goes on. A paste never reaches handle_key either: the view's paste()
// takes it (only a view with a field being edited takes any of it), the bell rings when any of
// it was dropped, and the loop goes on: a paste never ends a view.
#pragma once

#include <string_view>

#include "term/console.h"

namespace term {

class View {
  public:
    virtual ~View() = default;

    // Shows the view's state and puts the cursor where the next key acts.
    virtual void draw() = 0;
    // Shows the view again after a bound procedure ran over it.
    virtual void redraw() { draw(); }
    // Takes one key that is not bound; true when the view is done.
    virtual bool handle_key(int k) = 0;
    // Whether Ctrl-C abandons this view as Esc does (an entry, a pick list); a view for which
    // it does not (a menu) has Ctrl-C ask the quit question instead (Console::wait_state_key).
    virtual bool interrupt_abandons() const { return true; }
    // Takes pasted text (term/terminal.h says its form) into the view; false when some or all
    // of it was dropped. A view without a text field (a menu, a pick list) takes none.
    virtual bool paste(std::string_view) { return false; }
};

// Runs the view's loop until it is done.
void run(Console& console, View& view);

}  // namespace term
