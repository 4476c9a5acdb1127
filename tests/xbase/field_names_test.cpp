// The exact-name field table of a DBF handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/field_names.h"

namespace xbase {
namespace {

TEST(FieldNames, FindsEachFieldByItsStoredNameOnly) {
    std::vector<Field> fields;
    for (int i = 0; i < 40; ++i)  // more than the first table size holds
        fields.push_back({"F" + std::to_string(i), FieldType::Character, 1, 0, 1 + i});
    fields.push_back({"F7", FieldType::Character, 1, 0, 99});  // a second F7: the first keeps it
    FieldNames names;
    names.build(fields);
    for (int i = 0; i < 40; ++i) {
        const Field* f = names.find("F" + std::to_string(i));
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(f->offset, 1 + i);
    }
    for (const char* missing : {"f7", "F7 ", "F", "", "F40", "ABCDEFGHIJKLMNOPQ"})
        EXPECT_EQ(names.find(missing), nullptr) << missing;
    EXPECT_EQ(FieldNames().find("F1"), nullptr);
}

}  // namespace
}  // namespace xbase
