/*
 * Feeds key codes one at a time to an editor built from a picture and a start text, with no screen
 * or form involved. The invariant is checked on the untouched editor and again after each key, so
 * a failure shows at the key that caused it; text and cursor are compared once all keys are in.
 */
#include "term/field_editor.h"

#include <gtest/gtest.h>

#include "term/keys.h"

namespace term {
namespace {

// Checks what the editor promises between two keys: the width and the picture's literals stay,
// and the cursor is on an editable position or at the width.
void expect_invariant(const FieldEditor& e, const Picture& picture, const std::string& start,
                      const char* name) {
    // The size check has to come first and be fatal, since the loop below indexes the edited text
    // by the start text's positions. It leaves this helper, not the calling test.
    ASSERT_EQ(e.text().size(), start.size()) << name;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (picture.literal(i)) {
            EXPECT_EQ(e.text()[i], start[i]) << name << " at " << i;
        }
    }
    EXPECT_TRUE(e.cursor() == start.size() || !picture.literal(e.cursor())) << name;
    // A cursor at the width has no cell of its own, so the column shown stops at the last cell: 7
    // for a width of 8.
    EXPECT_LE(e.cursor_column(), start.empty() ? 0 : start.size() - 1) << name;
}

TEST(FieldEditor, LiteralsStayAndTheCursorSkipsThem) {
    using namespace key;
    struct Case {
        const char* name;
        const char* picture;
        const char* start;
        std::vector<int> keys;
        bool insert;
        const char* text;
        std::size_t cursor;
    };
    // Shifts move the editable characters and leave the slashes: Del at 0 turns 12/31/25 into the
    // digits 23125 and a blank, laid out as "23/12/5 ". Two Rights from Home go 0, 1, 3, so
    // Backspace there removes the 2 at position 1.
    const Case cases[] = {
        {"typing skips the literal", "99/99/99", "  /  /  ", {'1', '2'}, false, "12/  /  ", 3},
        {"a full field takes no more",
         "99/99/99",
         "  /  /  ",
         {'1', '2', '3', '1', '2', '5', '7'},
         false,
         "12/31/25",
         8},
        {"right stops on the last position",
         "99/99/99",
         "12/31/25",
         {End, Right, Right, Left},
         false,
         "12/31/25",
         6},
        {"delete shifts over the literals",
         "99/99/99",
         "12/31/25",
         {Home, Del},
         false,
         "23/12/5 ",
         0},
        {"backspace over a literal",
         "99/99/99",
         "12/31/25",
         {Home, Right, Right, Backspace},
         false,
         "13/12/5 ",
         1},
        {"insert shifts right, the last is lost",
         "99/99/99",
         "12/31/25",
         {'9'},
         true,
         "91/23/12",
         1},
        {"refused characters", "99/99/99", "  /  /  ", {'a', '/', 0x7F, '4'}, false, "4 /  /  ", 1},
        {"no editable position", "--", "--", {'x', Home, Del, Backspace, Left}, false, "--", 2},
    };
    for (const Case& c : cases) {
        const Picture picture(c.picture);
        FieldEditor e(picture, c.start);
        expect_invariant(e, picture, c.start, c.name);
        for (int k : c.keys) {
            e.handle_key(k, c.insert);
            expect_invariant(e, picture, c.start, c.name);
        }
        EXPECT_EQ(e.text(), c.text) << c.name;
        EXPECT_EQ(e.cursor(), c.cursor) << c.name;
    }
}

}  // namespace
}  // namespace term
