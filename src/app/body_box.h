// The body box of every screen that shows or takes a message body: rows 11-24, columns 1-79
// cleared and double-framed; ">" at column 2 of rows 12-21 (only of row 16 for the one-line
// note); 77 horizontal line characters (code 196) on row 22 from column 2. The body lines sit
// on rows 12-21 (a note on row 16); rows 23-24 are the prompt rows. Drawn in the current
// colour.
#pragma once

#include "app/app.h"
#include "term/screen.h"

namespace app {

enum class BodyKind { TenLines, OneLine };

// Draws the box over whatever is there.
void draw_body_box(App& app, BodyKind kind);
// Saves the box's region, draws the box and returns what was under it.
term::SavedRegion open_body_box(App& app, BodyKind kind);

// The ten-line body box for a scope: the region is saved and the box drawn on construction;
// the saved rows go back on restore() or at the end of the scope, unless keep() was called (a
// bail-out that leaves rows 22-24 as they are), and never while an exception unwinds.
class BodyBox {
  public:
    explicit BodyBox(App& app);
    ~BodyBox();
    BodyBox(const BodyBox&) = delete;
    BodyBox& operator=(const BodyBox&) = delete;
    void restore();
    void keep() { done_ = true; }

  private:
    App& app_;
    term::SavedRegion saved_;
    int exceptions_at_entry_;
    bool done_ = false;
};

}  // namespace app
