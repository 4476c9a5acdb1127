// Opening the shared tables (store/layout.h) in a workspace, each in its own work area under
// its alias, with its index.
//
// Use: an index file that exists is attached (one that cannot be used is rebuilt where it
// stands); a missing one is built, by one copy only: copies that find it missing at the same
// time attach that one file. Rebuild: the index is built afresh beside its file and renamed
// over it, for a directory held exclusively (tavemail-setup reindex). Either way the table is
// left in index order 1 (when it has an index) on its first record.
#pragma once

#include <functional>
#include <span>

#include "store/layout.h"
#include "xbase/workspace.h"

namespace store {

enum class IndexStep { Use, Rebuild };

xbase::WorkArea& open_shared_table(xbase::Workspace& ws, const TableDef& table,
                                   IndexStep step = IndexStep::Use);

// Opens `tables` in their order. `before_each` (optional) is told of each table before it is
// opened, so a caller can say which open an error came from.
void open_shared_tables(xbase::Workspace& ws, std::span<const TableDef> tables,
                        const std::function<void(const TableDef&)>& before_each = {});

}  // namespace store
