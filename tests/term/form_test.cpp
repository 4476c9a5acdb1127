#include "term/form.h"

#include <gtest/gtest.h>

#include "term/headless.h"
#include "term/keys.h"

namespace term {
namespace {

using Keys = std::vector<int>;

Keys text(std::string_view s) {
    Keys k;
    for (char c : s) k.push_back(static_cast<unsigned char>(c));
    return k;
}
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool yes_or_no(const std::string& s) {
    return s == "Y" || s == "N";
}

struct FieldSpec {
    std::string value;
    std::string picture;
    bool yes_no = false;
};

struct Case {
    const char* name;
    std::vector<FieldSpec> fields;
    Keys keys;
    bool esc_bound;
    int ended_by;
    std::vector<std::string> values;
};

TEST(Form, ReadRules) {
    using namespace key;
    const Case cases[] = {
        {"upper-case picture",
         {{"     ", "@!"}},
         text("abc") + Keys{Return},
         false,
         Return,
         {"ABC  "}},
        {"digits only",
         {{"      ", "999999"}},
         text("12a3-4") + Keys{Return},
         false,
         Return,
         {"1234  "}},
        {"positional template",
         {{"    ", "!X9A"}},
         text("ab1c") + Keys{Return},
         false,
         Return,
         {"Ab1c"}},
        {"validity blocks the leave",
         {{"N", "@!", true}},
         text("x") + Keys{Return} + text("y") + Keys{Return},
         false,
         Return,
         {"Y"}},
        {"return moves on, last return ends",
         {{"aa", ""}, {"bb", ""}},
         text("x") + Keys{Return} + text("y") + Keys{Return},
         false,
         Return,
         {"xa", "yb"}},
        {"pgdn ends from the first field",
         {{"aa", ""}, {"bb", ""}},
         text("x") + Keys{PgDn},
         false,
         PgDn,
         {"xa", "bb"}},
        {"up goes back",
         {{"aa", ""}, {"bb", ""}},
         Keys{Return, Up} + text("z") + Keys{PgDn},
         false,
         PgDn,
         {"za", "bb"}},
        {"esc ends and drops the current edit",
         {{"aa", ""}, {"bb", ""}},
         text("x") + Keys{Return} + text("y") + Keys{Esc},
         false,
         Esc,
         {"xa", "bb"}},
        {"bound esc does nothing",
         {{"aa", ""}},
         text("x") + Keys{Esc} + text("y") + Keys{Return},
         true,
         Return,
         {"xy"}},
        {"a filled field waits for return; overflow goes nowhere",
         {{"   ", ""}, {"   ", ""}},
         text("abcdef") + Keys{Return, Return},
         false,
         Return,
         {"abc", "   "}},
        {"editing keys",
         {{"hello   ", ""}},
         Keys{End} + text("!") + Keys{Home, Del, Ins} + text("H") +
             Keys{Right, Right, Backspace, Ins} + text("L") + Keys{Return},
         false,
         Return,
         {"HeLo!   "}},
        {"control characters and DEL are never stored",
         {{"     ", ""}, {"   ", ""}},
         Keys{11, 12, 14, 16, 17, 20, 21, 23, 25, 127} + text("a") + Keys{0x7F, 0x10} + text("b") +
             Keys{Return} + text("c") + Keys{Return},
         false,
         Return,
         {"ab   ", "c  "}},
        {"code page letters are stored as their byte",
         {{"    ", "@!"}},
         text("\x82t\x81\xE1") + Keys{Return},
         false,
         Return,
         {"\x90T\x9A\xE1"}},
        {"left from a full field",
         {{"ab", ""}},
         text("xy") + Keys{Left} + text("z") + Keys{Return},
         false,
         Return,
         {"xz"}},
    };
    for (const Case& c : cases) {
        HeadlessConsole h;
        Console& con = h.console;
        if (c.esc_bound) con.bind(Esc, [] {});
        std::vector<std::string> vars;
        for (const FieldSpec& f : c.fields) vars.push_back(f.value);
        Form form(con);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            FieldOptions o;
            o.picture = c.fields[i].picture;
            if (c.fields[i].yes_no) o.valid = yes_or_no;
            form.get(static_cast<int>(5 + i), 10, vars[i], o);
        }
        for (int k : c.keys) h.terminal.push_key(k);
        EXPECT_EQ(form.read(), c.ended_by) << c.name;
        EXPECT_EQ(con.last_key(), c.ended_by) << c.name;
        EXPECT_EQ(vars, c.values) << c.name;
        EXPECT_EQ(h.terminal.pending_keys(), 0u) << c.name;
        EXPECT_TRUE(form.empty());
    }
}

// A paste is text for the field being edited: line ends move on to the next field but never
// end the read (the keys after the paste do), and what does not fit rings the bell once.
TEST(Form, PasteRules) {
    using namespace key;
    struct PasteField {
        std::string value;
        std::string picture;
        bool yes_no = false;  // validity: Y or N
        bool answer = false;
    };
    struct PasteCase {
        const char* name;
        std::vector<PasteField> fields;
        Keys before;
        std::string paste;
        Keys after;
        int ended_by;
        std::vector<std::string> values;
        bool bell;
    };
    const PasteCase cases[] = {
        {"line ends move to the next fields",
         {{"     ", ""}, {"     ", ""}, {"     ", ""}},
         {},
         "ab\ncd\nef",
         text("!") + Keys{PgDn},
         PgDn,
         {"ab   ", "cd   ", "ef!  "},
         false},
        {"the closing line end moves on, on the last field it is nothing more",
         {{"   ", ""}, {"   ", ""}},
         {},
         "ab\ncd\n",
         text("!") + Keys{Return},
         Return,
         {"ab ", "cd!"},
         false},
        {"lines past the last field are dropped with the bell",
         {{"   ", ""}, {"   ", ""}},
         {},
         "a\nb\nc\nd\n",
         Keys{PgDn},
         PgDn,
         {"a  ", "b  "},
         true},
        {"a line longer than its field is cut with the bell",
         {{"   ", ""}, {"   ", ""}},
         {},
         "abcdef\ngh",
         Keys{Return},
         Return,
         {"abc", "gh "},
         true},
        {"the paste goes in at the cursor, over the text in overwrite mode",
         {{"hello", ""}},
         text("H") + Keys{Right},
         "LL",
         Keys{Return},
         Return,
         {"HeLLo"},
         false},
        {"insert mode takes what fits and pushes nothing out",
         {{"ab   ", ""}, {"abcd ", ""}},
         Keys{Ins},
         "xyz\nuv",
         Keys{Return},
         Return,
         {"xyzab", "uabcd"},
         true},
        {"the picture refuses with the bell",
         {{"     ", "99999"}},
         {},
         "1a2-3",
         Keys{Return},
         Return,
         {"123  "},
         true},
        {"a tab is a blank; no text and control characters are dropped",
         {{"      ", ""}},
         {},
         std::string("a\tb\1c\0d", 7),
         Keys{Return},
         Return,
         {"a bcd "},
         true},
        {"a question takes no paste",
         {{"N", "Y", true, true}},
         {},
         "Y\n",
         Keys{Return},
         Return,
         {"N"},
         true},
        {"a field its condition refuses stops the paste there",
         {{"N", "@!", true}, {"  ", ""}},
         {},
         "x\nyz",
         text("Y") + Keys{PgDn},
         PgDn,
         {"Y", "  "},
         true},
        {"esc after a paste drops the field's edit as ever",
         {{"   ", ""}},
         {},
         "abc",
         Keys{Esc},
         Esc,
         {"   "},
         false},
    };
    for (const PasteCase& c : cases) {
        HeadlessConsole h;
        Console& con = h.console;
        std::vector<std::string> vars;
        for (const PasteField& f : c.fields) vars.push_back(f.value);
        Form form(con);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            FieldOptions o;
            o.picture = c.fields[i].picture;
            if (c.fields[i].yes_no) o.valid = yes_or_no;
            o.answer = c.fields[i].answer;
            form.get(static_cast<int>(5 + i), 10, vars[i], o);
        }
        for (int k : c.before) h.terminal.push_key(k);
        h.terminal.paste(c.paste);
        for (int k : c.after) h.terminal.push_key(k);
        EXPECT_EQ(form.read(), c.ended_by) << c.name;
        EXPECT_EQ(vars, c.values) << c.name;
        EXPECT_EQ(h.terminal.pending_keys(), 0u) << c.name;
        const std::vector<Tone> bell = {Tone{Console::kBellFrequency, Console::kBellTicks}};
        EXPECT_EQ(h.terminal.tones(), c.bell ? bell : std::vector<Tone>{}) << c.name;
    }
}

