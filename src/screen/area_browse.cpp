#include "screen/area_browse.h"

namespace screen {

AreaBrowseSource::AreaBrowseSource(xbase::WorkArea& area, std::string_view key_prefix)
    : area_(area), prefix_(key_prefix) {
    if (!prefix_.empty()) {
        // Seeks compare at most the key's width; so does the range.
        const auto width = static_cast<std::size_t>(area_.index_key(area_.order()).width());
        if (prefix_.size() > width) prefix_.resize(width);
    }
}

bool AreaBrowseSource::in_range() const {
    if (prefix_.empty()) return true;
    if (area_.eof()) return false;
    const std::string key = area_.index_key(area_.order()).key(area_.record());
    return key.compare(0, prefix_.size(), prefix_) == 0;
}

bool AreaBrowseSource::empty() {
    if (!area_.eof() && in_range()) return false;
    go_top();
    return area_.eof();
}

void AreaBrowseSource::go_top() {
    if (prefix_.empty()) {
        area_.go_top();
    } else {
        area_.seek(prefix_);  // not found: eof
    }
}

void AreaBrowseSource::go_bottom() {
    if (prefix_.empty()) {
        area_.go_bottom();
        return;
    }
    // The last row of the range lies just before the first key past it: the prefix with its
    // last byte raised (carrying over bytes that are already the highest).
    std::string past = prefix_;
    while (!past.empty() && static_cast<unsigned char>(past.back()) == 0xFF) past.pop_back();
    if (past.empty()) {
        area_.go_bottom();
    } else {
        past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
        area_.seek(past, /*soft=*/true);
        if (area_.eof()) {
            area_.go_bottom();
        } else {
            area_.skip(-1);
        }
    }
    if (!in_range()) area_.seek(prefix_);  // nothing before: the range is empty or this is it
}

bool AreaBrowseSource::step(long direction) {
    if (area_.eof()) return false;
    const std::uint32_t here = area_.recno();
    area_.skip(direction);
    const bool stopped = direction > 0 ? area_.eof() : area_.bof();
    if (stopped || !in_range()) {
        area_.go_to(here);
        return false;
    }
    return true;
}

long AreaBrowseSource::skip(long n) {
    const long direction = n < 0 ? -1 : 1;
    long moved = 0;
    while (moved != n && step(direction)) moved += direction;
    return moved;
}

void AreaBrowseSource::go_to(std::uint64_t position) {
    area_.go_to(static_cast<std::uint32_t>(position));
}

}  // namespace screen
