#include "term/form.h"

#include <algorithm>

#include "term/keys.h"

namespace term {

namespace {

// The editable positions of a field, and moves over them.
struct Positions {
    std::vector<std::size_t> index;  // editable positions, ascending

    Positions(const Picture& picture, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            if (!picture.literal(i)) index.push_back(i);
    }
    std::size_t first(std::size_t width) const { return index.empty() ? width : index.front(); }
    std::size_t next(std::size_t pos, std::size_t width) const {
        auto it = std::upper_bound(index.begin(), index.end(), pos);
        return it == index.end() ? width : *it;
    }
    std::size_t prev(std::size_t pos) const {
        auto it = std::lower_bound(index.begin(), index.end(), pos);
        return it == index.begin() ? pos : *(it - 1);
    }
    std::size_t last(std::size_t width) const { return index.empty() ? width : index.back(); }
};

}  // namespace

Form::Form(Console& console) : console_(console) {}

void Form::get(int row, int col, std::string& value, FieldOptions options) {
    fields_.push_back(Field{row, col, &value, Picture(options.picture), std::move(options.valid),
                            options.mask, options.attr});
    draw(fields_.back(), value);
}

void Form::draw(const Field& f, const std::string& text) {
    std::string shown = f.mask ? std::string(text.size(), f.mask) : f.picture.format(text);
    if (f.attr) {
        console_.say_attr(f.row, f.col, shown, *f.attr);
    } else {
        console_.say_enhanced(f.row, f.col, shown);
    }
}

int Form::read() {
    updated_ = false;
    std::vector<Field> fields = std::move(fields_);
    fields_.clear();
    if (fields.empty()) return 0;

    bool insert = false;
    std::size_t current = 0;
    int ended_by = 0;
    while (ended_by == 0) {
        Field& f = fields[current];
        std::string buffer = f.picture.format(*f.value);
        const std::size_t width = buffer.size();
        const Positions positions(f.picture, width);
        std::size_t pos = positions.first(width);

        // Stores the buffer; true when the field may be left.
        auto leave = [&] {
            if (buffer != *f.value) {
                *f.value = buffer;
                updated_ = true;
            }
            if (!f.valid || f.valid(*f.value)) return true;
            pos = positions.first(width);  // refused: typing starts over at the first position
            return false;
        };
        auto delete_at = [&](std::size_t at) {
            std::size_t i = at;
            for (std::size_t n = positions.next(i, width); n < width;
                 i = n, n = positions.next(n, width))
                buffer[i] = buffer[n];
            if (i < width) buffer[i] = ' ';
        };
        auto insert_at = [&](std::size_t at) {
            // Shift the editable positions from `at` one place right; the last one is lost.
            std::size_t i = positions.last(width);
            while (i > at && i < width) {
                std::size_t p = positions.prev(i);
                if (p == i) break;
                buffer[i] = buffer[p];
                i = p;
            }
        };

        bool stay = true;
        while (stay) {
            draw(f, buffer);
            std::size_t shown_pos = width == 0 ? 0 : std::min(pos, width - 1);
            console_.move(f.row, f.col + static_cast<int>(shown_pos));
            int k = console_.inkey(0);
            if (console_.call_binding(k)) continue;
            switch (k) {
                case key::Return:
                case key::Tab:
                    if (!leave()) break;
                    stay = false;
                    if (current + 1 == fields.size())
                        ended_by = key::Return;
                    else
                        ++current;
                    break;
                case key::Down:
                    if (!leave()) break;
                    stay = false;
                    if (current + 1 < fields.size()) ++current;
                    break;
                case key::Up:
                case key::BackTab:
                    if (!leave()) break;
                    stay = false;
                    if (current > 0) --current;
                    break;
                case key::PgDn:
                    if (!leave()) break;
                    stay = false;
                    ended_by = key::PgDn;
                    break;
                case key::Esc:
                    stay = false;
                    ended_by = key::Esc;
                    break;
                case key::Left:
                    pos = pos >= width ? positions.last(width) : positions.prev(pos);
                    break;
                case key::Right:
                    if (pos < width)
                        pos = std::min(positions.next(pos, width), positions.last(width));
                    break;
                case key::Home:
                    pos = positions.first(width);
                    break;
                case key::End: {
                    std::size_t end = buffer.find_last_not_of(' ');
                    pos = end == std::string::npos
                              ? positions.first(width)
                              : std::min(positions.next(end, width), positions.last(width));
                    break;
                }
                case key::Backspace:
                    if (pos > positions.first(width)) {
                        pos = pos >= width ? positions.last(width) : positions.prev(pos);
                        delete_at(pos);
                    }
                    break;
                case key::Del:
                    if (pos < width) delete_at(pos);
                    break;
                case key::Ins:
                    insert = !insert;
                    break;
                default: {
                    if (!key::printable(k) || pos >= width) break;  // a full field waits for Return
                    auto byte = f.picture.accept(pos, static_cast<std::uint8_t>(k));
                    if (!byte) break;
                    if (insert) insert_at(pos);
                    buffer[pos] = static_cast<char>(*byte);
                    pos = positions.next(pos, width);
                    break;
                }
            }
        }
        if (ended_by != key::Esc) draw(f, *f.value);
    }
    for (const Field& f : fields) draw(f, *f.value);
    console_.set_last_key(ended_by);
    return ended_by;
}

}  // namespace term
