// A browse source over a table's work area: the rows a browse window offers are the records
// the area itself would visit, in its active index order (record order without one), with its
// filter and its hiding of deleted records. Optionally the rows are limited to a key range:
// the records whose active index key begins with a given prefix (one user's rows of a table
// keyed on the user's key name); a key range needs an active index.
//
// Invariant (the browse contract): the area stays on an offered row unless there is none;
// skip moves only as far as there are offered rows, and says how far it went. Rows are
// identified by their record numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/browse.h"
#include "xbase/workarea.h"

namespace screen {

class AreaBrowseSource : public term::BrowseSource {
  public:
    explicit AreaBrowseSource(xbase::WorkArea& area, std::string_view key_prefix = {});

    // True when no row is offered. When the area is not on an offered row (at the end of the
    // table, say), this puts it on the first one there is.
    bool empty() override;
    void go_top() override;
    void go_bottom() override;
    long skip(long n) override;
    std::uint64_t position() override { return area_.recno(); }
    void go_to(std::uint64_t position) override;

    // Whether the area's current record lies in the key range (always, without a range).
    bool in_range() const;

  private:
    bool step(long direction);  // one row; false (and back where it was) at either end

    xbase::WorkArea& area_;
    std::string prefix_;
};

}  // namespace screen
