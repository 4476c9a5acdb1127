/*
 * Matches words one by one against a command's option table, whose entries point at members of
 * Arguments, so a single loop fills the fields of every command.
 */
#include "setup/command_line.h"

#include <algorithm>

namespace setup {

namespace {

const Option* option_named(const Command& command, std::string_view word) {
    auto it = std::find_if(command.options.begin(), command.options.end(),
                           [&](const Option& o) { return o.name == word; });
    return it == command.options.end() ? nullptr : &*it;
}

bool is_place(std::string_view word) {
    // The empty test must come first, as word[0] of an empty view is undefined.
    return !word.empty() && word[0] != '-';
}

}  // namespace

Parsed parse(const Command& command, std::span<const std::string> words) {
    Parsed parsed;
    Arguments& a = parsed.arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const Option* option = option_named(command, word);
        const auto* value = option ? std::get_if<Option::Value>(&option->target) : nullptr;
        // Comes before the help test so that "--subject --help" stores "--help" as the subject. A
        // value option that is the last word falls through to unexpected.
        if (value && i + 1 < words.size()) {
            a.*(*value) = words[++i];
        } else if (word == "--help" || word == "-h") {
            a.help = true;
        } else if (option && !value) {
            // Cannot throw: the variant holds a Flag whenever it holds no Value.
            a.*std::get<Option::Flag>(option->target) = true;
        } else if (is_place(word) && a.places.size() < command.places) {
            a.places.push_back(word);
        } else {
            parsed.unexpected = word;
            break;
        }
    }
    return parsed;
}

}  // namespace setup
