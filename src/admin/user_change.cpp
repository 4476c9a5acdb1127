/*
 * Runs a caller's change on one user record under the store's lock and reports the result, with
 * every test that could stop the change made inside the lock.
 */
#include "admin/user_change.h"

#include "store/locking.h"

namespace app::users {

UserChange change_user(xbase::WorkArea& users, std::uint32_t recno,
                       const std::function<void()>& change, bool marked_is_gone,
                       const std::function<bool()>& still_wanted) {
    // Record numbers start at 1: in a table of five, 0 and 6 are both Gone.
    if (recno < 1 || recno > users.record_count()) return UserChange::Gone;
    users.go_to(recno);
    // Stands unless the locked step runs, so a lock that is not granted reports InUse.
    UserChange outcome = UserChange::InUse;
    store::change_record(users, [&] {
        if (marked_is_gone && users.deleted()) {
            outcome = UserChange::Gone;
            return;
        }
        // An empty still_wanted means no further condition.
        if (still_wanted && !still_wanted()) {
            outcome = UserChange::Refused;
            return;
        }
        change();
        outcome = UserChange::Made;
    });
    return outcome;
}

}  // namespace app::users
