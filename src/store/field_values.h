// A list of field values for one record, written in one go by WorkArea::replace, so that no
// other copy (and no crash) ever sees a record that is half-written. Later entries for the
// same field win.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/value.h"

namespace store {

class FieldValues {
  public:
    FieldValues& text(std::string_view field, std::string value) {
        list_.emplace_back(std::string(field), xbase::Value::of_text(std::move(value)));
        return *this;
    }
    FieldValues& date(std::string_view field, const xbase::Date& value) {
        list_.emplace_back(std::string(field), xbase::Value::of_date(value));
        return *this;
    }
    FieldValues& number(std::string_view field, double value) {
        list_.emplace_back(std::string(field), xbase::Value::of_number(value));
        return *this;
    }
    const std::vector<std::pair<std::string, xbase::Value>>& list() const { return list_; }

  private:
    std::vector<std::pair<std::string, xbase::Value>> list_;
};

}  // namespace store
