#include "term/form.h"

#include <algorithm>

#include "term/field_editor.h"
#include "term/keys.h"
#include "term/view.h"

namespace term {

// The field-to-field rules of one read: which field is current, the keys that leave it and
// where they go, and when the read ends and with which key. Insert mode belongs to the read
// and carries from field to field.
//
// Invariant between two keys: current_ < fields_.size(); editor_ holds the current field's text
// as edited so far, started from its variable when the field was entered (the variable takes
// it only when a key leaves the field); every other field was last drawn from its variable;
// ended_by_ is 0 while the read goes on, else Return, PgDn or Esc.
class Form::Reader final : public View {
  public:
    Reader(Form& form, std::vector<Field>& fields)
        : form_(form), fields_(fields), editor_(editor_for(fields.front())) {}

    void draw() override;
    bool handle_key(int k) override;
    bool paste(std::string_view text) override;
    int ended_by() const { return ended_by_; }

  private:
    static FieldEditor editor_for(const Field& f) {
        return FieldEditor(f.picture, f.picture.format(*f.value));
    }
    bool leave(std::size_t next, int end_key);

    Form& form_;
    std::vector<Field>& fields_;
    std::size_t current_ = 0;
    FieldEditor editor_;
    bool insert_ = false;
    int ended_by_ = 0;
};

void Form::Reader::draw() {
    const Field& f = fields_[current_];
    form_.draw(f, editor_.text(), true);
    form_.console_.move(f.row, f.col + static_cast<int>(editor_.cursor_column()));
}

bool Form::Reader::handle_key(int k) {
    const std::size_t last = fields_.size() - 1;
    switch (k) {
        case key::Return:
        case key::Tab:
            return current_ == last ? leave(current_, key::Return) : leave(current_ + 1, 0);
        case key::Down:
            return leave(std::min(current_ + 1, last), 0);
        case key::Up:
        case key::BackTab:
            return leave(current_ > 0 ? current_ - 1 : 0, 0);
        case key::PgDn:
            return leave(current_, key::PgDn);
        case key::Esc:
            ended_by_ = key::Esc;  // the current field's edit is dropped
            return true;
        case key::Ins:
            insert_ = !insert_;
            return false;
        default:
            editor_.handle_key(k, insert_);
            return false;
    }
}

bool Form::Reader::paste(std::string_view text) {
    if (fields_[current_].answer) return false;
    bool kept_all = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (current_ + 1 < fields_.size()) {
                const std::size_t was = current_;
                leave(current_ + 1, 0);
                if (current_ != was) continue;
            } else if (i + 1 == text.size()) {
                break;  // the end of the paste's last line: nothing follows it
            }
            return false;  // no field left for the rest
        }
        const int k = text[i] == '\t' ? ' ' : static_cast<unsigned char>(text[i]);
        if (!editor_.put(k, insert_)) kept_all = false;
    }
    return kept_all;
}

// Stores the edit into the variable and checks the field's validity condition. Refused: the
// field stays current and typing starts over at its first position. Accepted: the field shows
// its variable, and the read either ends with end_key or (end_key 0) enters field `next`
// afresh, which may be the same field again.
bool Form::Reader::leave(std::size_t next, int end_key) {
    Field& f = fields_[current_];
    if (editor_.text() != *f.value) {
        *f.value = editor_.text();
        form_.updated_ = true;
    }
    if (f.valid && !f.valid(*f.value)) {
        editor_.restart();
        return false;
    }
    form_.draw(f, *f.value);
    ended_by_ = end_key;
    if (ended_by_ != 0) return true;
    current_ = next;
    editor_ = editor_for(fields_[current_]);
    return false;
}

Form::Form(Console& console) : console_(console) {}

void Form::get(int row, int col, std::string& value, FieldOptions options) {
    fields_.push_back(Field{row, col, &value, Picture(options.picture), std::move(options.valid),
                            options.mask, options.attr, options.answer});
    draw(fields_.back(), value);
}

void Form::draw(const Field& f, const std::string& text, bool editing) {
    std::string shown = f.mask ? std::string(text.size(), f.mask) : f.picture.format(text);
    console_.say_attr(f.row, f.col, shown, f.attr ? *f.attr : console_.enhanced(),
                      editing ? Emphasis::Reverse : Emphasis::None);
}

int Form::read() {
    updated_ = false;
    std::vector<Field> fields = std::move(fields_);
    fields_.clear();
    if (fields.empty()) return 0;
    Reader reader(*this, fields);
    run(console_, reader);
    for (const Field& f : fields) draw(f, *f.value);
    console_.set_last_key(reader.ended_by());
    return reader.ended_by();
}

}  // namespace term
