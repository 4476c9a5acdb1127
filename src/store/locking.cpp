#include "store/locking.h"

namespace store {

bool change_record(xbase::WorkArea& area, const std::function<void()>& change) {
    if (area.eof() || !area.lock()) return false;
    LockRelease release(area);
    change();
    return true;
}

}  // namespace store
