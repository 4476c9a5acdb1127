/*
 * Finds messages by key, changes them through the locking helpers, and encodes and reads the FLAGS
 * text that drives reminders.
 */
#include "store/messages.h"

#include "base/ascii.h"
#include "store/layout.h"

namespace store {

namespace f = mail;

bool find_message(xbase::WorkArea& table, std::string_view key) {
    // The seek needs the key index as the controlling order, whatever the caller had set.
    table.set_order(1);
    return table.seek_exact(key);
}

Change change_message(xbase::WorkArea& table, std::string_view key,
                      const std::function<void()>& change, const Wanted& wanted) {
    if (!find_message(table, key)) return Change::Gone;
    return change_answered(table, change, wanted);
}

bool is_reminder(const xbase::WorkArea& mail) {
    return base::trim_right(mail.text(f::SUBJECT)) == kReminderSubject;
}

std::string future_flags() {
    // Seven blanks put the F in position 8, the last of FLAGS.
    return std::string(7, ' ') + "F";
}

std::string reminder_flags(std::string_view cycle) {
    return std::string(cycle) + std::string(6, ' ') + "R";
}

xbase::Date next_reminder_date(const xbase::WorkArea& mail, const xbase::Date& today) {
    const std::string flags = mail.str(f::FLAGS);
    // Empty FLAGS are treated as a blank, which takes the default branch. Cycle 2 read on 10 March
    // gives 17 March.
    switch (flags.empty() ? ' ' : flags[0]) {
        case '1':
            return today.plus_days(1);
        case '2':
            return today.plus_days(7);
        case '3':
            return today.plus_days(30);
        case '4':
            return today.plus_days(365);
        default:
            return mail.date(f::EDATE);
    }
}

void rearm_reminder(xbase::WorkArea& mail, const xbase::Date& today) {
    // Takes no lock itself. Both fields go in one replace, and the default Date is the blank that
    // marks the message unread.
    mail.replace({{std::string(f::EDATE), xbase::Value::of_date(next_reminder_date(mail, today))},
                  {std::string(f::RDATE), xbase::Value::of_date(xbase::Date())}});
}

}  // namespace store
