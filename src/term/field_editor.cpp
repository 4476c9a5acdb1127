/*
 * Edits a text of fixed width by moving characters only between the positions the picture leaves
 * open. Those positions are collected once, in ascending order, and cursor moves, deletion and
 * insertion all step through them with next() and prev(), which is how literals stay put. The
 * width doubles as the cursor value for a full field.
 */
#include "term/field_editor.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "term/keys.h"

namespace term {

FieldEditor::FieldEditor(Picture picture, std::string text)
    : picture_(std::move(picture)), text_(std::move(text)) {
    for (std::size_t i = 0; i < text_.size(); ++i)
        if (!picture_.literal(i)) editable_.push_back(i);
    cursor_ = first();
}

std::size_t FieldEditor::first() const {
    return editable_.empty() ? width() : editable_.front();
}

std::size_t FieldEditor::last() const {
    return editable_.empty() ? width() : editable_.back();
}

// With positions 0, 1, 3, 4 in a width of 5, next(1) is 3 and next(4) is 5, the width.
std::size_t FieldEditor::next(std::size_t pos) const {
    auto it = std::upper_bound(editable_.begin(), editable_.end(), pos);
    return it == editable_.end() ? width() : *it;
}

std::size_t FieldEditor::prev(std::size_t pos) const {
    auto it = std::lower_bound(editable_.begin(), editable_.end(), pos);
    return it == editable_.begin() ? pos : *(it - 1);
}

std::size_t FieldEditor::before_cursor() const {
    return cursor_ >= width() ? last() : prev(cursor_);
}

std::size_t FieldEditor::cursor_column() const {
    return width() == 0 ? 0 : std::min(cursor_, width() - 1);
}

void FieldEditor::handle_key(int k, bool insert) {
    switch (k) {
        case key::Left:
            cursor_ = before_cursor();
            break;
        case key::Right:
            if (cursor_ < width()) cursor_ = std::min(next(cursor_), last());
            // Capped at the last position: Right does not enter the full state, typing does.
            break;
        case key::Home:
            cursor_ = first();
            break;
        case key::End:
            move_to_end();
            break;
        case key::Backspace:
            if (cursor_ > first()) {
                cursor_ = before_cursor();
                delete_at(cursor_);
            }
            break;
        case key::Del:
            if (cursor_ < width()) delete_at(cursor_);
            break;
        default:
            type(k, insert);
            break;
    }
}

bool FieldEditor::put(int k, bool insert) {
    if (!key::printable(k) || cursor_ >= width()) return false;
    if (!picture_.accept(cursor_, static_cast<std::uint8_t>(k))) return false;
    // Checked before type() changes anything, since open_at would drop this character.
    if (insert && text_[last()] != ' ') return false;
    type(k, insert);
    return true;
}

// Just after the last character that is not blank, on an editable position.
void FieldEditor::move_to_end() {
    std::size_t end = text_.find_last_not_of(' ');
    // A trailing literal counts as not blank: in "(   )" end is 4, next gives 5, and the cursor
    // lands on 3.
    cursor_ = end == std::string::npos ? first() : std::min(next(end), last());
}

void FieldEditor::type(int k, bool insert) {
    if (!key::printable(k) || cursor_ >= width()) return;  // a full field waits to be left
    auto byte = picture_.accept(cursor_, static_cast<std::uint8_t>(k));
    if (!byte) return;
    // Must precede the store, or the new character would be shifted along and the old one lost.
    if (insert) open_at(cursor_);
    text_[cursor_] = static_cast<char>(*byte);
    cursor_ = next(cursor_);
}

// Shifts the editable positions after `at` one place left; the last one becomes blank.
void FieldEditor::delete_at(std::size_t at) {
    std::size_t i = at;
    // Deleting at 1 in "12-34", with the dash literal, gives "13-4 ".
    for (std::size_t n = next(i); n < width(); i = n, n = next(n)) text_[i] = text_[n];
    if (i < width()) text_[i] = ' ';
}

// Shifts the editable positions from `at` one place right; the last one is lost.
void FieldEditor::open_at(std::size_t at) {
    std::size_t i = last();
    // Works from the right so that each character is copied before it is overwritten: opening
    // "12-3 " at 0 gives "11-23", and the caller then replaces position 0.
    while (i > at && i < width()) {
        std::size_t p = prev(i);
        // prev() returns its argument when nothing precedes it; without this the loop would not
        // end.
        if (p == i) break;
        text_[i] = text_[p];
        i = p;
    }
}

}  // namespace term
