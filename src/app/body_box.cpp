/*
 * Saves, draws and puts back the lower screen area around a message body; the scope class gets its
 * box through open_body_box, and done_ lets the region go back at most once.
 */
#include "app/body_box.h"

#include <exception>
#include <string>

namespace app {

void draw_body_box(App& app, BodyKind kind) {
    term::Console& con = app.con;
    con.clear_rect(11, 1, 24, 79);
    con.frame_double(11, 1, 24, 79);
    if (kind == BodyKind::OneLine) {
        con.say(16, 2, ">");
    } else {
        for (int row = 12; row <= 21; ++row) con.say(row, 2, ">");
    }
    con.say(22, 2, std::string(77, static_cast<char>(196)));
}

term::SavedRegion open_body_box(App& app, BodyKind kind) {
    term::SavedRegion saved = app.con.save(11, 1, 24, 79);
    draw_body_box(app, kind);
    return saved;
}

BodyBox::BodyBox(App& app)
    : app_(app),
      saved_(open_body_box(app, BodyKind::TenLines)),
      exceptions_at_entry_(std::uncaught_exceptions()) {}

BodyBox::~BodyBox() {
    // Comparing counts instead of testing for zero lets a box created while another exception is
    // already unwinding still restore on its own normal exit.
    if (std::uncaught_exceptions() == exceptions_at_entry_) restore();
}

void BodyBox::restore() {
    if (done_) return;
    done_ = true;
    app_.con.restore(saved_);
}

}  // namespace app
