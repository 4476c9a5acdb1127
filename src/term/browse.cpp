#include "term/browse.h"

#include <algorithm>
#include <string_view>

#include "term/cp437.h"
#include "term/keys.h"
#include "term/view.h"

namespace term {

namespace {

constexpr char kColumnSeparatorChars[] = {' ', box::kLightVertical, ' '};
constexpr std::string_view kColumnSeparator{kColumnSeparatorChars, 3};
constexpr std::string_view kHeadingSeparator = "   ";
constexpr char kHeadingRule = box::kDoubleHorizontal;
constexpr char kHeadingJoint = box::kDownSingleHorizontalDouble;

// The window's place on the screen: the rectangle, and the lines its rows take below the
// headings (the headings and their rule need three lines or more; the window shows a row in
// any case).
struct BrowseLayout {
    int top, left, width;
    bool headings;
    int first_row, rows;

    static BrowseLayout of(int top, int left, int bottom, int right) {
        if (top > bottom) std::swap(top, bottom);
        if (left > right) std::swap(left, right);
        const bool headings = bottom - top >= 2;
        const int first_row = headings ? top + 2 : top;
        return {top, left, right - left + 1, headings, first_row, bottom - first_row + 1};
    }
};

// The browse window over a source: its layout, the column widths, the first column shown, and
// the line of the window that the source's current row stands on.
//
// Invariant between two keys: 0 <= line_ < rows; after a draw, the source's current row is shown
// on line line_ and the lines above it show the rows before it (line_ is pulled up when the
// source has fewer rows before it), and the source is back on the row it was on; first_col_ is
// a column index (or 0 with no columns); ended_by_ is 0 while the window goes on, else Return
// or Esc.
class BrowseWindow final : public View {
  public:
    BrowseWindow(Console& console, BrowseSource& source, BrowseLayout layout,
                 const std::vector<BrowseColumn>& columns);

    void draw() override;
    bool handle_key(int k) override;
    int ended_by() const { return ended_by_; }

  private:
    template <class CellText>
    std::string line(CellText cell_text, std::string_view separator) const;
    bool columns_fit() const;
    void draw_headings();
    void draw_rows();
    void blank_line(int i);
    void move_highlight(int k);

