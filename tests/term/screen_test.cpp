#include "term/screen.h"

#include <gtest/gtest.h>

namespace term {
namespace {

TEST(Screen, WritesAreClippedAtTheEdge) {
    Screen s;
    EXPECT_EQ(s.write(0, 78, "abcd", 0x1F), 82);
    EXPECT_EQ(s.at(0, 78).ch, 'a');
    EXPECT_EQ(s.at(0, 79).ch, 'b');
    EXPECT_EQ(s.at(1, 0).ch, ' ');
    s.write(-1, 0, "x", 0x1F);
    s.write(25, 0, "x", 0x1F);
    EXPECT_EQ(s.text().find('x'), std::string::npos);
}

}  // namespace
}  // namespace term
