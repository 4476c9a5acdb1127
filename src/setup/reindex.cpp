#include "setup/reindex.h"

#include "setup/setup_common.h"
#include "store/layout.h"
#include "store/tables.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/workspace.h"

namespace setup {

void reindex_directory(const std::filesystem::path& dir, std::ostream& report) {
    xbase::Workspace ws(dir, xbase::LockPolicy::once());
    ws.set_exclusive(true);
    // A torn table end is cut back as the table opens (xbase/dbf_tail.h): said as the program
    // says it.
    ws.set_repair_note([&](const std::string& note) { report << "Repaired: " << note << "\n"; });
    for (const auto& t : store::kSharedTables) {
        if (t.index_file.empty()) continue;
        if (!xbase::find_file(dir / std::string(t.file)))
            throw Failure((dir / std::string(t.file)).string() + ": missing");
        try {
            xbase::WorkArea& a = store::open_shared_table(ws, t, store::IndexStep::Rebuild);
            report << t.index_file << ": rebuilt, " << a.record_count() << " keys\n";
            ws.close(t.alias);
        } catch (const xbase::Error& e) {
            if (e.kind() == xbase::ErrorKind::Busy)
                throw Failure(std::string(t.file) +
                              ": in use by a running copy of the program; nothing was rebuilt "
                              "for it (sign everybody off and try again)");
            throw;
        }
    }
}

}  // namespace setup
