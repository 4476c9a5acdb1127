/*
 * Opens tables in the given workspace and puts their indexes in place; the list form calls the
 * single form for each table with its default step, Use.
 */
#include "store/tables.h"

namespace store {

xbase::WorkArea& open_shared_table(xbase::Workspace& ws, const TableDef& table, IndexStep step) {
    xbase::WorkArea& area = ws.open(table.file, table.alias);
    if (table.index_file.empty()) return area;
    const auto index = ws.index_path(table.index_file);
    if (step == IndexStep::Rebuild) {
        area.build_index(index, table.index_key);
    } else if (ws.exists(table.index_file)) {
        area.attach_index(index, table.index_key);
    } else {
        // Another copy may have created the file since the test above, hence Keep.
        area.build_index(index, table.index_key, xbase::WorkArea::Existing::Keep);
    }
    // With the index in place this is the first record in key order, which need not be record 1.
    area.go_top();
    return area;
}

void open_shared_tables(xbase::Workspace& ws, std::span<const TableDef> tables,
                        const std::function<void(const TableDef&)>& before_each) {
    for (const TableDef& t : tables) {
        if (before_each) before_each(t);
        open_shared_table(ws, t);
    }
}

}  // namespace store
