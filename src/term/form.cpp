#include "term/form.h"

namespace term {

Form::Form(Console& console) : console_(console) {}

void Form::get(int row, int col, std::string& value, FieldOptions options) {
    fields_.push_back(
        Field{row, col, &value, Picture(options.picture), std::move(options.valid), options.mask});
    draw(fields_.back(), value);
}

void Form::draw(const Field& f, const std::string& text) {
    std::string shown = f.mask ? std::string(text.size(), f.mask) : f.picture.format(text);
    console_.say_enhanced(f.row, f.col, shown);
}

int Form::read() {
    fields_.clear();
    return 0;
}

}  // namespace term
