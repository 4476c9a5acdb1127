#include "reading/live_record.h"

#include "store/layout.h"
#include "store/locking.h"

namespace app {

bool find_message(xbase::WorkArea& table, const std::string& key) {
    table.set_order(1);
    if (!table.seek(key)) return false;
    // The index search matches a prefix; a key of the full width matches one record only, but
    // the record itself must agree (a shorter key must never land on another message).
    const std::string found = table.str(store::mail::ACTNUM) + table.str(store::mail::MSGNUM);
    if (found == key) return true;
    table.go_bottom();
    table.skip(1);
    return false;
}

Change change_message(xbase::WorkArea& table, const std::string& key,
                      const std::function<void()>& change,
                      const std::function<bool()>& still_wanted, bool marked_is_gone) {
    if (!find_message(table, key)) return Change::Gone;
    const bool was_marked = table.deleted();
    Change outcome = Change::InUse;
    // Taking the lock reads the record afresh.
    store::change_record(table, [&] {
        if (marked_is_gone && !was_marked && table.deleted()) {
            outcome = Change::Gone;
            return;
        }
        if (still_wanted && !still_wanted()) {
            outcome = Change::Refused;
            return;
        }
        change();
        outcome = Change::Made;
    });
    return outcome;
}

}  // namespace app
