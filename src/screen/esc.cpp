/*
 * Parks Esc on a procedure that does nothing and frees the key for the length of a scope.
 */
#include "screen/esc.h"

#include "term/keys.h"

namespace screen {

void DUMMY() {}

void bind_esc_to_dummy(term::Console& con) {
    con.bind(term::key::Esc, DUMMY);
}

// When lifts nest, the inner one finds nothing bound and leaves Esc free for the outer one.
EscLifted::EscLifted(term::Console& con) : con_(con), was_bound_(con.is_bound(term::key::Esc)) {
    con_.unbind(term::key::Esc);
}

EscLifted::~EscLifted() {
    if (was_bound_) bind_esc_to_dummy(con_);
}

bool read_lifted(term::Console& con, term::Form& form) {
    int key = 0;
    {
        EscLifted lifted(con);
        key = form.read();
    }
    return key == term::key::Esc;
}

}  // namespace screen
