// Entry forms: pending entry fields and the read that edits them all.
//
// A field shows the caller's string variable at (row, col) in the enhanced colour; its width
// is the variable's length. The read rules:
// - Return, Down and Tab go to the next field, Up and Shift-Tab to the previous one (staying
//   on the first); Return or Tab on the last field ends the read (Down stays there); PgDn
//   ends it from any field.
// - Leaving a field (by any of those keys) stores its text into the variable and then checks
//   its validity condition; while that is false the cursor stays in the field (back at its
//   first position, so the answer can simply be typed again).
// - Esc ends the read (dropping the current field's unstored edit) unless Esc is bound.
// - A bound key runs its procedure; the field is redrawn afterwards.
// - Typing at the last position of a field fills it and the cursor waits there for Return;
//   further characters are refused (they never reach another field).
// - Editing keys: Left, Right, Home, End, Backspace, Del, Ins (toggles insert/overwrite; the
//   cursor shape is not changed).
// - A paste is text for the field being edited, never keys: its characters go in as typed
//   ones would (a tab as a blank); a line end moves to the next field as Return would, but
//   never ends the read, and the line end that closes the paste on the last field is nothing
//   more. What does not fit (beyond the field's width, refused by its picture, past the last
//   field, or stopped by a validity condition that refuses the field) is dropped with the
//   bell. A field that answers a question (FieldOptions::answer) takes no paste at all.
// On a display without colours the field being edited shows in reverse video and the others
// do not (the monochrome scheme gives them all one attribute).
// After the read the pending fields are gone; the key that ended it is returned and is the
// console's last key.
// The read is a view (term/view.h): the field-to-field rules are Form::Reader in form.cpp, the
// editing of one field is term/field_editor.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/console.h"
#include "term/picture.h"

namespace term {

struct FieldOptions {
    std::string picture;
    // Validity condition, given the field's text; the field cannot be left while false.
    std::function<bool(const std::string&)> valid;
    // When non-zero, every cell of the field shows this character instead of the text.
    char mask = 0;
    // When set, the field is drawn in this attribute instead of the console's enhanced colour
    // at the time of drawing (a field read in a colour of its own among others).
    std::optional<std::uint8_t> attr = std::nullopt;
    // The field answers a question (yes or no, a choice): a paste is dropped there whole, so
    // that no pasted text answers it.
    bool answer = false;
};

class Form {
  public:
    explicit Form(Console& console);

    // Adds a pending field and shows it. The variable must outlive the read.
    void get(int row, int col, std::string& value, FieldOptions options = {});
    void get(int row, int col, std::string& value, std::string_view picture,
             std::function<bool(const std::string&)> valid = {}) {
        get(row, col, value, FieldOptions{std::string(picture), std::move(valid), 0, {}});
    }

    // Edits the pending fields; returns the key that ended the read: Return (left the last
    // field), PgDn, or Esc. With no pending field, returns 0 at once.
    int read();
    // Whether the last read changed any variable.
    bool updated() const { return updated_; }
    // Drops the pending fields without reading.
    void clear() { fields_.clear(); }
    bool empty() const { return fields_.empty(); }

  private:
    struct Field {
        int row, col;
        std::string* value;
        Picture picture;
        std::function<bool(const std::string&)> valid;
        char mask;
        std::optional<std::uint8_t> attr;
        bool answer;
    };
    // The read in progress over the fields taken from the pending list (form.cpp).
    class Reader;

    // Shows a field; `editing` marks the field being edited (term/screen.h Cell::reverse).
    void draw(const Field& f, const std::string& text, bool editing = false);

    Console& console_;
    std::vector<Field> fields_;
    bool updated_ = false;
};

}  // namespace term
