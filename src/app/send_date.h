// The delivery date of future, reminder and broadcast mail, taken in the calendar: the key
// legend is drawn, TDATE starts at today, and the picker (colour IS_MAIL_1_, top row 5, left
// column 15) is shown again until a day is taken with Return; paging moves TDATE and shows the
// month paged to. Esc inside the calendar does not leave it.
#pragma once

#include <string>

#include "app/app.h"
#include "xbase/date.h"

namespace app {

// CAL_TXT, TDATE = today, IS_MAIL_1_, the picker until Return; returns the date (BDATE).
xbase::Date pick_send_date(App& app);

// The confirmation of the chosen date: in AUTHOR_COL `label` + `date` at row 16, column 18.
void show_send_date(App& app, const std::string& label, const xbase::Date& date);

}  // namespace app