// On a display without colours the field being edited is marked reverse and no other field is;
// the mark follows the cursor and is gone after the read. A colour display gets no mark.
TEST(Form, TheFieldBeingEditedIsReverseOnADisplayWithoutColours) {
    for (bool colour : {true, false}) {
        HeadlessConsole h(HeadlessTerminal::Mode::Script, colour);
        Console& con = h.console;
        con.set_colour("n/w,n/w");
        std::string a = "aa", b = "bb";
        Form form(con);
        form.get(5, 0, a);
        form.get(6, 0, b);
        std::vector<std::vector<bool>> seen;  // per wait: rows 5 and 6 marked
        con.bind(key::F(2), [&] {
            seen.push_back(
                {h.terminal.shown().at(5, 1).reverse, h.terminal.shown().at(6, 1).reverse});
        });
        h.terminal.push_keys({key::F(2), key::Return, key::F(2), key::Return});
        EXPECT_EQ(form.read(), key::Return);
        const std::vector<std::vector<bool>> want =
            colour ? std::vector<std::vector<bool>>{{false, false}, {false, false}}
                   : std::vector<std::vector<bool>>{{true, false}, {false, true}};
        EXPECT_EQ(seen, want) << colour;
        EXPECT_FALSE(con.screen().at(5, 1).reverse || con.screen().at(6, 1).reverse) << colour;
        EXPECT_EQ(con.screen().at(5, 1).attr, 0x70) << colour;
    }
}

