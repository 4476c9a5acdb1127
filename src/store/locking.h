// The one discipline by which a shared record is changed:
//   position on the record; ask for its lock (tries for a short bounded time, never longer,
//   so copies cannot deadlock); when granted, write the fields and release the lock at once;
//   when refused, change nothing and tell the caller.
// A lock is never held across a wait for the user: callers show their messages after
// change_record has returned.
//
// A change the person at the screen asked for is answered (change_answered): made, refused
// because another copy holds the lock, gone, or no longer wanted, so that no screen confirms a
// change that was not made.
#pragma once

#include <functional>

#include "xbase/workarea.h"

namespace store {

// Runs `change` (field replacements on the current record of `area`) under the record lock.
// Returns false, having changed nothing, when the lock was refused or there is no current
// record. The lock is released also when `change` throws.
bool change_record(xbase::WorkArea& area, const std::function<void()>& change);

// The same for a change that leaves the record as it is when `done` holds of it: the record
// is read afresh without the lock first, and when `done` says the change is there already,
// nothing is locked or written (true). A setting that only ever goes one way between two
// changes of the kind (a mark set, then cleared by its reader) is as well made by this look as
// by a look under the lock, which would find the same and write nothing.
bool change_unless(xbase::WorkArea& area, const std::function<bool()>& done,
                   const std::function<void()>& change);

// What became of a change asked for.
enum class Change {
    Made,     // the lock was granted and the fields were written
    InUse,    // another copy holds the record's lock; nothing changed
    Gone,     // no such record any more (none current, or given the deletion mark meanwhile)
    Refused,  // `still_wanted`, tested under the lock on the latest state, said no
};

// The conditions a change is tested against under the lock, on the record as read afresh.
struct Wanted {
    std::function<bool()> still_wanted;  // empty: always wanted
    // A record that carries the deletion mark under the lock counts as gone and is not
    // changed; false where marked records are visible and are themselves changed (delete or
    // recall).
    bool marked_is_gone = true;
};

// Runs `change` on the current record of `area` under its lock, after the tests of `wanted`.
// Gone when there is no current record.
Change change_answered(xbase::WorkArea& area, const std::function<void()>& change,
                       const Wanted& wanted = {});

// Releases this area's record locks when it goes out of scope (for a freshly appended
// record, which the engine hands over already locked).
class LockRelease {
  public:
    explicit LockRelease(xbase::WorkArea& area) : area_(area) {}
    ~LockRelease() { area_.unlock(); }
    LockRelease(const LockRelease&) = delete;
    LockRelease& operator=(const LockRelease&) = delete;

  private:
    xbase::WorkArea& area_;
};

}  // namespace store
