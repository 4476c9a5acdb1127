// The one procedure behind the fourteen pick lists; the members' differences are data
// (pick_members.h).
//
// The typed key is looked up blank-padded to ten characters, so the prefix search of the index
// compares the whole key name and "AB" never lands on "ABC". A blank typed key is never "found": it
// opens the window on the first row, as typing nothing does.
#include "app/pick_lists.h"

#include <stdexcept>
#include <string>

#include "app/pick_members.h"
#include "app/text_util.h"
#include "screen/area_browse.h"
#include "screen/esc.h"
#include "store/layout.h"
#include "term/browse.h"
#include "term/keys.h"
#include "xbase/record.h"

namespace app {

namespace {

constexpr std::size_t kKeyWidth = 10;

bool is_online(const xbase::WorkArea& users) {
    return rtrim(users.str(store::user::WONLINE)) == "Y";
}

// A field as the window shows it: text as stored, dates mm/dd/yy, numbers right-aligned.
std::string shown(const xbase::WorkArea& area, std::string_view field_name) {
    const xbase::Field& f = area.field(field_name);
    switch (f.type) {
        case xbase::FieldType::Date:
            return area.date(field_name).mdy();
        case xbase::FieldType::Numeric:
            return xbase::format_number(area.num(field_name), f.length, f.decimals);
        case xbase::FieldType::Logical:
            return area.logical(field_name) ? "T" : "F";
        case xbase::FieldType::Character:
            break;
    }
    return area.str(field_name);
}

std::uint32_t count_rows(xbase::WorkArea& area, pick::Counting counting) {
    switch (counting) {
        case pick::Counting::Unmarked:
            return area.count({[](const xbase::WorkArea& a) { return !a.deleted(); }, {}});
        case pick::Counting::AllRecords:
            return area.record_count();
        case pick::Counting::Offered:
        case pick::Counting::None:
            break;
    }
    return area.count({});
}

void take_results(Pick& pick, const xbase::WorkArea& area, pick::Results results) {
    switch (results) {
        case pick::Results::User:
            pick.LACTNUM = area.str(store::user::USERNAME);
            break;
        case pick::Results::Message:
            pick.LACTNUM = area.str(store::mail::ACTNUM);
            pick.XACTNUM = area.str(store::mail::MSGNUM);
            break;
        case pick::Results::None:
            break;
    }
}

// Puts back the caller's colour and work area, and lifts the list's filter, on every way out.
// A key bound to a procedure may end the program from inside the window, closing every table
// on its way out; then only what is still open is touched, and nothing here throws.
class Restorer {
  public:
    explicit Restorer(App& app) : app_(app), colour_(app.con.colour()), saved_(app.ws.save()) {}
    ~Restorer() {
        try {
            if (xbase::WorkArea* a = filtered_.empty() ? nullptr : app_.ws.find(filtered_))
                a->clear_filter();
            app_.con.set_colour(colour_);
            if (!saved_.alias.empty() && app_.ws.find(saved_.alias)) app_.ws.restore(saved_);
        } catch (...) {
            // Leaving as well as can be; the caller's own failure, if any, is on its way.
        }
    }
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;
    void filtered(const std::string& alias) { filtered_ = alias; }

  private:
    App& app_;
    std::string colour_;
    xbase::Workspace::Saved saved_;
    std::string filtered_;  // alias of the area whose filter this list set
};

}  // namespace

Pick IS_MAIL(App& app, int number, std::string LOOK_FOR_M) {
    const pick::Member* m = pick::member(number);
    if (!m) throw std::out_of_range("no pick list IS_MAIL_" + std::to_string(number));

    Restorer restorer(app);
    xbase::WorkArea* area = &app.ws.select(m->alias);
    area->set_order(1);
    if (m->rows == pick::Rows::Online) {
        area->set_filter(is_online);
        restorer.filtered(area->alias());
    }

    Pick pick;
    if (m->counting != pick::Counting::None) {
        pick.COUNTER = static_cast<int>(count_rows(*area, m->counting));
        if (pick.COUNTER < 1) {
            pick.outcome = Pick::Outcome::Empty;
            return pick;
        }
    }

    app.con.set_colour(app.colours.IS_MAIL_1_);

    if (m->seeks) {
        const std::string typed = pad(LOOK_FOR_M, kKeyWidth);
        if (rtrim(typed).empty()) {
            area->go_top();
        } else if (area->seek(typed, /*soft=*/true)) {
            take_results(pick, *area, m->results);
            if (m->results == pick::Results::User) pick.LACTNUM = typed;
            return pick;
        } else if (area->eof()) {
            area->go_top();
        }
    } else {
        area->go_top();
    }

    std::vector<term::BrowseColumn> columns;
    for (const pick::Column& c : m->columns)
        columns.push_back(
            {std::string(c.heading), [area, field = c.field] { return shown(*area, field); }});

    const pick::Geometry& box = pick::geometry(m->window);
    int last = 0;
    {
        screen::EscLifted lifted(app.con);
        const term::SavedRegion under =
            app.con.save(box.saved.top, box.saved.left, box.saved.bottom, box.saved.right);
        app.con.frame_double(box.frame.top, box.frame.left, box.frame.bottom, box.frame.right);
        app.con.clear_typeahead();
        screen::AreaBrowseSource source(*area);
        last = term::browse(app.con, source, box.browse.top, box.browse.left, box.browse.bottom,
                            box.browse.right, columns);
        app.con.restore(under);
    }
    if (last == term::key::Esc) pick.outcome = Pick::Outcome::Escaped;
    take_results(pick, *area, m->results);
    return pick;
}

}  // namespace app
