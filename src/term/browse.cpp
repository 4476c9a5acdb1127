#include "term/browse.h"

#include <algorithm>

#include "term/keys.h"

namespace term {

namespace {

constexpr std::string_view kColumnSeparator = " \xB3 ";
constexpr char kHeadingRule = '\xCD';
constexpr char kHeadingJoint = '\xD1';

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
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    const int width = right - left + 1;
    const bool headings = bottom - top >= 2;
    const int first_row = headings ? top + 2 : top;
    const int visible = bottom - first_row + 1;

    // Column widths: the wider of the heading and the text on the starting row.
    std::vector<int> widths;
    const bool empty_at_start = source.empty();
    for (const BrowseColumn& c : columns) {
        int w = static_cast<int>(c.heading.size());
        if (!empty_at_start && c.text) w = std::max(w, static_cast<int>(c.text().size()));
        widths.push_back(w);
    }

    std::size_t first_col = 0;
    int row_in_window = 0;

    // Lays the visible columns out into one line of the window's width.
    auto line = [&](auto&& cell_text, std::string_view separator) {
        std::string out;
        for (std::size_t i = first_col; i < columns.size(); ++i) {
            if (i > first_col) out += separator;
            std::string t = cell_text(i);
            t.resize(static_cast<std::size_t>(widths[i]), ' ');
            out += t;
            if (static_cast<int>(out.size()) >= width) break;
        }
        out.resize(static_cast<std::size_t>(width), ' ');
        return out;
    };
    auto fits = [&] {
        int total = 0;
        for (std::size_t i = first_col; i < columns.size(); ++i)
            total += widths[i] + (i > first_col ? static_cast<int>(kColumnSeparator.size()) : 0);
        return total <= width;
    };

    auto draw = [&] {
        if (headings) {
            console.screen().write(top, left,
                                   line([&](std::size_t i) { return columns[i].heading; }, "   "),
                                   console.standard());
            std::string rule(static_cast<std::size_t>(width), kHeadingRule);
            int col = 0;
            for (std::size_t i = first_col; i + 1 < columns.size(); ++i) {
                col += widths[i] + (i > first_col ? 3 : 0);
                if (col + 1 < width) rule[static_cast<std::size_t>(col + 1)] = kHeadingJoint;
            }
            console.screen().write(top + 1, left, rule, console.standard());
        }
        std::string blank(static_cast<std::size_t>(width), ' ');
        if (source.empty()) {
            for (int i = 0; i < visible; ++i)
                console.screen().write(first_row + i, left, blank, console.standard());
            console.move(first_row, left);
            return;
        }
        const std::uint64_t here = source.position();
        row_in_window = static_cast<int>(-source.skip(-row_in_window));
        bool rows_left = true;
        for (int i = 0; i < visible; ++i) {
            if (i > 0 && rows_left) rows_left = source.skip(1) == 1;
            if (!rows_left) {
                console.screen().write(first_row + i, left, blank, console.standard());
                continue;
            }
            std::string text = line(
                [&](std::size_t c) { return columns[c].text ? columns[c].text() : std::string(); },
                kColumnSeparator);
            console.screen().write(first_row + i, left, text,
                                   i == row_in_window ? console.enhanced() : console.standard());
        }
        source.go_to(here);
        console.move(first_row + row_in_window, left);
    };

    for (;;) {
        draw();
        int k = console.inkey(0);
        if (console.call_binding(k)) continue;
        switch (k) {
            case key::Return:
            case key::Esc:
                return k;
            case key::Down:
                if (!source.empty() && source.skip(1) == 1)
                    row_in_window = std::min(row_in_window + 1, visible - 1);
                break;
            case key::Up:
                if (!source.empty() && source.skip(-1) == -1)
                    row_in_window = std::max(row_in_window - 1, 0);
                break;
            case key::PgDn:
                if (!source.empty()) source.skip(visible);
                break;
            case key::PgUp:
                if (!source.empty()) source.skip(-visible);
                break;
            case key::Home:
            case key::CtrlPgUp:
                if (!source.empty()) source.go_top();
                row_in_window = 0;
                break;
            case key::End:
            case key::CtrlPgDn:
                if (!source.empty()) source.go_bottom();
                row_in_window = visible - 1;
                break;
            case key::Right:
                if (!fits() && first_col + 1 < columns.size()) ++first_col;
                break;
            case key::Left:
                if (first_col > 0) --first_col;
                break;
            default:
                break;
        }
    }
}

}  // namespace term
