// Key expressions: a recursive-descent parser that types every node and fixes its width at
// compile time, and an evaluator over a record buffer.
#include "xbase/expr.h"

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "xbase/error.h"

namespace xbase {

// Turns the text of an index key expression into bytes taken from a table record. compile() runs
// Parser once over the text to build a tree of shared, read-only nodes, then tries to flatten that
// tree into a plain list of pieces. key() and key_into() copy those pieces straight out of the
// record when there are any and the record is long enough; otherwise evaluated() walks the tree
// through eval() and turns the typed value into key text. The evaluator does not check types
// again, so it relies on every mismatch having been refused while parsing.
struct KeyExpression::Node {
    enum class Kind { Field, Literal, Concat, Upper, Dtos, Str, Substr, Left };
    Kind kind = Kind::Literal;
    ValueType type = ValueType::Character;
    int width = 0;
    int decimals = 0;
    Field field{};
    std::string literal;
    std::vector<std::shared_ptr<const Node>> args;
    int a = 0, b = 0;  // STR: length, decimals; SUBSTR/LEFT: start (1-based), length
};

namespace {

using Node = KeyExpression::Node;
using NodePtr = std::shared_ptr<const Node>;

// Tested on the finished tree only, so an inner part may be wider: LEFT of a 300-byte operand with
// count 10 passes.
constexpr int kMaxWidth = 256;
constexpr int kMaxDepth = 256;

const char* type_name(ValueType t) {
    switch (t) {
        case ValueType::Character:
            return "character";
        case ValueType::Date:
            return "date";
        case ValueType::Numeric:
            return "numeric";
        case ValueType::Logical:
            return "logical";
    }
    return "?";
}

// One cursor, pos_, moves forward through the text and is never set back, so each choice is made
// from the next token alone. The parser holds a view of the text and a reference to the field
// list, and both must outlive it; the nodes it returns hold copies and do not depend on either.
class Parser {
  public:
    Parser(std::string_view text, const std::vector<Field>& fields, std::string_view alias)
        : text_(text), fields_(fields), alias_(base::upper(alias)) {}

    NodePtr parse() {
        NodePtr n = expr();
        skip_space();
        // An expression ends where no "+" follows, so leftover text has to be refused here: NAME
        // CITY would otherwise compile as NAME.
        if (pos_ < text_.size()) fail("unexpected \"" + std::string(text_.substr(pos_)) + "\"");
        if (n->width > kMaxWidth)
            fail("key of " + std::to_string(n->width) + " bytes is wider than " +
                 std::to_string(kMaxWidth));
        return n;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Error(ErrorKind::Expression, "",
                    "key expression \"" + std::string(text_) + "\": " + what);
    }