TEST(Form, FieldsShowInTheEnhancedColourAndMaskHidesTheText) {
    HeadlessConsole h;
    Console& con = h.console;
    con.set_colour("W+/B,N/W");
    std::string name = "abc ";
    std::string secret = "pass";
    Form form(con);
    form.get(2, 0, name, "@!");
    form.get(3, 0, secret, FieldOptions{"", {}, ' '});
    EXPECT_EQ(con.screen().row_text(2).substr(0, 4), "ABC ");
    EXPECT_EQ(con.screen().at(2, 0).attr, 0x70);
    h.terminal.push_keys({key::Return});
    h.terminal.type("xy");
    h.terminal.push_keys({key::Return});
    EXPECT_EQ(form.read(), key::Return);
    EXPECT_EQ(secret, "xyss");
    EXPECT_EQ(con.screen().row_text(3).substr(0, 4), "    ");
    EXPECT_TRUE(form.updated());
}

TEST(Form, BoundKeyRunsInsteadOfEditing) {
    HeadlessConsole h;
    Console& con = h.console;
    int f1 = 0;
    con.bind(key::F1, [&] {
        ++f1;
        con.say(0, 0, "HELP");
    });
    std::string v = "  ";
    Form form(con);
    form.get(5, 5, v);
    h.terminal.push_keys({key::F1, 'a', key::F1, key::Return});
    EXPECT_EQ(form.read(), key::Return);
    EXPECT_EQ(f1, 2);
    EXPECT_EQ(v, "a ");
    EXPECT_EQ(con.screen().row_text(0).substr(0, 4), "HELP");
}

}  // namespace
}  // namespace term
