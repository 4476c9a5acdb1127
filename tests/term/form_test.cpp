/*
 * Drives Form, the full-screen entry of fields, with typed and pasted input on a headless console.
 * A test binds string variables to fields with get(), queues the input and calls read(), which
 * edits the fields until a key ends it; then the ending key, the variables, the screen and the
 * tones are compared. The variables are the state shared with the form: a field's edit reaches its
 * variable when the field is left, and Esc drops the edit in progress. The two large tests are
 * tables, so a new rule is usually one more case.
 */
#include "term/form.h"

#include <gtest/gtest.h>

#include "term/headless.h"
#include "term/keys.h"

namespace term {
namespace {

using Keys = std::vector<int>;

// One key per byte. The cast keeps bytes above 127 positive where char is signed: \x82 has to
// arrive as key 130, not as -126.
Keys text(std::string_view s) {
    Keys k;
    for (char c : s) k.push_back(static_cast<unsigned char>(c));
    return k;
}
// `a` is taken by value, so a chain such as text("x") + Keys{Return} + text("y") grows a copy and
// leaves its operands alone.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Accepts capitals alone; a typed "y" passes because the fields that use this rule with typed
// answers have the picture "@!", which makes it "Y" first.
bool yes_or_no(const std::string& s) {
    return s == "Y" || s == "N";
}

// The length of `value` is the width of the field, so the blanks in it count: "   " takes three
// characters.
struct FieldSpec {
    std::string value;
    std::string picture;
    bool yes_no = false;
};

// The cases name their members, and designated initialisers must follow the order of declaration,
// so a new member has to go where the existing cases can still skip it.
struct Case {
    const char* name;
    std::vector<FieldSpec> fields;
    Keys keys;
    // Binds Esc to a procedure that does nothing, which keeps the key from ending the read.
    bool esc_bound = false;
    int ended_by;
    // The variables after the read, one per field at full width, with the padding.
    std::vector<std::string> values;
};

TEST(Form, ReadRules) {
    using namespace key;
    // "editing keys" goes: End and ! give "hello!", Home and Del "ello!", Ins and H "Hello!" with
    // the cursor on the e; two Rights and Backspace take out the first l, "Helo!", and with insert
    // mode off again L overwrites the other, "HeLo!". In "left from a full field" the cursor
    // stands behind the last character after "xy", so Left puts it on the y and z replaces that,
    // giving "xz"; a cursor held on the y would give "zy".
    const Case cases[] = {
        {.name = "upper-case picture",
         .fields = {{"     ", "@!"}},
         .keys = text("abc") + Keys{Return},
         .ended_by = Return,
         .values = {"ABC  "}},
        {.name = "digits only",
         .fields = {{"      ", "999999"}},
         .keys = text("12a3-4") + Keys{Return},
         .ended_by = Return,
         .values = {"1234  "}},
        {.name = "positional template",
         .fields = {{"    ", "!X9A"}},
         .keys = text("ab1c") + Keys{Return},
         .ended_by = Return,
         .values = {"Ab1c"}},
        {.name = "validity blocks the leave",
         .fields = {{.value = "N", .picture = "@!", .yes_no = true}},
         .keys = text("x") + Keys{Return} + text("y") + Keys{Return},
         .ended_by = Return,
         .values = {"Y"}},
        {.name = "return moves on, last return ends",
         .fields = {{"aa", ""}, {"bb", ""}},
         .keys = text("x") + Keys{Return} + text("y") + Keys{Return},
         .ended_by = Return,
         .values = {"xa", "yb"}},
        {.name = "pgdn ends from the first field",
         .fields = {{"aa", ""}, {"bb", ""}},
         .keys = text("x") + Keys{PgDn},
         .ended_by = PgDn,
         .values = {"xa", "bb"}},
        {.name = "up goes back",
         .fields = {{"aa", ""}, {"bb", ""}},
         .keys = Keys{Return, Up} + text("z") + Keys{PgDn},
         .ended_by = PgDn,
         .values = {"za", "bb"}},
        {.name = "esc ends and drops the current edit",
         .fields = {{"aa", ""}, {"bb", ""}},
         .keys = text("x") + Keys{Return} + text("y") + Keys{Esc},
         .ended_by = Esc,
         .values = {"xa", "bb"}},
        {.name = "bound esc does nothing",
         .fields = {{"aa", ""}},
         .keys = text("x") + Keys{Esc} + text("y") + Keys{Return},
         .esc_bound = true,
         .ended_by = Return,
         .values = {"xy"}},
        {.name = "a filled field waits for return; overflow goes nowhere",
         .fields = {{"   ", ""}, {"   ", ""}},
         .keys = text("abcdef") + Keys{Return, Return},
         .ended_by = Return,
         .values = {"abc", "   "}},
        {.name = "editing keys",
         .fields = {{"hello   ", ""}},
         .keys = Keys{End} + text("!") + Keys{Home, Del, Ins} + text("H") +
                 Keys{Right, Right, Backspace, Ins} + text("L") + Keys{Return},
         .ended_by = Return,
         .values = {"HeLo!   "}},
        {.name = "control characters and DEL are never stored",
         .fields = {{"     ", ""}, {"   ", ""}},
         .keys = Keys{11, 12, 14, 16, 17, 20, 21, 23, 25, 127} + text("a") + Keys{0x7F, 0x10} +
                 text("b") + Keys{Return} + text("c") + Keys{Return},
         .ended_by = Return,
         .values = {"ab   ", "c  "}},
        {.name = "code page letters are stored as their byte",
         .fields = {{"    ", "@!"}},
         .keys = text("\x82t\x81\xE1") + Keys{Return},
         .ended_by = Return,
         .values = {"\x90T\x9A\xE1"}},
        {.name = "left from a full field",
         .fields = {{"ab", ""}},
         .keys = text("xy") + Keys{Left} + text("z") + Keys{Return},
         .ended_by = Return,
         .values = {"xz"}},
    };
    for (const Case& c : cases) {
        HeadlessConsole h;
        Console& con = h.console;
        if (c.esc_bound) con.bind(Esc, [] {});
        std::vector<std::string> vars;
        // All values go in before the first get(): the form writes to these strings during read(),
        // and a later push_back could move them.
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
        // A key left over would mean that the read ended too early, even if the values happen to
        // match.
        EXPECT_EQ(h.terminal.pending_keys(), 0u) << c.name;
        // read() lets go of its fields, so a second read needs new get() calls.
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
        // Marks the field as a question, which has to be answered by a typed key: a paste leaves
        // its value alone.
        bool answer = false;
    };
    // The input reaches the form in the order `before`, `paste`, `after`; since a paste does not
    // end the read, `after` has to hold the ending key.
    struct PasteCase {
        const char* name;
        std::vector<PasteField> fields;
        Keys before = {};
        std::string paste;
        Keys after;
        int ended_by;
        std::vector<std::string> values;
        // One tone for the whole paste, however many characters or lines of it are refused.
        bool bell = false;
    };
    // In the insert case "xyz" before "ab" fills the five columns exactly, "xyzab"; in the second
    // field u still fits before "abcd", but v would push the d out, so it is refused with the
    // bell. In the tab case the length 7 is given because the text holds a zero byte, at which a
    // plain literal would be cut; the tab becomes a blank, the bytes 1 and 0 are dropped, and "a
    // bcd" remains. In the refused-condition case X fails at the line end, so "yz" never reaches
    // the second field, and the typed Y then replaces the X.
    const PasteCase cases[] = {
        {.name = "line ends move to the next fields",
         .fields = {{"     ", ""}, {"     ", ""}, {"     ", ""}},
         .paste = "ab\ncd\nef",
         .after = text("!") + Keys{PgDn},
         .ended_by = PgDn,
         .values = {"ab   ", "cd   ", "ef!  "}},
        {.name = "the closing line end moves on, on the last field it is nothing more",
         .fields = {{"   ", ""}, {"   ", ""}},
         .paste = "ab\ncd\n",
         .after = text("!") + Keys{Return},
         .ended_by = Return,
         .values = {"ab ", "cd!"}},
        {.name = "lines past the last field are dropped with the bell",
         .fields = {{"   ", ""}, {"   ", ""}},
         .paste = "a\nb\nc\nd\n",
         .after = Keys{PgDn},
         .ended_by = PgDn,
         .values = {"a  ", "b  "},
         .bell = true},
        {.name = "a line longer than its field is cut with the bell",
         .fields = {{"   ", ""}, {"   ", ""}},
         .paste = "abcdef\ngh",
         .after = Keys{Return},
         .ended_by = Return,
         .values = {"abc", "gh "},
         .bell = true},
        {.name = "the paste goes in at the cursor, over the text in overwrite mode",
         .fields = {{"hello", ""}},
         .before = text("H") + Keys{Right},
         .paste = "LL",
         .after = Keys{Return},
         .ended_by = Return,
         .values = {"HeLLo"}},
        {.name = "insert mode takes what fits and pushes nothing out",
         .fields = {{"ab   ", ""}, {"abcd ", ""}},
         .before = Keys{Ins},
         .paste = "xyz\nuv",
         .after = Keys{Return},
         .ended_by = Return,
         .values = {"xyzab", "uabcd"},
         .bell = true},
        {.name = "the picture refuses with the bell",
         .fields = {{"     ", "99999"}},
         .paste = "1a2-3",
         .after = Keys{Return},
         .ended_by = Return,
         .values = {"123  "},
         .bell = true},
        {.name = "a tab is a blank; no text and control characters are dropped",
         .fields = {{"      ", ""}},
         .paste = std::string("a\tb\1c\0d", 7),
         .after = Keys{Return},
         .ended_by = Return,
         .values = {"a bcd "},
         .bell = true},
        {.name = "a question takes no paste",
         .fields = {{.value = "N", .picture = "Y", .yes_no = true, .answer = true}},
         .paste = "Y\n",
         .after = Keys{Return},
         .ended_by = Return,
         .values = {"N"},
         .bell = true},
        {.name = "a field its condition refuses stops the paste there",
         .fields = {{.value = "N", .picture = "@!", .yes_no = true}, {"  ", ""}},
         .paste = "x\nyz",
         .after = text("Y") + Keys{PgDn},
         .ended_by = PgDn,
         .values = {"Y", "  "},
         .bell = true},
        {.name = "esc after a paste drops the field's edit as ever",
         .fields = {{"   ", ""}},
         .paste = "abc",
         .after = Keys{Esc},
         .ended_by = Esc,
         .values = {"   "}},
    };
    for (const PasteCase& c : cases) {
        HeadlessConsole h;
        Console& con = h.console;
        // Complete before the first get(), as in ReadRules, so that the strings stay in place
        // while the form uses them.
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
        // Comparing the whole list of tones also catches a bell rung twice, and one rung for a
        // paste that fits.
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
        // Both colours are the same, so the attribute cannot tell the edited field from the other;
        // the reverse mark alone does.
        con.set_colour("n/w,n/w");
        std::string a = "aa", b = "bb";
        Form form(con);
        form.get(5, 0, a);
        form.get(6, 0, b);
        std::vector<std::vector<bool>> seen;  // per wait: rows 5 and 6 marked
        // Runs while the form waits in a field, and looks at what the terminal shows rather than
        // at the console's own screen, so the mark must have been sent out by then.
        con.bind(key::F(2), [&] {
            seen.push_back(
                {h.terminal.shown().at(5, 1).reverse, h.terminal.shown().at(6, 1).reverse});
        });
        // One look in each field: Return after the first F2 moves to the second field, and the
        // last Return ends the read.
        h.terminal.push_keys({key::F(2), key::Return, key::F(2), key::Return});
        EXPECT_EQ(form.read(), key::Return);
        const std::vector<std::vector<bool>> want =
            colour ? std::vector<std::vector<bool>>{{false, false}, {false, false}}
                   : std::vector<std::vector<bool>>{{true, false}, {false, true}};
        EXPECT_EQ(seen, want) << colour;
        EXPECT_FALSE(con.screen().at(5, 1).reverse || con.screen().at(6, 1).reverse) << colour;
        // The mark is kept apart from the attribute, which is still 0x70, black on white.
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
    // get() draws the field at once, by its picture: "abc " already shows as "ABC " before read()
    // is called.
    form.get(2, 0, name, "@!");
    // The third option is the mask, the character shown in place of each one in the field; a blank
    // hides even the length of what is typed.
    form.get(3, 0, secret, FieldOptions{"", {}, ' '});
    EXPECT_EQ(con.screen().row_text(2).substr(0, 4), "ABC ");
    EXPECT_EQ(con.screen().at(2, 0).attr, 0x70);
    h.terminal.push_keys({key::Return});
    h.terminal.type("xy");
    h.terminal.push_keys({key::Return});
    EXPECT_EQ(form.read(), key::Return);
    // Typing overwrites from the start of the field and does not clear the rest, so "xy" over
    // "pass" leaves "ss" standing.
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
    // F1 comes both before and after the a, to show that the procedure neither ends the read nor
    // disturbs the edit.
    h.terminal.push_keys({key::F1, 'a', key::F1, key::Return});
    EXPECT_EQ(form.read(), key::Return);
    EXPECT_EQ(f1, 2);
    EXPECT_EQ(v, "a ");
    EXPECT_EQ(con.screen().row_text(0).substr(0, 4), "HELP");
}

}  // namespace
}  // namespace term
