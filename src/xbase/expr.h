// Key expressions of xBase indexes, compiled against one table's fields.
//
// Grammar (letter case is ignored everywhere):
//   expr    := term { "+" term }                 concatenation of character values
//   term    := "(" expr ")" | call | field | string
//   field   := [alias "->"] name                 the alias, when given, must be the table's
//   call    := UPPER(expr) | DTOS(expr) | STR(expr [, len [, dec]]) | SUBSTR(expr, start [, n])
//            | LEFT(expr, n)
//   string  := "..." | '...' | [...]
// STR's length and decimals and SUBSTR/LEFT's start and count are whole-number literals
// (STR: length 10, no decimals by default; right-aligned, asterisks when the number does not
// fit; half rounds away from zero). + joins character values only.
// Every expression has a fixed result width, which becomes the index key size. Anything
// else is an Error(Expression) naming the expression and what could not be understood.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/record.h"

namespace xbase {

class KeyExpression {
  public:
    // Compiles `text` against `fields`; `alias` is the name qualified fields must carry
    // (compared without regard to case). Throws Error(Expression).
    static KeyExpression compile(std::string_view text, const std::vector<Field>& fields,
                                 std::string_view alias);

    const std::string& text() const { return text_; }
    ValueType type() const;
    int width() const;     // key size in bytes
    int decimals() const;  // for numeric keys (STR), else 0

    // The key bytes of a record: character values as they are, dates as DTOS, logicals as
    // "T"/"F"; always exactly width() bytes. A numeric expression has no key form here
    // (Error(Expression): index on STR() instead), though evaluate() gives its value.
    std::string key(std::string_view record) const;
    // The same bytes into `out` (replacing what it held), without building values when the
    // expression only joins character fields and literals, as index keys mostly do: for
    // building keys of many records into one buffer.
    void key_into(std::string_view record, std::string& out) const;
    Value evaluate(std::string_view record) const;

    struct Node;  // parse tree, defined in expr.cpp

  private:
    // A key made of character fields and literals is the concatenation of these pieces: a
    // field's bytes as stored, or the literal's text.
    struct Piece {
        bool literal = false;
        Field field{};
        std::string text;
    };
    std::string text_;
    std::shared_ptr<const Node> root_;
    std::vector<Piece> pieces_;  // empty when the key needs the evaluator
    size_t extent_ = 0;          // the record bytes the pieces' fields reach
    std::string evaluated(std::string_view record) const;
};

}  // namespace xbase
