// The browse window over an abstract source of rows (a table's work area, or a list in a test).
//
// The window: headings on the top row of the rectangle, a rule under them, one line per row
// below, columns separated by a vertical line; the highlighted row in the enhanced colour.
// Keys: Up, Down, PgUp, PgDn move; Home/Ctrl-PgUp and End/Ctrl-PgDn go to the first and the
// last row; Left and Right scroll the columns when they are wider than the window; Return or
// Esc end it, leaving the source on the highlighted row; the key is returned and is the last
// key. Bound keys run their procedures (the window is redrawn afterwards).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "term/console.h"

namespace term {

// A cursor over ordered rows. Contract: the source is always on a row unless it is empty;
// skip never moves past the first or the last row.
class BrowseSource {
  public:
    virtual ~BrowseSource() = default;
    virtual bool empty() = 0;
    virtual void go_top() = 0;
    virtual void go_bottom() = 0;
    // Moves n rows (negative = back) as far as there are rows; returns how far it moved.
    virtual long skip(long n) = 0;
    // The identity of the current row (a record number), and the way back to it.
    virtual std::uint64_t position() = 0;
    virtual void go_to(std::uint64_t position) = 0;
};

struct BrowseColumn {
    std::string heading;
    std::function<std::string()> text;  // evaluated with the source on the row to show
};

int browse(Console& console, BrowseSource& source, int top, int left, int bottom, int right,
           const std::vector<BrowseColumn>& columns);

// A source over a vector, for tests and small fixed lists; the current index is its position.
class VectorSource : public BrowseSource {
  public:
    explicit VectorSource(std::size_t count) : count_(count) {}
    bool empty() override { return count_ == 0; }
    void go_top() override { index_ = 0; }
    void go_bottom() override { index_ = count_ == 0 ? 0 : count_ - 1; }
    long skip(long n) override;
    std::uint64_t position() override { return index_; }
    void go_to(std::uint64_t position) override { index_ = static_cast<std::size_t>(position); }
    std::size_t index() const { return index_; }
    void set_count(std::size_t count) { count_ = count; }

  private:
    std::size_t count_;
    std::size_t index_ = 0;
};

}  // namespace term
