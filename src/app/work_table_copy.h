// The per-user work table TMP as the functions build it (store/work_table.h): a fresh copy of
// the signed-on user's selection of mail, built while the "Processing" box is shown.
#pragma once

#include "app/app.h"
#include "store/work_table.h"
#include "xbase/workarea.h"

namespace app {

// Builds the work table between the "Processing" box's FP and EFP and returns it, current,
// index order 1, on its first row. EMAIL must be open.
xbase::WorkArea& build_work_table(App& app, store::MailSelection selection);

// Closes TMP (when open) and selects EMAIL in index order 1: how every function that built
// the work table leaves. Runs from the destructor too, also while an exception unwinds.
class WorkTableScope {
  public:
    explicit WorkTableScope(App& app) : app_(app) {}
    ~WorkTableScope() { close(); }
    WorkTableScope(const WorkTableScope&) = delete;
    WorkTableScope& operator=(const WorkTableScope&) = delete;
    void close();

  private:
    App& app_;
    bool closed_ = false;
};

}  // namespace app
