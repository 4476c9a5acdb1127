// A change of one user record, asked for by the person at the screen: the record is taken by
// its record number (the one the function found and showed, even where two records share a
// key name), locked (the bounded lock of the store, which reads the record afresh), changed
// and released at once. The answer says what happened, so that no screen confirms a change
// that was not made.
#pragma once

#include <cstdint>
#include <functional>

#include "xbase/workarea.h"

namespace app::users {

enum class UserChange {
    Made,     // the lock was granted and `change` ran
    InUse,    // another copy holds the record's lock: nothing changed
    Gone,     // the record was given the deletion mark meanwhile (only when that counts)
    Refused,  // `still_wanted`, tested under the lock on the latest state, said no
};

// `marked_is_gone`: a record that carries the deletion mark under the lock is not changed
// (the editors); the delete function, which changes marked records, passes false.
UserChange change_user(xbase::WorkArea& users, std::uint32_t recno,
                       const std::function<void()>& change, bool marked_is_gone,
                       const std::function<bool()>& still_wanted = {});

}  // namespace app::users
