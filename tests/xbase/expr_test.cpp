/*
 * Compiles index key expressions against one record built in memory and checks the key, width,
 * type and decimals they give. Table lays out the fields and fills the record; each test compiles
 * against its fields, and the keys are then taken from its record. Wrong expressions have to fail
 * in compile() with an Expression error that quotes them, while a bare number compiles and is
 * refused only when its key is asked for. The last test checks that nesting is bounded.
 */
#include "xbase/expr.h"

#include <gtest/gtest.h>

#include "xbase/error.h"

namespace xbase {
namespace {

// A mail-like record: ACTNUM C10, MSGNUM C6, NAME C12, EDATE D, AMOUNT N 8.2, SEEN L.
struct Table {
    std::vector<Field> fields;
    std::string record;

    Table() {
        // Offsets start at 1 because byte 0 of a DBF record is the deletion mark. ACTNUM is at 1,
        // MSGNUM at 11, NAME at 17, EDATE at 29, AMOUNT at 37 and SEEN at 45, which leaves at =
        // 46, the length of the record.
        int at = 1;
        for (auto [name, type, len, dec] :
             std::vector<std::tuple<const char*, FieldType, int, int>>{
                 {"ACTNUM", FieldType::Character, 10, 0},
                 {"MSGNUM", FieldType::Character, 6, 0},
                 {"NAME", FieldType::Character, 12, 0},
                 {"EDATE", FieldType::Date, 8, 0},
                 {"AMOUNT", FieldType::Numeric, 8, 2},
                 {"SEEN", FieldType::Logical, 1, 0}}) {
            fields.push_back({name, type, len, dec, at});
            at += len;
        }
        // The record needs its full length before the first set(), which encodes a value into its
        // field's place.
        record.assign(static_cast<size_t>(at), ' ');
        set("ACTNUM", Value::of_text("JONES"));
        set("MSGNUM", Value::of_text("    42"));
        set("NAME", Value::of_text("mary Smith"));
        set("EDATE", Value::of_date(Date(2026, 12, 20)));
        set("AMOUNT", Value::of_number(1234.5));
        set("SEEN", Value::of_logical(true));
    }
    // The name has to be one of the fields above, as the result of find_field is used without a
    // check.
    void set(const char* name, const Value& v) {
        encode_field(*find_field(fields, name), record, v, "T.DBF");
    }
};

TEST(KeyExpression, EvaluatesTheFormsIndexesUse) {
    struct Case {
        const char* text;
        const char* alias;
        const char* key;
    };
    // Keys keep the padding of their fields: JONES filled to 10 characters plus "    42" makes 16.
    // SUBSTR without a length runs to the end of the field, so from position 6 of 12 it gives 7
    // characters. A number too wide for STR becomes asterisks, as 1235 does in 3 places.
    const Case cases[] = {
        {"(email->actnum+email->MSGNUM)", "EMAIL", "JONES         42"},
        {"(EARCHIVE->actnum+earchive->MSGNUM)", "earchive", "JONES         42"},
        {"(TMP->actnum+TMP->MSGNUM)", "TMP", "JONES         42"},
        {"emailusr->actnum", "EMAILUSR", "JONES     "},
        {"  actnum  ", "EMAIL", "JONES     "},
        {"UPPER(name)", "T", "MARY SMITH  "},
        {"upper ( T->Name ) + 'x'", "T", "MARY SMITH  x"},
        {"DTOS(edate)+actnum", "T", "20261220JONES     "},
        {"edate", "T", "20261220"},
        {"STR(amount)", "T", "      1235"},  // half rounds away from zero
        {"STR(amount, 9, 2)", "T", "  1234.50"},
        {"STR(amount, 3)", "T", "***"},
        {"SUBSTR(name, 6, 3)", "T", "Smi"},
        {"SUBSTR(name, 6)", "T", "Smith  "},
        {"LEFT(name, 4) + \"|\" + [a b]", "T", "mary|a b"},
        {"seen", "T", "T"},
        {"((actnum))", "T", "JONES     "},
    };
    Table t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The alias given here and the one in the expression may differ in letter case, as in the
        // earchive case.
        KeyExpression k = KeyExpression::compile(c.text, t.fields, c.alias);
        EXPECT_EQ(k.text(), c.text);
        EXPECT_EQ(k.key(t.record), c.key);
        // The width has to equal the length of the key, trailing blanks included.
        EXPECT_EQ(k.width(), static_cast<int>(std::string(c.key).size()));
    }
    KeyExpression s = KeyExpression::compile("STR(amount,9,2)", t.fields, "T");
    EXPECT_EQ(s.decimals(), 2);
    EXPECT_EQ(s.type(), ValueType::Character);
    KeyExpression d = KeyExpression::compile("edate", t.fields, "T");
    EXPECT_EQ(d.type(), ValueType::Date);
    // An empty date still fills its 8 places, with blanks, so the key keeps its width.
    t.set("EDATE", Value::of_date(Date()));
    EXPECT_EQ(d.key(t.record), "        ");
    EXPECT_EQ(KeyExpression::compile("amount", t.fields, "T").evaluate(t.record).number, 1234.5);
    // Wider than any number's digits: still right-aligned to the full width.
    KeyExpression wide = KeyExpression::compile("STR(amount, 87, 2)", t.fields, "T");
    // 1234.50 takes 7 characters, so 80 blanks go before it to make 87.
    EXPECT_EQ(wide.evaluate(t.record).text, std::string(80, ' ') + "1234.50");
    EXPECT_EQ(wide.key(t.record), std::string(80, ' ') + "1234.50");
}

TEST(KeyExpression, RefusesWhatItCannotEvaluate) {
    struct Case {
        const char* text;
        const char* says;
    };
    // Each text is paired with a part of the message it must cause. In the SUBSTR case NAME is 12
    // wide, so position 13 is the first one outside it.
    const Case cases[] = {
        {"LOWER(name)", "unknown function LOWER()"},
        {"nosuch", "no field NOSUCH"},
        {"other->actnum", "alias OTHER is not this table's"},
        {"edate+actnum", "+ joins character values only, not a date value"},
        {"actnum+amount", "not a numeric value"},
        {"actnum msgnum", "unexpected \"msgnum\""},
        {"(actnum", "expected \")\""},
        {"UPPER(edate)", "UPPER() needs a character value"},
        {"DTOS(name)", "DTOS() needs a date value"},
        {"STR(name)", "STR() needs a numeric value"},
        {"SUBSTR(name, 13)", "outside the width"},
        {"'open", "string not closed"},
        {"actnum+", "ends too early"},
        {"", "ends too early"},
    };
    Table t;
    for (const Case& c : cases) {
        try {
            KeyExpression::compile(c.text, t.fields, "T");
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Expression);
            const std::string what = e.what();
            // The message has to quote the whole expression as well as give the reason.
            EXPECT_NE(what.find(std::string("\"") + c.text + "\""), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
    // A bare number has no defined key form here: it must go through STR().
    KeyExpression n = KeyExpression::compile("amount", t.fields, "T");
    // Compiling succeeded above, and evaluate() gives such a number its value; only key() refuses
    // it.
    EXPECT_THROW(n.key(t.record), Error);
}

TEST(KeyExpression, BoundsNesting) {
    Table t;
    // Closes with one parenthesis per level, so open must contain exactly one "(".
    auto nested = [](int levels, const std::string& open) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += open;
        return s + "actnum" + std::string(static_cast<size_t>(levels), ')');
    };
    // 200 levels are within the limit of 256, and JONES is in capitals already, so the calls leave
    // it unchanged.
    EXPECT_EQ(KeyExpression::compile(nested(200, "UPPER("), t.fields, "T").key(t.record),
              "JONES     ");
    // Plain parentheses and function calls both have to count towards the limit.
    for (const char* open : {"(", "UPPER("}) {
        SCOPED_TRACE(open);
        try {
            KeyExpression::compile(nested(100000, open), t.fields, "T");
            ADD_FAILURE() << "compiled";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Expression);
            EXPECT_NE(std::string(e.what()).find("nested more than 256 levels"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace xbase
