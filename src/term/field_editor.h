// One entry field being edited: its text under the picture, the cursor, and the editing keys
// (Left, Right, Home, End, Backspace, Del, and typed characters in insert or overwrite mode).
//
// Invariant between two keys: the text keeps the width it started with and every literal
// position of the picture keeps its character; the cursor is on an editable position, or at
// the width (the last editable position has been typed into, or the picture leaves none): a
// full field takes no more characters and waits for the key that leaves it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "term/picture.h"

namespace term {

class FieldEditor {
  public:
    // text is the field's value as shown through the picture; the cursor starts on the first
    // editable position.
    FieldEditor(Picture picture, std::string text);

    const std::string& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    // The cell of the field the cursor is shown on: a full field shows it on its last cell.
    std::size_t cursor_column() const;

    // Back to the first editable position (a refused answer is typed again from there).
    void restart() { cursor_ = first(); }
    // Applies an editing key; any other key leaves the field as it is.
    void handle_key(int k, bool insert);
    // Puts one pasted character at the cursor as typing it would; false (and the field as it
    // was) where it does not fit: no printable character, a full field, refused by the
    // picture, or in insert mode a character of the field's own that it would push out.
    bool put(int k, bool insert);

  private:
    std::size_t width() const { return text_.size(); }
    std::size_t first() const;
    std::size_t last() const;
    // The editable position after pos (the width when none), and the one before it (pos when
    // none).
    std::size_t next(std::size_t pos) const;
    std::size_t prev(std::size_t pos) const;
    // The editable position a backward move goes to from the cursor.
    std::size_t before_cursor() const;

    void move_to_end();
    void type(int k, bool insert);
    void delete_at(std::size_t at);
    void open_at(std::size_t at);

    Picture picture_;
    std::string text_;
    std::vector<std::size_t> editable_;  // the editable positions, ascending
    std::size_t cursor_;
};

}  // namespace term
