#include "term/browse.h"

namespace term {

long VectorSource::skip(long n) {
    if (count_ == 0) return 0;
    long target = static_cast<long>(index_) + n;
    if (target < 0) target = 0;
    if (target > static_cast<long>(count_) - 1) target = static_cast<long>(count_) - 1;
    long moved = target - static_cast<long>(index_);
    index_ = static_cast<std::size_t>(target);
    return moved;
}

int browse(Console& console, BrowseSource& source, int top, int left, int bottom, int right,
           const std::vector<BrowseColumn>& columns) {
    (void)source;
    (void)top;
    (void)left;
    (void)bottom;
    (void)right;
    (void)columns;
    return console.last_key();
}

}  // namespace term
