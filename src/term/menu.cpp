#include "term/menu.h"

#include "term/cp437.h"
#include "term/keys.h"

namespace term {

int menu(Console& console, const std::vector<MenuItem>& items, int start, int message_row) {
    if (items.empty()) return 0;
    const int count = static_cast<int>(items.size());
    int current = (start >= 1 && start <= count) ? start - 1 : 0;

    for (const MenuItem& item : items) console.say(item.row, item.col, item.prompt);

    // The message row: a new message blanks only where the previous one stood.
    int message_col = 0;
    std::size_t message_len = 0;
    auto show_message = [&](const std::string& message) {
        if (message_len > 0)
            console.screen().fill(message_row, message_col, message_row,
                                  message_col + static_cast<int>(message_len) - 1, ' ',
                                  console.standard());
        message_len = message.size();
        message_col = 40 - static_cast<int>(message.size()) / 2;
        if (message_col < 0) message_col = 0;
        console.screen().write(message_row, message_col, message, console.standard());
    };

    auto first_letter_match = [&](int k) -> int {
        if (!key::printable(k)) return -1;
        auto want = cp437_upper(static_cast<std::uint8_t>(k));
        for (int i = 0; i < count; ++i)
            if (!items[i].prompt.empty() &&
                cp437_upper(static_cast<std::uint8_t>(items[i].prompt[0])) == want)
                return i;
        return -1;
    };

    int shown = -1;
    for (;;) {
        if (shown != current) {
            if (shown >= 0) console.say(items[shown].row, items[shown].col, items[shown].prompt);
            shown = current;
            show_message(items[current].message);
        }
        console.say_enhanced(items[current].row, items[current].col, items[current].prompt);
        console.move(items[current].row, items[current].col);
        int k = console.inkey(0);
        if (console.call_binding(k)) {
            shown = -1;  // the procedure may have drawn over the menu
            continue;
        }
        switch (k) {
            case key::Up:
            case key::Left:
                current = (current + count - 1) % count;
                break;
            case key::Down:
            case key::Right:
                current = (current + 1) % count;
                break;
            case key::Home:
                current = 0;
                break;
            case key::End:
                current = count - 1;
                break;
            case key::Return:
            case key::PgUp:
            case key::PgDn:
                return current + 1;
            case key::Esc:
                return 0;
            default: {
                int match = first_letter_match(k);
                if (match >= 0) {
                    if (match != current)
                        console.say(items[current].row, items[current].col, items[current].prompt);
                    console.say_enhanced(items[match].row, items[match].col, items[match].prompt);
                    if (match != current) show_message(items[match].message);
                    return match + 1;
                }
                break;
            }
        }
    }
}

}  // namespace term
