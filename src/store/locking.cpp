/*
 * Funnels every change through change_record, whose guard unlocks however the caller's function
 * ends; change_unless looks before locking, change_answered tests under the lock.
 */
#include "store/locking.h"

namespace store {

bool change_record(xbase::WorkArea& area, const std::function<void()>& change) {
    if (area.eof() || !area.lock()) return false;
    // Built only once lock() has succeeded, so the early return above never releases anything.
    LockRelease release(area);
    change();
    return true;
}

bool change_unless(xbase::WorkArea& area, const std::function<bool()>& done,
                   const std::function<void()>& change) {
    if (area.eof()) return false;
    area.reread();
    if (done()) return true;
    return change_record(area, change);
}

Change change_answered(xbase::WorkArea& area, const std::function<void()>& change,
                       const Wanted& wanted) {
    if (area.eof()) return Change::Gone;
    // Stands unless the lambda runs, and a refused lock means it never does.
    Change outcome = Change::InUse;
    // Taking the lock reads the record afresh.
    change_record(area, [&] {
        if (wanted.marked_is_gone && area.deleted()) {
            outcome = Change::Gone;
            return;
        }
        if (wanted.still_wanted && !wanted.still_wanted()) {
            outcome = Change::Refused;
            return;
        }
        change();
        outcome = Change::Made;
    });
    return outcome;
}

}  // namespace store
