/*
 * Splits a picture once, in the constructor, into a function flag and a template, then applies
 * both position by position: accept tests one typed byte, format rewrites a whole value. Both work
 * on code page 437 bytes, so upper-casing goes through cp437_upper.
 */
#include "term/picture.h"

#include "term/cp437.h"

namespace term {

namespace {

bool is_digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// These letters must match the cases in accept: one listed only here would be refused there as if
// it were a literal.
bool is_template_char(char c) {
    switch (c) {
        case '9':
        case '#':
        case 'A':
        case 'N':
        case 'X':
        case '!':
        case 'Y':
        case 'L':
            return true;
        default:
            return false;
    }
}

}  // namespace

Picture::Picture(std::string_view picture) {
    std::string_view rest = picture;
    if (!rest.empty() && rest.front() == '@') {
        auto blank = rest.find(' ');
        // blank counts from the '@', so "@! 999" has blank 2, one function letter and the template
        // "999"; with no blank, everything is functions and the template stays empty.
        std::string_view functions =
            rest.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
        for (char f : functions)
            if (f == '!') upper_ = true;
        rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    }
    template_ = std::string(rest);
}

bool Picture::literal(std::size_t i) const {
    return i < template_.size() && !is_template_char(template_[i]);
}

std::optional<std::uint8_t> Picture::accept(std::size_t i, std::uint8_t ch) const {
    if (ch < 32 || ch == 127) return std::nullopt;  // control characters are never text
    char t = i < template_.size() ? template_[i] : 'X';
    if (upper_) ch = cp437_upper(ch);
    switch (t) {
        case '9':
            if (!is_digit(ch)) return std::nullopt;
            return ch;
        case '#':
            if (!is_digit(ch) && ch != ' ' && ch != '+' && ch != '-' && ch != '.')
                return std::nullopt;
            return ch;
        case 'A':
            if (!cp437_is_alpha(ch)) return std::nullopt;
            return ch;
        case 'N':
            if (!cp437_is_alpha(ch) && !is_digit(ch)) return std::nullopt;
            return ch;
        case '!':
            return cp437_upper(ch);
        case 'Y':
        case 'L':
            ch = cp437_upper(ch);
            if (ch != 'Y' && ch != 'N') return std::nullopt;
            return ch;
        case 'X':
            return ch;
        default:
            return std::nullopt;  // a literal position
    }
}

std::string Picture::format(std::string_view value) const {
    std::string out(value);
    // The value must already hold a byte for each literal, because that byte is overwritten, not
    // pushed along: "5551234" through "999-9999" gives "555-234". The length never changes.
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<std::uint8_t>(out[i]);
        if (literal(i)) {
            out[i] = template_[i];
            continue;
        }
        char t = i < template_.size() ? template_[i] : 'X';
        if (upper_ || t == '!' || t == 'Y' || t == 'L') c = cp437_upper(c);
        out[i] = static_cast<char>(c);
    }
    return out;
}

}  // namespace term
