// A field or expression value: character text, a date, a number or a logical.
#pragma once

#include <string>

#include "xbase/date.h"

namespace xbase {

enum class ValueType { Character, Date, Numeric, Logical };

struct Value {
    ValueType type = ValueType::Character;
    std::string text;   // Character
    Date date;          // Date
    double number = 0;  // Numeric
    bool logical = false;

    static Value of_text(std::string s) {
        return {ValueType::Character, std::move(s), {}, 0, false};
    }
    static Value of_date(Date d) { return {ValueType::Date, {}, d, 0, false}; }
    static Value of_number(double n) { return {ValueType::Numeric, {}, {}, n, false}; }
    static Value of_logical(bool b) { return {ValueType::Logical, {}, {}, 0, b}; }
};

}  // namespace xbase
