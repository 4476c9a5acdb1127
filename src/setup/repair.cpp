/*
 * Repairs the tables of a mail directory one after another, then makes the repairs that need
 * several of them open. The run table is joined first, which tells whether other copies are
 * running and whether the last run ended badly. Each table opened without error is entered in a
 * set, and the later steps go by that set, so one bad table does not stop the rest.
 */
#include "setup/repair.h"

#include <optional>
#include <set>
#include <string>

#include "store/layout.h"
#include "store/office_repair.h"
#include "store/tables.h"
#include "xbase/dbf.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/run_lock.h"
#include "xbase/workspace.h"

namespace setup {

namespace {

// Whether the table's end is torn, by the header's statements and the file's size (without
// opening it as a table, which would cut it back).
bool torn(const std::filesystem::path& path) {
    try {
        bool is_torn = false;
        // Only the callback's flag is wanted from this open; the table itself is dropped at once.
        xbase::DbfFile::open(path, xbase::OpenMode::Shared, xbase::LockPolicy::once(), false,
                             [&](const std::string&) { is_torn = true; });
        return is_torn;
    } catch (const xbase::Error&) {
        return false;  // not opened at all: the check says why
    }
}

}  // namespace

void repair_directory(const std::filesystem::path& dir, std::ostream& report) {
    const xbase::RepairNote note = [&](const std::string& what) {
        report << "Repaired: " << what << "\n";
    };
    const auto run_table = xbase::find_file(dir / std::string(store::kRunTable.file));
    xbase::RunLock run;
    // These values hold when there is no run table. unclean can become true only where one was
    // found, which is what lets the end of the function dereference run_table.
    bool alone = true, unclean = false;
    if (run_table) {
        run = xbase::RunLock::open(*run_table);
        const xbase::RunLock::Joined joined = run.join_alone();
        alone = joined.first;
        unclean = joined.unclean;
    }
    xbase::Workspace ws(dir);
    ws.set_repair_note(note);
    std::set<std::string> opened;
    for (const store::TableDef& t : store::kSharedTables) {
        const auto path = xbase::find_file(dir / std::string(t.file));
        if (!path) continue;  // the check says so
        const std::string name = path->filename().string();
        if (!alone && torn(*path)) {
            report << name
                   << ": its end is torn, and is not cut back while copies of the program run "
                      "(they count what would be cut): sign everybody off and run "
                      "'tavemail-setup check --repair' again\n";
            continue;
        }
        xbase::WorkArea* area = nullptr;
        try {
            area = &store::open_shared_table(ws, t);
        } catch (const xbase::Error& e) {
            // The alias is closed and the table stays out of `opened`, so the steps after the loop
            // pass it by.
            ws.close(t.alias);
            report << name << ": not repaired (" << e.detail() << ")\n";
            continue;
        }
        opened.insert(std::string(t.alias));
        store::rebuild_disagreeing(*area, "", note);
    }
    auto open = [&](const store::TableDef& t) { return opened.count(std::string(t.alias)) != 0; };
    if (open(store::kCounter)) {
        // Both tables must be open, or numbers in the unopened one would be overlooked. If neither
        // is, the message names only the mail table.
        if (open(store::kMail) && open(store::kArchive))
            store::raise_counter(ws, note);
        else
            report << store::kCounter.file << ": not raised while "
                   << (open(store::kMail) ? store::kArchive.file : store::kMail.file)
                   << " is not repaired\n";
    }
    if (open(store::kUsers) && run_table) store::sign_off_ghosts(ws, *run_table, note);
    ws.commit();
    ws.close_all();
    // The run is left only after the changes are committed and the tables closed. The mark is
    // looked at after that, so the note is written only if it is really gone.
    run.leave();
    if (alone && unclean && !xbase::RunLock::marked(*run_table))
        note(run_table->filename().string() +
             ": the last run of the program did not end cleanly; its tables are put right, and "
             "the mark that said so is cleared");
}

}  // namespace setup