    void skip_space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Leading blanks are consumed even when the token does not match, which is harmless because
    // blanks between tokens carry no meaning. pos_ never passes the end of the text, as substr()
    // would throw there.
    bool accept(std::string_view tok) {
        skip_space();
        if (text_.substr(pos_, tok.size()) != tok) return false;
        pos_ += tok.size();
        return true;
    }
    void expect(std::string_view tok) {
        if (!accept(tok))
            fail("expected \"" + std::string(tok) + "\" at position " + std::to_string(pos_ + 1));
    }
    // The name comes back in upper case, which lets call() and the alias test compare it directly.
    // A name starting with a digit consumes nothing and so ends in the error below.
    std::string ident() {
        skip_space();
        size_t start = pos_;
        auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (pos_ < text_.size() &&
            (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            while (pos_ < text_.size() && word(text_[pos_])) ++pos_;
        if (pos_ == start) {
            if (pos_ >= text_.size()) fail("expression ends too early");
            fail("unexpected \"" + std::string(text_.substr(pos_)) + "\"");
        }
        return base::upper(text_.substr(start, pos_ - start));
    }
    int integer() {
        skip_space();
        size_t start = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        // Four digits at most, so the value stays within 9999 and stoi() cannot overflow. A sign
        // is not a digit, so negative numbers are refused here too.
        if (pos_ == start || pos_ - start > 4)
            fail("expected a whole number at position " + std::to_string(start + 1));
        return std::stoi(std::string(text_.substr(start, pos_ - start)));
    }

    // Parentheses and calls nest through here. The bound lies beyond what an index header's
    // 255 characters can hold, and keeps a long text from exhausting the stack.
    NodePtr expr() {
        if (++depth_ > kMaxDepth)
            fail("nested more than " + std::to_string(kMaxDepth) + " levels deep");
        NodePtr n = sum();
        // Not reached when parsing fails, which does not matter: the exception ends the whole
        // parse.
        --depth_;
        return n;
    }

    // A single term is returned as it is, without a Concat node, so a lone date, logical or
    // numeric expression keeps its own type. Types are checked only once terms are joined, and the
    // widths add up: a 10-byte field, a 1-byte literal and a DTOS() make 19.
    NodePtr sum() {
        NodePtr first = term();
        if (!accept("+")) return first;
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Concat;
        n->args.push_back(first);
        do n->args.push_back(term());
        while (accept("+"));
        for (const NodePtr& a : n->args) {
            if (a->type != ValueType::Character)
                fail(std::string("+ joins character values only, not a ") + type_name(a->type) +
                     " value");
            n->width += a->width;
        }
        return n;
    }

    NodePtr term() {
        skip_space();
        if (accept("(")) {
            NodePtr n = expr();
            expect(")");
            return n;
        }
        if (pos_ < text_.size() &&
            (text_[pos_] == '"' || text_[pos_] == '\'' || text_[pos_] == '['))
            return literal();
        // A name may be an alias, a function or a field, and only the token after it tells which.
        // A field called LEFT therefore still works as long as no parenthesis follows it.
        std::string name = ident();
        if (accept("->")) {
            if (name != alias_) fail("alias " + name + " is not this table's (" + alias_ + ")");
            return field(ident());
        }
        if (accept("(")) return call(name);
        return field(name);
    }

    // There is no escape for the closing mark; a text containing one kind of quote has to be
    // enclosed in another kind.
    NodePtr literal() {
        char open = text_[pos_], close = open == '[' ? ']' : open;
        size_t end = text_.find(close, pos_ + 1);
        if (end == std::string_view::npos) fail("string not closed");
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Literal;
        n->literal = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
        n->width = static_cast<int>(n->literal.size());
        pos_ = end + 1;
        return n;
    }

    NodePtr field(const std::string& name) {
        const Field* f = find_field(fields_, name);
        if (!f) fail("no field " + name);
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Field;
        // A copy, because the tree lives on in the KeyExpression after the caller's field list may
        // be gone.
        n->field = *f;
        n->width = f->length;
        switch (f->type) {
            case FieldType::Character:
                n->type = ValueType::Character;
                break;
            case FieldType::Date:
                n->type = ValueType::Date;
                // The width of the YYYYMMDD text that the key will hold, whatever length the field
                // declares.
                n->width = 8;
                break;
            case FieldType::Numeric:
                n->type = ValueType::Numeric;
                n->decimals = f->decimals;
                break;
            case FieldType::Logical:
                n->type = ValueType::Logical;
                n->width = 1;
                break;
        }
        return n;
    }

    NodePtr argument(const std::string& fn, ValueType want) {
        NodePtr a = expr();
        if (a->type != want)
            fail(fn + "() needs a " + type_name(want) + " value, not a " + type_name(a->type) +
                 " value");
        return a;
    }

    // Entered with the opening parenthesis already consumed. The node's type stays at its default,
    // Character, since every function here yields text, STR() and DTOS() included.
    NodePtr call(const std::string& fn) {
        auto n = std::make_shared<Node>();
        if (fn == "UPPER") {
            n->kind = Node::Kind::Upper;
            n->args.push_back(argument(fn, ValueType::Character));
            n->width = n->args[0]->width;
        } else if (fn == "DTOS") {
            n->kind = Node::Kind::Dtos;
            n->args.push_back(argument(fn, ValueType::Date));
            n->width = 8;
        } else if (fn == "STR") {
            n->kind = Node::Kind::Str;
            n->args.push_back(argument(fn, ValueType::Numeric));
            n->a = 10;
            if (accept(",")) {
                n->a = integer();
                if (accept(",")) n->b = integer();
            }
            if (n->a < 1) fail("STR() length must be at least 1");
            // Decimals need two more places, for the point and one digit before it: length 5
            // allows 3 decimals, length 4 does not.
            if (n->b > 0 && n->b > n->a - 2) fail("STR() decimals do not fit the length");
            n->width = n->a;
            n->decimals = n->b;
        } else if (fn == "SUBSTR" || fn == "LEFT") {
            n->kind = fn == "LEFT" ? Node::Kind::Left : Node::Kind::Substr;
            n->args.push_back(argument(fn, ValueType::Character));
            const int w = n->args[0]->width;
            expect(",");
            if (n->kind == Node::Kind::Left) {
                n->a = 1;
                n->b = integer();
            } else {
                n->a = integer();
                // Without a count the rest of the operand is taken: width 10 from start 4 gives 7.
                // A start beyond the width makes this zero or less, but the start check below
                // refuses it first.
                n->b = accept(",") ? integer() : w - n->a + 1;
            }
            if (n->a < 1 || n->a > w)
                fail(fn + "() start " + std::to_string(n->a) + " outside the width " +
                     std::to_string(w));
            // The count is cut to what is left of the operand: width 10, start 8, count 5 gives 3.
            // As the start is already known to lie inside, only a count of 0 can fail the next
            // check.
            n->width = std::min(n->b, w - n->a + 1);
            if (n->width < 1) fail(fn + "() length must be at least 1");
        } else {
            fail("unknown function " + fn + "()");
        }
        expect(")");
        return n;
    }

    std::string_view text_;
    const std::vector<Field>& fields_;
    std::string alias_;
    size_t pos_ = 0;
    int depth_ = 0;
};

// Each case reads the one member of the operand's Value that the parser's type check vouched for.
// A new function needs its case here as well as in call().
Value eval(const Node& n, std::string_view record) {
    switch (n.kind) {
        case Node::Kind::Field:
            return decode_field(n.field, record);
        case Node::Kind::Literal:
            return Value::of_text(n.literal);
        case Node::Kind::Concat: {
            std::string s;
            for (const NodePtr& a : n.args) s += eval(*a, record).text;
            return Value::of_text(std::move(s));
        }
        case Node::Kind::Upper:
            return Value::of_text(base::upper(eval(*n.args[0], record).text));
        case Node::Kind::Dtos:
            return Value::of_text(eval(*n.args[0], record).date.dtos());
        case Node::Kind::Str:
            return Value::of_text(format_number(eval(*n.args[0], record).number, n.a, n.b));
        case Node::Kind::Substr:
        case Node::Kind::Left: {
            std::string s = eval(*n.args[0], record).text;
            // From the 1-based start to an index. The operand's text can turn out shorter than its
            // compiled width, and substr() throws for a start past the end, hence the test below.
            size_t start = static_cast<size_t>(n.a - 1);
            return Value::of_text(
                fit_text(start < s.size() ? std::string_view(s).substr(start) : "", n.width));
        }
    }
    return Value();
}

}  // namespace

KeyExpression KeyExpression::compile(std::string_view text, const std::vector<Field>& fields,
                                     std::string_view alias) {
    KeyExpression k;
    k.text_ = std::string(text);
    k.root_ = Parser(text, fields, alias).parse();
    // Character fields and literals joined by + (at any depth of parentheses) are copied as
    // they stand: their concatenation is exactly the key, already width() bytes wide.
    bool direct = true;
    // Takes itself as a parameter because a lambda cannot name itself in its own initialiser.
    // Pieces are added left to right, which is the order of the bytes in the key.
    auto flatten = [&](auto& self, const Node& n) -> void {
        if (!direct) return;
        if (n.kind == Node::Kind::Field && n.field.type == FieldType::Character) {
            k.pieces_.push_back({false, n.field, {}});
            // The furthest end of any field, not the sum of lengths: fields at offset 1 length 10
            // and offset 21 length 8 give 29. A shorter record goes to the evaluator instead of
            // the direct copy.
            k.extent_ = std::max(k.extent_, static_cast<size_t>(n.field.offset + n.field.length));
        } else if (n.kind == Node::Kind::Literal) {
            Piece literal;  // built by members: GCC takes a braced {} Field for uninitialised
            literal.literal = true;
            literal.text = n.literal;
            k.pieces_.push_back(std::move(literal));
        } else if (n.kind == Node::Kind::Concat) {
            for (const NodePtr& a : n.args) self(self, *a);
        } else {
            direct = false;
        }
    };
    flatten(flatten, *k.root_);
    // NAME + UPPER(CITY) has already collected NAME when the call is met. The partial list must
    // go, since a non-empty list is what tells key() and key_into() to skip the evaluator.
    if (!direct) k.pieces_.clear();
    return k;
}

// The record must not be a view into out, which is cleared before the fields are read.
void KeyExpression::key_into(std::string_view record, std::string& out) const {
    if (pieces_.empty() || record.size() < extent_) {
        out = evaluated(record);
        return;
    }
    out.clear();
    for (const Piece& p : pieces_) out.append(p.literal ? p.text : field_bytes(p.field, record));
}

ValueType KeyExpression::type() const {
    return root_->type;
}
int KeyExpression::width() const {
    return root_->width;
}
int KeyExpression::decimals() const {
    return root_->decimals;
}

Value KeyExpression::evaluate(std::string_view record) const {
    return eval(*root_, record);
}

std::string KeyExpression::key(std::string_view record) const {
    // The same test as in key_into(), made first so that space is reserved only for the direct
    // copy.
    if (pieces_.empty() || record.size() < extent_) return evaluated(record);
    std::string out;
    out.reserve(static_cast<size_t>(width()));
    key_into(record, out);
    return out;
}

// Goes by the type of the value. A numeric expression passes compile() so that evaluate() can
// serve it, and fails only here, when a key is asked for.
std::string KeyExpression::evaluated(std::string_view record) const {
    Value v = evaluate(record);
    switch (v.type) {
        case ValueType::Character:
            return fit_text(v.text, width());
        case ValueType::Date:
            return v.date.dtos();
        case ValueType::Logical:
            return v.logical ? "T" : "F";
        case ValueType::Numeric:
            break;
    }
    throw Error(ErrorKind::Expression, "",
                "key expression \"" + text_ + "\": a numeric key is not supported; use STR()");
}

}  // namespace xbase
