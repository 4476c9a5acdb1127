// The read-date range of the archive and the delete-by-date functions.
//
// The entry resets the form variables, clears the work area and draws the calendar legend;
// the archive's entry also shows the range of the archive's last record ("Last archived
// between ..", blank dates for an empty archive). The first day is taken in the calendar
// (TDATE starts at today, the picker is shown again until a day is taken with Return) into
// BDATE; "<= Enter the Ending date   " is written over the legend's last line and the last
// day is taken the same way, starting from the month last shown, into EDATEX. A last day
// before the first gives the invalid-dates message and the bail-out window, and no range.
//
// A mail record is in the range when its read date RDATE is set and BDATE <= RDATE <= EDATEX;
// unread mail (blank RDATE) never is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app.h"
#include "xbase/date.h"
#include "xbase/workarea.h"

namespace app {

inline constexpr const char* kInvalidRange = " Invalid dates, ending date > begining date";

struct ReadDateRange {
    xbase::Date BDATE;   // first day
    xbase::Date EDATEX;  // last day
    bool holds(const xbase::Date& rdate) const {
        return !rdate.blank() && BDATE <= rdate && rdate <= EDATEX;
    }
};

enum class RangeFor { Archive, Delete };

// The entry described above; nullopt after the invalid-dates message.
std::optional<ReadDateRange> enter_read_date_range(App& app, RangeFor purpose);

// Whether the current record of `mail` (a mail table) was read within `range`.
bool read_within(const xbase::WorkArea& mail, const ReadDateRange& range);

// The closing word on records passed over because another station had them locked:
// " 2" + kind + " messages in use at another station: " + outcome.
std::string passed_over_message(std::uint32_t n, const char* kind, const char* outcome);

}  // namespace app
