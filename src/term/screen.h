// The text screen model: 25 rows x 80 columns of cells, each a code page 437 character byte, a
// PC text attribute byte (low nibble foreground with the intensity bit 0x08, bits 4-6
// background, bit 7 blink) and a reverse-video mark. Every drawing operation writes here; a
// backend shows the model.
// Invariant: every operation clips at the screen edge; no write ever lands out of bounds, and
// a rectangle given with its corners swapped or partly off screen is cut to what is on screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/cp437.h"

namespace term {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

inline constexpr std::uint8_t kDefaultAttr = 0x07;  // light grey on black

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = kDefaultAttr;
    // Shown in reverse video on a display without colours whatever the attribute says: the
    // field being edited and the reverse-video switch, which the monochrome scheme's attributes
    // cannot tell from what surrounds them. A colour display shows the attribute alone (and the
    // console marks cells only on a display without colours).
    bool reverse = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Border strings in the order top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left; a ninth character, when present, fills the inside.
inline constexpr char kSingleFrameChars[] = {
    box::kLightDownRight, box::kLightHorizontal, box::kLightDownLeft, box::kLightVertical,
    box::kLightUpLeft,    box::kLightHorizontal, box::kLightUpRight,  box::kLightVertical};
inline constexpr char kDoubleFrameChars[] = {
    box::kDoubleDownRight, box::kDoubleHorizontal, box::kDoubleDownLeft, box::kDoubleVertical,
    box::kDoubleUpLeft,    box::kDoubleHorizontal, box::kDoubleUpRight,  box::kDoubleVertical};
inline constexpr std::string_view kSingleFrame{kSingleFrameChars, sizeof kSingleFrameChars};
inline constexpr std::string_view kDoubleFrame{kDoubleFrameChars, sizeof kDoubleFrameChars};

// A saved rectangle: the cells of rows top..bottom, columns left..right (inclusive, already
// clipped to the screen). Restoring puts back characters and attributes exactly.
struct SavedRegion {
    int top = 0, left = 0, bottom = -1, right = -1;
    std::vector<Cell> cells;  // row-major
    bool empty() const { return cells.empty(); }
};

class Screen {
  public:
    Screen();

    Cell at(int row, int col) const;  // outside the screen: a blank default cell
    void put(int row, int col, Cell cell);

    // Writes text from (row, col) in attr (and the reverse mark), clipped at the right edge (no
    // wrap). Returns the column just after the text (may be kCols or beyond when clipped).
    int write(int row, int col, std::string_view text, std::uint8_t attr, bool reverse = false);

    // Fills the rectangle with ch in attr (and the reverse mark).
    void fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr,
              bool reverse = false);

    // Draws a frame from an eight-character border string; a ninth character fills the inside.
    // Shorter border strings repeat their last character for the missing positions.
    void frame(int top, int left, int bottom, int right, std::string_view border, std::uint8_t attr,
               bool reverse = false);

    SavedRegion save(int top, int left, int bottom, int right) const;
    SavedRegion save_all() const { return save(0, 0, kRows - 1, kCols - 1); }
    void restore(const SavedRegion& region);

    // The characters of one row as code page 437 bytes (80 of them), and all rows joined by
    // '\n'. For tests and for the headless backend.
    std::string row_text(int row) const;
    std::string text() const;
    // Where text first appears on screen (row-major search, never across rows); false if not.
    bool find(std::string_view text, int* row = nullptr, int* col = nullptr) const;

    // Bumped by every change; lets a backend skip redraws of an unchanged model.
    std::uint64_t version() const { return version_; }

    friend bool operator==(const Screen& a, const Screen& b) { return a.cells_ == b.cells_; }

  private:
    std::vector<Cell> cells_;
    std::uint64_t version_ = 0;
};

}  // namespace term
