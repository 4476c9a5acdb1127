#include "store/users.h"

#include "base/ascii.h"
#include "store/layout.h"

namespace store {

namespace {

// VAL() of a level: leading blanks, an optional sign, then the digits that follow.
long level_value(std::string_view level) {
    std::size_t i = 0;
    while (i < level.size() && level[i] == ' ') ++i;
    bool negative = false;
    if (i < level.size() && (level[i] == '-' || level[i] == '+')) negative = level[i++] == '-';
    long value = 0;
    for (; i < level.size() && level[i] >= '0' && level[i] <= '9'; ++i)
        value = value * 10 + (level[i] - '0');
    return negative ? -value : value;
}

}  // namespace

bool find_user(xbase::Workspace& ws, std::string_view key_name) {
    xbase::WorkArea& users = ws.select(kUsers.alias);
    users.set_order(1);
    const std::string_view key = base::trim_right(key_name);
    if (key.empty()) {
        // No search is made for a blank key; stepping past the last record gives the same end
        // position as a search without a match.
        users.go_bottom();
        users.skip(1);
        return false;
    }
    return users.seek_exact(key);
}

bool find_user_here(xbase::Workspace& ws, std::string_view key_name) {
    xbase::WorkArea& users = ws.select(kUsers.alias);
    const std::string_view key = base::trim_right(key_name);
    // The first visible record of the key, as find_user's search would find it again: a seek
    // of the key lands on the first visible record whose key begins with it, so one whose whole
    // key name is this one is that record.
    if (users.order() == 1 && !users.eof() && !key.empty() &&
        base::trim_right(users.text(user::USERNAME)) == key)
        return true;
    return find_user(ws, key_name);
}

bool key_name_allowed(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

int level_of(std::string_view field) {
    std::string_view text = base::trim_right(field);
    const size_t begin = text.find_first_not_of(' ');
    text = begin == std::string_view::npos ? std::string_view() : text.substr(begin);
    // Six digits at most keep n within 999999, so the sum below cannot overflow. Leading zeros
    // count towards the six.
    if (text.empty() || text.size() > 6) return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string new_user_level(std::string_view entered) {
    // "abc" and "-3" become "1"; " 5" is kept with its blank, which level_of skips.
    return level_value(entered) < 1 ? "1" : std::string(entered);
}

Change change_user(xbase::WorkArea& users, std::uint32_t recno, const std::function<void()>& change,
                   const Wanted& wanted) {
    // Tested before go_to, so a refused number leaves the area where it stood.
    if (recno < 1 || recno > users.record_count()) return Change::Gone;
    users.go_to(recno);
    return change_answered(users, change, wanted);
}

}  // namespace store
