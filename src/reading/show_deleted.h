// Lifts the run-wide hiding of deleted records for a scope (the delete-or-recall function) and
// switches it on again on every way out: return, Esc and exceptions alike.
#pragma once

#include "xbase/workspace.h"

namespace app {

class ShowDeleted {
  public:
    explicit ShowDeleted(xbase::Workspace& ws) : ws_(ws) { ws_.set_hide_deleted(false); }
    ~ShowDeleted() { ws_.set_hide_deleted(true); }
    ShowDeleted(const ShowDeleted&) = delete;
    ShowDeleted& operator=(const ShowDeleted&) = delete;

  private:
    xbase::Workspace& ws_;
};

}  // namespace app
