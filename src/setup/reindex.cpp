#include "setup/reindex.h"

#include <string>
#include <vector>

#include "setup/setup_common.h"
#include "store/layout.h"
#include "store/tables.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/workspace.h"

namespace setup {

namespace {

// The table's index rebuilt while copies have the table open: opened shared as a copy opens
// it, then rebuilt in its own file under its update lock (WorkArea::reindex), so every copy
// reads the new content at its next operation. False when another copy held that lock past
// the bounded wait: the index is then as it was.
bool rebuild_live(const std::filesystem::path& dir, const store::TableDef& t,
                  std::ostream& report) {
    xbase::Workspace ws(dir);
    xbase::WorkArea& a = store::open_shared_table(ws, t);
    if (!a.try_reindex()) return false;
    ws.commit();
    report << t.index_file << ": rebuilt in place while copies run, " << a.record_count()
           << " keys\n";
    return true;
}

}  // namespace

void reindex_directory(const std::filesystem::path& dir, std::ostream& report) {
    xbase::Workspace ws(dir, xbase::LockPolicy::once());
    ws.set_exclusive(true);
    // A torn table end is cut back as the table opens (xbase/dbf_tail.h): said as the program
    // says it.
    ws.set_repair_note([&](const std::string& note) { report << "Repaired: " << note << "\n"; });
    std::vector<std::string> in_use;
    for (const auto& t : store::kSharedTables) {
        if (t.index_file.empty()) continue;
        if (!xbase::find_file(dir / std::string(t.file)))
            throw Failure((dir / std::string(t.file)).string() + ": missing");
        try {
            xbase::WorkArea& a = store::open_shared_table(ws, t, store::IndexStep::Rebuild);
            report << t.index_file << ": rebuilt, " << a.record_count() << " keys\n";
            ws.close(t.alias);
        } catch (const xbase::Error& e) {
            if (e.kind() != xbase::ErrorKind::Busy) throw;
            // A copy has the table open: rebuilt as the program's own Re-Index does it.
            if (!rebuild_live(dir, t, report)) in_use.emplace_back(t.index_file);
        }
    }
    if (!in_use.empty()) {
        std::string names = in_use[0];
        for (std::size_t i = 1; i < in_use.size(); ++i) names += ", " + in_use[i];
        throw Failure(names + ": being changed by a running copy of the program past the wait; " +
                      "left as it was (try again)");
    }
}

}  // namespace setup
