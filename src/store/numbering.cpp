#include "store/numbering.h"

#include "base/ascii.h"
#include "store/layout.h"
#include "store/locking.h"

namespace store {

std::string message_number_text(double number, int width) {
    return xbase::format_number(number, width, 0);
}

std::optional<std::uint64_t> stored_number(std::string_view msgnum) {
    const std::string_view digits = base::trim(msgnum);
    if (digits.empty() || digits.size() > 15 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
}

std::string reply_flag_number(std::string_view msgnum) {
    std::string digits(base::trim(msgnum));
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return digits;
}

std::optional<std::string> reserve_message_number(xbase::Workspace& ws) {
    auto saved = ws.save();
    xbase::WorkArea& counter = ws.select(kCounter.alias);
    // The counter is the table's one record, read once, under its lock. Where marked records
    // are hidden, a counter that carries the deletion mark is not there: no number.
    counter.go_to(1);
    std::optional<std::string> number;
    Wanted wanted;
    wanted.marked_is_gone = ws.hide_deleted();
    change_answered(
        counter,
        [&] {
            double n = counter.num(counter::NXTMSGNUM);
            counter.replace(counter::NXTMSGNUM, n + 1);
            number = message_number_text(n, counter.field(counter::NXTMSGNUM).length);
        },
        wanted);
    // A number once reserved is never reserved again, whatever becomes of the change that
    // asked for it: the counter is not taken back with a change that failed.
    counter.keep_written();
    // The counter past this number is on the disk before any record carries the number: after
    // a power cut the counter on the disk is still above every number stored there, so no
    // number is given twice.
    if (number) counter.sync();
    ws.restore(saved);
    return number;
}

}  // namespace store
