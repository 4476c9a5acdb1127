#include "term/menu.h"

namespace term {

int menu(Console& console, const std::vector<MenuItem>& items, int start, int message_row) {
    (void)console;
    (void)items;
    (void)message_row;
    return start;
}

}  // namespace term
