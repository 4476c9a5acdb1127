// The Esc convention. For the whole run Esc is bound to DUMMY, so Esc in an entry or a menu
// does nothing. A screen that lets Esc abandon its entry or menu lifts the binding just around
// that read (EscLifted) and afterwards tests whether the last key was Esc.
#pragma once

#include "term/console.h"
#include "term/form.h"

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

// Reads `form` with the Esc binding lifted just around the read; true when Esc ended it.
bool read_lifted(term::Console& con, term::Form& form);

}  // namespace screen
