// The Esc convention. For the whole run Esc is bound to DUMMY, so Esc in an entry or a menu
// does nothing. A screen that lets Esc abandon its entry or menu lifts the binding just around
// that read (EscLifted) and afterwards tests whether the last key was Esc.
#pragma once

#include "term/console.h"

namespace screen {

void DUMMY();  // does nothing; the procedure bound to Esc

void bind_esc_to_dummy(term::Console& con);

// Lifts the Esc binding for its lifetime; binds Esc to DUMMY again afterwards when it was
// bound before.
class EscLifted {
  public:
    explicit EscLifted(term::Console& con);
    ~EscLifted();
    EscLifted(const EscLifted&) = delete;
    EscLifted& operator=(const EscLifted&) = delete;

  private:
    term::Console& con_;
    bool was_bound_;
};

}  // namespace screen
