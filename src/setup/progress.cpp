/*
 * Redraws one terminal line as work is counted: step sets the total, advance redraws when the
 * percentage changes, and finish ends the line.
 */
#include "setup/progress.h"

#include <algorithm>

namespace setup {

namespace {

int percent_of(std::uint64_t done, std::uint64_t total) {
    // A step without work counts as complete. Division rounds down, so 299 of 300 is still 99.
    if (total == 0) return 100;
    return static_cast<int>(std::min(done, total) * 100 / total);
}

}  // namespace

void Progress::step(std::string what, std::uint64_t total, std::string unit) {
    what_ = std::move(what);
    unit_ = std::move(unit);
    total_ = total;
    done_ = 0;
    // No real percentage is -1, so advance(0) is sure to draw.
    percent_ = -1;
    advance(0);
}

void Progress::advance(std::uint64_t done) {
    if (!shown_) return;
    done_ = std::min(done, total_);
    const int percent = percent_of(done_, total_);
    if (percent == percent_) return;
    percent_ = percent;
    draw();
}

void Progress::draw() {
    std::string line = what_ + ": ";
    if (unit_.empty())
        line += std::to_string(percent_) + "%";
    else
        line += std::to_string(done_) + " of " + std::to_string(total_) + " " + unit_ + " (" +
                std::to_string(percent_) + "%)";
    const std::size_t width = line.size();
    // Spaces cover what a longer line left behind: 24 characters after 30 get 6.
    if (width < width_) line.append(width_ - width, ' ');
    width_ = width;
    out_ << '\r' << line << std::flush;
    drawn_ = true;
}

void Progress::finish() {
    if (!drawn_) return;
    out_ << '\n' << std::flush;
    drawn_ = false;
    width_ = 0;
}

}  // namespace setup
