// The one discipline by which a shared record is changed:
//   position on the record; ask for its lock (tries for a short bounded time, never longer,
//   so copies cannot deadlock); when granted, write the fields and release the lock at once;
//   when refused, change nothing and tell the caller.
// A lock is never held across a wait for the user: callers show their messages after
// change_record has returned.
#pragma once

#include <functional>

#include "xbase/workarea.h"

namespace store {

// Runs `change` (field replacements on the current record of `area`) under the record lock.
// Returns false, having changed nothing, when the lock was refused or there is no current
// record. The lock is released also when `change` throws.
bool change_record(xbase::WorkArea& area, const std::function<void()>& change);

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