    Console& console_;
    BrowseSource& source_;
    const BrowseLayout layout_;
    const std::vector<BrowseColumn>& columns_;
    std::vector<int> widths_;
    std::size_t first_col_ = 0;
    int line_ = 0;
    int ended_by_ = 0;
};

// Column widths: the wider of the heading and the text on the starting row.
BrowseWindow::BrowseWindow(Console& console, BrowseSource& source, BrowseLayout layout,
                           const std::vector<BrowseColumn>& columns)
    : console_(console), source_(source), layout_(layout), columns_(columns) {
    const bool empty = source_.empty();
    for (const BrowseColumn& c : columns_) {
        int w = static_cast<int>(c.heading.size());
        if (!empty && c.text) w = std::max(w, static_cast<int>(c.text().size()));
        widths_.push_back(w);
    }
}

// Lays the visible columns out into one line of the window's width.
template <class CellText>
std::string BrowseWindow::line(CellText cell_text, std::string_view separator) const {
    std::string out;
    for (std::size_t i = first_col_; i < columns_.size(); ++i) {
        if (i > first_col_) out += separator;
        std::string t = cell_text(i);
        t.resize(static_cast<std::size_t>(widths_[i]), ' ');
        out += t;
        if (static_cast<int>(out.size()) >= layout_.width) break;
    }
    out.resize(static_cast<std::size_t>(layout_.width), ' ');
    return out;
}

bool BrowseWindow::columns_fit() const {
    int total = 0;
    for (std::size_t i = first_col_; i < columns_.size(); ++i)
        total += widths_[i] + (i > first_col_ ? static_cast<int>(kColumnSeparator.size()) : 0);
    return total <= layout_.width;
}

void BrowseWindow::draw() {
    if (layout_.headings) draw_headings();
    draw_rows();
}

// The headings, and the rule under them with a joint below each column separator.
void BrowseWindow::draw_headings() {
    const auto heading = [this](std::size_t i) { return columns_[i].heading; };
    console_.screen().write(layout_.top, layout_.left, line(heading, kHeadingSeparator),
                            console_.standard());
    std::string rule(static_cast<std::size_t>(layout_.width), kHeadingRule);
    const int separator = static_cast<int>(kColumnSeparator.size());
    int col = 0;
    for (std::size_t i = first_col_; i + 1 < columns_.size(); ++i) {
        col += widths_[i] + (i > first_col_ ? separator : 0);
        if (col + 1 < layout_.width) rule[static_cast<std::size_t>(col + 1)] = kHeadingJoint;
    }
    console_.screen().write(layout_.top + 1, layout_.left, rule, console_.standard());
}

void BrowseWindow::blank_line(int i) {
    console_.screen().write(layout_.first_row + i, layout_.left,
                            std::string(static_cast<std::size_t>(layout_.width), ' '),
                            console_.standard());
}

// The rows from line_ lines above the current one, the current one highlighted.
void BrowseWindow::draw_rows() {
    if (source_.empty()) {
        for (int i = 0; i < layout_.rows; ++i) blank_line(i);
        console_.move(layout_.first_row, layout_.left);
        return;
    }
    const auto cell = [this](std::size_t c) {
        return columns_[c].text ? columns_[c].text() : std::string();
    };
    const std::uint64_t here = source_.position();
    line_ = static_cast<int>(-source_.skip(-line_));
    bool rows_left = true;
    for (int i = 0; i < layout_.rows; ++i) {
        if (i > 0 && rows_left) rows_left = source_.skip(1) == 1;
        if (!rows_left) {
            blank_line(i);
            continue;
        }
        // The highlight is reverse on a display without colours too, whose pick-list colours
        // (both halves normal there) would not show it.
        console_.say_attr(layout_.first_row + i, layout_.left, line(cell, kColumnSeparator),
                          i == line_ ? console_.enhanced() : console_.standard(),
                          i == line_ ? Emphasis::Reverse : Emphasis::None);
    }
    source_.go_to(here);
    console_.move(layout_.first_row + line_, layout_.left);
}

bool BrowseWindow::handle_key(int k) {
    switch (k) {
        case key::Return:
        case key::Esc:
            ended_by_ = k;  // the source stays on the highlighted row
            return true;
        case key::Right:
            if (!columns_fit() && first_col_ + 1 < columns_.size()) ++first_col_;
            return false;
        case key::Left:
            if (first_col_ > 0) --first_col_;
            return false;
        default:
            move_highlight(k);
            return false;
    }
}

// The moving keys: the source moves, and the highlight with it within the window.
void BrowseWindow::move_highlight(int k) {
    const bool rows = !source_.empty();
    const int rows_shown = layout_.rows;
    switch (k) {
        case key::Down:
            if (rows && source_.skip(1) == 1) line_ = std::min(line_ + 1, rows_shown - 1);
            break;
        case key::Up:
            if (rows && source_.skip(-1) == -1) line_ = std::max(line_ - 1, 0);
            break;
        case key::PgDn:
            if (rows) source_.skip(rows_shown);
            break;
        case key::PgUp:
            if (rows) source_.skip(-rows_shown);
            break;
        case key::Home:
        case key::CtrlPgUp:
            if (rows) source_.go_top();
            line_ = 0;
            break;
        case key::End:
        case key::CtrlPgDn:
            if (rows) source_.go_bottom();
            line_ = rows_shown - 1;
            break;
        default:
            break;
    }
}

}  // namespace

long VectorSource::skip(long n) {
    if (count_ == 0) return 0;
    long target = static_cast<long>(index_) + n;
    target = std::clamp(target, 0L, static_cast<long>(count_) - 1);
    long moved = target - static_cast<long>(index_);
    index_ = static_cast<std::size_t>(target);
    return moved;
}

int browse(Console& console, BrowseSource& source, int top, int left, int bottom, int right,
           const std::vector<BrowseColumn>& columns) {
    BrowseWindow window(console, source, BrowseLayout::of(top, left, bottom, right), columns);
    run(console, window);
    return window.ended_by();
}

}  // namespace term
