// EPACKX, pack: the statistics box with the count of deleted mail, the question, and on "Y"
// the records with the deletion mark removed for good from EMAILUSR and then EMAIL (the engine
// rebuilds each table's index beside it and installs it). EARCHIVE and the counter are never
// packed.
//
// A pack needs the table opened exclusively, which the engine refuses (Error kind Busy) while
// any other copy has it open. This copy first closes its own shared handles of both tables;
// a table refused is left as it is, "in use" is written where "packed" would go, and a message
// says that it is in use by another copy and was not packed. On every way out, refusal and
// failure included, exclusive mode is left and both tables are opened shared again with their
// indexes, so the copy is never left without them. The menu repaints the work area afterwards.
#include <exception>
#include <string>
#include <vector>

#include "admin/maint_stats.h"
#include "admin/maint_status.h"
#include "app/functions.h"
#include "app/server_fault.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/tables.h"
#include "xbase/error.h"

namespace app {

namespace {

// The two tables that are packed, in order, with the row of their statistics line.
struct Packed {
    const store::TableDef& table;
    int row;
};
const Packed kPacked[] = {{store::kUsers, 8}, {store::kMail, 9}};

// The time this copy has EMAILUSR and EMAIL closed. Opening them shared again (each in its
// work area, with its index, on its first record, EMAILUSR selected in key-name order) happens
// in reopen(), or at the latest when the scope is left by an exception.
class TablesClosed {
  public:
    explicit TablesClosed(App& app) : app_(app) {
        for (const Packed& p : kPacked) app_.ws.close(p.table.alias);
    }
    ~TablesClosed() {
        if (reopened_) return;
        try {
            reopen();
        } catch (...) {
            // Already unwinding a failure; it is the one reported.
        }
    }
    TablesClosed(const TablesClosed&) = delete;
    TablesClosed& operator=(const TablesClosed&) = delete;

    // Every table is opened again even when another fails: one whose index cannot be rebuilt
    // yet (the rebuild needs space a full disk does not have) stays open with that index
    // attached as it is, to be rebuilt at its next use. The first failure is passed on.
    void reopen() {
        reopened_ = true;
        app_.ws.set_exclusive(false);
        std::exception_ptr failed;
        for (const Packed& p : kPacked) {
            try {
                store::open_shared_table(app_.ws, p.table);
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        if (xbase::WorkArea* users = app_.ws.find(store::kUsers.alias)) {
            app_.ws.select(store::kUsers.alias);
            if (users->index_count() > 0) users->set_order(1);
        }
        if (failed) std::rethrow_exception(failed);
    }

  private:
    App& app_;
    bool reopened_ = false;
};

// Opens `t` exclusively with its index, packs it and closes it. false when another copy has
// the table or its index open (nothing was changed then).
bool pack_table(App& app, const store::TableDef& t) {
    try {
        {
            xbase::ExclusiveMode exclusive(app.ws);
            store::open_shared_table(app.ws, t);
        }
        xbase::WorkArea& area = app.ws.select(t.alias);
        area.go_top();
        area.pack();
        app.ws.close(t.alias);
        return true;
    } catch (const xbase::Error& e) {
        app.ws.close(t.alias);
        if (e.kind() == xbase::ErrorKind::Busy) return false;
        throw;
    }
}

std::string not_packed_message(const std::vector<std::string>& in_use) {
    if (in_use.size() == 1)
        return " " + in_use[0] + " is in use by another copy and was not packed ";
    return " " + in_use[0] + " and " + in_use[1] +
           " are in use by another copy and were not packed ";
}

}  // namespace

void EPACKX(App& app) {
    screen::CLEAR_PART(app.ctx);
    app.con.set_colour(app.colours.SAVE_SCR_C);
    screen::CLEAR_PART(app.ctx);
    screen::FP(app.ctx);
    const std::uint32_t TOTAL1 = count_deleted_mail(app);
    screen::EFP(app.ctx);
    draw_statistics_box(app, ThirdLine::Deleted, table_counts(app, ThirdLine::Deleted, TOTAL1));

    if (ask_y_or_n(app, "Pack databases ? <Y> or <N> : ")) {
        work_status(app, app.colours.PROCESSING, "   Packing    ");
        before_tables_alone(app);
        app.con.set_colour(app.colours.AUTHOR_COL);
        std::vector<std::string> in_use;
        {
            TablesClosed closed(app);
            for (const Packed& p : kPacked) {
                const bool packed = pack_table(app, p.table);
                app.con.set_colour(app.colours.AUTHOR_COL);
                app.con.say(p.row, 32, packed ? "packed" : "in use");
                if (!packed) in_use.emplace_back(p.table.alias);
            }
            closed.reopen();
        }
        if (in_use.empty()) {
            work_status(app, app.colours.AUTHOR_COL, " packing done ");
        } else {
            work_status(app, app.colours.AUTHOR_COL, "  not packed  ");
            app.ui.MSG = not_packed_message(in_use);
            screen::SAY_MSG(app.ctx);
        }
    } else {
        const std::string current = app.con.colour();
        work_status(app, current, "packing aborted");
        app.ui.MSG = "packing aborted";
        screen::SAY_MSG(app.ctx);
    }
    screen::return_to_continue(app.ctx, kPressReturn);
}

}  // namespace app
