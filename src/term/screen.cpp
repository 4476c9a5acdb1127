/*
 * Holds the text screen in memory as one row-major array of cells, so a cell sits at row * kCols +
 * col. Single-cell drawing goes through put, which drops positions off the screen; fill and save
 * instead clip their rectangle first and then index the array directly. Drawing that goes through
 * put or fill advances the version counter. A saved region carries its clipped corners, which lets
 * restore put the cells back where they came from.
 */
#include "term/screen.h"

#include <algorithm>

namespace term {

namespace {

bool on_screen(int row, int col) {
    return row >= 0 && row < kRows && col >= 0 && col < kCols;
}

// Cuts a rectangle to the screen; false when nothing of it is on screen.
bool clip(int& top, int& left, int& bottom, int& right) {
    // Corners may come in either order. Swapping has to precede the clamping, because afterwards
    // top > bottom means the area is off screen: rows 30 to 40 on a 25-row screen become 30 to 24.
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kCols - 1);
    return top <= bottom && left <= right;
}

}  // namespace

Screen::Screen() : cells_(kRows * kCols) {}

Cell Screen::at(int row, int col) const {
    if (!on_screen(row, col)) return Cell{};
    return cells_[row * kCols + col];
}

void Screen::put(int row, int col, Cell cell) {
    if (!on_screen(row, col)) return;
    cells_[row * kCols + col] = cell;
    ++version_;
}

int Screen::write(int row, int col, std::string_view text, std::uint8_t attr, bool reverse) {
    int c = col;
    for (char ch : text) {
        put(row, c, Cell{static_cast<std::uint8_t>(ch), attr, reverse});
        ++c;
    }
    // Text does not wrap, and the result counts dropped characters too: five characters at column
    // 78 of 80 show two and return 83.
    return c;
}

void Screen::fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr,
                  bool reverse) {
    if (!clip(top, left, bottom, right)) return;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[r * kCols + c] = Cell{ch, attr, reverse};
    ++version_;
}

void Screen::frame(int top, int left, int bottom, int right, std::string_view border,
                   std::uint8_t attr, bool reverse) {
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    // Border characters run clockwise from the top left corner. A short string repeats its last
    // character, so with two characters part(5) gives border[1].
    auto part = [&](std::size_t i) -> std::uint8_t {
        if (border.empty()) return ' ';
        return static_cast<std::uint8_t>(
            border[std::min(i, std::min<std::size_t>(border.size(), 8) - 1)]);
    };
    // A ninth character fills the inside. The size test matters because fill swaps reversed
    // corners: a one-row frame at row 5 would otherwise fill rows 4 to 6.
    if (border.size() > 8 && bottom - top >= 2 && right - left >= 2)
        fill(top + 1, left + 1, bottom - 1, right - 1, static_cast<std::uint8_t>(border[8]), attr,
             reverse);
    for (int c = left + 1; c < right; ++c) {
        put(top, c, Cell{part(1), attr, reverse});
        if (bottom != top) put(bottom, c, Cell{part(5), attr, reverse});
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, Cell{part(7), attr, reverse});
        if (right != left) put(r, right, Cell{part(3), attr, reverse});
    }
    put(top, left, Cell{part(0), attr, reverse});
    if (right != left) put(top, right, Cell{part(2), attr, reverse});
    if (bottom != top) {
        put(bottom, left, Cell{part(6), attr, reverse});
        if (right != left) put(bottom, right, Cell{part(4), attr, reverse});
    }
}

SavedRegion Screen::save(int top, int left, int bottom, int right) const {
    SavedRegion region;
    if (!clip(top, left, bottom, right)) return region;
    region.top = top;
    region.left = left;
    region.bottom = bottom;
    region.right = right;
    region.cells.reserve(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1)));
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) region.cells.push_back(cells_[r * kCols + c]);
    return region;
}

void Screen::restore(const SavedRegion& region) {
    if (region.empty()) return;
    std::size_t i = 0;
    for (int r = region.top; r <= region.bottom; ++r)
        for (int c = region.left; c <= region.right; ++c) {
            if (i >= region.cells.size()) return;
            if (on_screen(r, c)) cells_[r * kCols + c] = region.cells[i];
            // Advances for off-screen cells as well, keeping the index in step with the row-major
            // order save used.
            ++i;
        }
    ++version_;
}

std::string Screen::row_text(int row) const {
    std::string s(kCols, ' ');
    if (row < 0 || row >= kRows) return s;
    for (int c = 0; c < kCols; ++c) s[c] = static_cast<char>(cells_[row * kCols + c].ch);
    return s;
}

std::string Screen::text() const {
    std::string s;
    for (int r = 0; r < kRows; ++r) {
        if (r) s += '\n';
        s += row_text(r);
    }
    return s;
}

bool Screen::find(std::string_view text, int* row, int* col) const {
    if (text.empty()) return false;
    for (int r = 0; r < kRows; ++r) {
        // Rows are searched separately, so text running over a row end is not found. One byte per
        // cell makes the match offset the column.
        auto pos = row_text(r).find(text);
        if (pos != std::string::npos) {
            if (row) *row = r;
            if (col) *col = static_cast<int>(pos);
            return true;
        }
    }
    return false;
}

}  // namespace term
