// EINDEXX, re-index: the statistics box with the archive's count, the question, and on "Y"
// the three index files EUSR1.NTX, EMAIL.NTX and EARCHIVE.NTX rebuilt from their tables while
// the tables stay open shared and other copies go on working. Each index is built beside the
// live one and then written into the live file under the index update lock (the engine's
// reindex): the file keeps its name and inode, and every program that has it open reads the
// new content at its next operation. A table whose index is not attached gets one made where
// there is none, or attaches the one that is there. An index
// whose update lock another copy holds past the bounded wait is left as it was, "in use" is
// written where "indexed" would go, and a message says so.
#include <string>
#include <vector>

#include "admin/maint_stats.h"
#include "admin/maint_status.h"
#include "app/functions.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"

namespace app {

namespace {

struct Indexed {
    const store::TableDef& table;
    int row;
};
const Indexed kIndexed[] = {{store::kUsers, 8}, {store::kMail, 9}, {store::kArchive, 10}};

// Rebuilds the table's index and makes it the table's order; false when its update lock could
// not be had (the index is unchanged then).
bool rebuild_index(App& app, const store::TableDef& t) {
    xbase::WorkArea& area = app.ws.select(t.alias);
    const bool built = area.index_count() == 0
                           ? area.try_build_index(app.ws.index_path(t.index_file), t.index_key,
                                                  xbase::WorkArea::Existing::Keep)
                           : area.try_reindex();
    if (!built) return false;
    area.set_order(1);
    area.go_top();
    return true;
}

}  // namespace

void EINDEXX(App& app) {
    screen::CLEAR_PART(app.ctx);
    screen::MenuAction action(app.ctx);
    app.ws.select(store::kUsers.alias).set_order(1);
    screen::CLEAR_PART(app.ctx);
    draw_statistics_box(app, ThirdLine::Archived, table_counts(app, ThirdLine::Archived));

    if (ask_y_or_n(app, "Re-Index databases ? <Y> or <N> : ")) {
        work_status(app, app.colours.PROCESSING, "  ReIndexing  ");
        app.con.set_colour(app.colours.AUTHOR_COL);
        std::vector<std::string> in_use;
        for (const Indexed& ix : kIndexed) {
            const bool done = rebuild_index(app, ix.table);
            app.con.say(ix.row, 31, done ? "indexed" : "in use");
            if (!done) in_use.emplace_back(ix.table.index_file);
        }
        if (in_use.empty()) {
            work_status(app, app.colours.AUTHOR_COL, "indexing done ");
        } else {
            work_status(app, app.colours.AUTHOR_COL, " not indexed  ");
            std::string names = in_use[0];
            for (size_t i = 1; i < in_use.size(); ++i) names += " " + in_use[i];
            app.ui.MSG = " " + names + " in use by another copy: not re-indexed ";
            screen::SAY_MSG(app.ctx);
        }
    } else {
        app.ui.MSG = "re-indexing aborted";
        screen::SAY_MSG(app.ctx);
        const std::string current = app.con.colour();
        work_status(app, current, "  aborted   ");
    }
    app.ws.select(store::kUsers.alias);
    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::return_to_continue(app.ctx, kPressReturn);
    action.leave();
}

}  // namespace app
