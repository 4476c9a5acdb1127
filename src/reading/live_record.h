// A message's live record, found again by its key (the addressee's 10-character key name and
// the number text exactly as stored), and changed under the lock discipline with an answer
// that says what happened, so that no screen claims a change that was not made.
#pragma once

#include <functional>
#include <string>

#include "xbase/workarea.h"

namespace app {

// Positions `table` (a mail or archive table, index order 1) on the record whose whole key is
// `key`; false (the table at its end) when there is none visible: deleted, or packed away.
bool find_message(xbase::WorkArea& table, const std::string& key);

enum class Change {
    Made,     // the lock was granted and the fields were written
    InUse,    // another copy holds the record's lock; nothing changed
    Gone,     // no such record any more
    Refused,  // `still_wanted`, tested under the lock on the latest state, said no
};

// Finds the record by `key` and runs `change` under its lock. `still_wanted` (optional) is
// tested under the lock first; when it is false nothing is written. A record that another
// copy gave the deletion mark between the search and the lock counts as gone, unless
// `marked_is_gone` is false (where deleted records are visible and can be changed).
Change change_message(xbase::WorkArea& table, const std::string& key,
                      const std::function<void()>& change,
                      const std::function<bool()>& still_wanted = {}, bool marked_is_gone = true);

}  // namespace app
