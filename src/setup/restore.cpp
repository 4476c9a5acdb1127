#include "setup/restore.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "setup/backup_format.h"
#include "setup/check.h"
#include "setup/permissions.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "xbase/dbf.h"
#include "xbase/error.h"

namespace setup {

namespace {

namespace bf = backup_format;

// The member names a backup may hold.
std::set<std::string> known_members() {
    std::set<std::string> names{bf::kManifest};
    for (const auto& t : store::kSharedTables) {
        names.emplace(t.file);
        if (!t.index_file.empty()) names.emplace(t.index_file);
    }
    for (const char* extra : bf::kExtraFiles) names.emplace(extra);
    return names;
}

// Reads every member of the archive into `into` (a new directory); returns the manifest's
// table lines (name -> record count). Failure for anything that is not a whole backup.
std::map<std::string, std::uint32_t> unpack(const fs::path& archive, const fs::path& into) {
    const std::string label = archive.string();
    auto refuse = [&](const std::string& why) -> Failure {
        return Failure(label + ": " + why + "; nothing was restored");
    };
    struct archive* a = archive_read_new();
    struct Free {
        struct archive* a;
        ~Free() { archive_read_free(a); }
    } free_it{a};
    archive_read_support_format_tar(a);
    archive_read_support_filter_all(a);
    if (archive_read_open_filename(a, archive.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw refuse(std::string("cannot be read (") + archive_error_string(a) + ")");
    const std::set<std::string> known = known_members();
    std::set<std::string> seen;
    std::string manifest;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a, &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK)
            throw refuse(std::string("damaged (") + archive_error_string(a) + ")");
        const std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
        if (!known.count(name) || archive_entry_filetype(e) != AE_IFREG ||
            !seen.insert(name).second)
            throw refuse("not a backup of a mail directory (member \"" + name + "\")");
        std::string bytes;
        bytes.reserve(static_cast<size_t>(std::max<la_int64_t>(0, archive_entry_size(e))));
        char buf[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(a, buf, sizeof buf);
            if (got < 0) throw refuse(std::string("damaged (") + archive_error_string(a) + ")");
            if (got == 0) break;
            bytes.append(buf, static_cast<size_t>(got));
        }
        if (static_cast<la_int64_t>(bytes.size()) != archive_entry_size(e))
            throw refuse("damaged (member " + name + " cut short)");
        if (name == bf::kManifest) {
            manifest = bytes;
        } else {
            write_whole_file(into / name, bytes, O_EXCL, archive_entry_perm(e) & 0777, true);
        }
    }
    std::istringstream lines(manifest);
    std::string line;
    if (!std::getline(lines, line) || line != bf::kMagic)
        throw refuse(manifest.empty()
                         ? "incomplete (it has no manifest " + std::string(bf::kManifest) + ")"
                         : "not a backup of a mail directory (unknown manifest)");
    std::map<std::string, std::uint32_t> counts;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, name;
        std::uint32_t n = 0;
        if (words >> kind >> name >> n && kind == "table") counts[name] = n;
    }
    for (const auto& t : store::kSharedTables)
        if (!counts.count(std::string(t.file)) || !seen.count(std::string(t.file)))
            throw refuse("incomplete (no " + std::string(t.file) + ")");
    return counts;
}

void remove_tree(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

}  // namespace

void restore_directory(const fs::path& archive, const fs::path& dir, std::optional<gid_t> group,
                       std::ostream& report) {
    std::error_code ec;
    if (fs::exists(dir, ec) && (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec)))
        throw Failure(dir.string() +
                      ": not an empty directory; restore only into an empty or new directory "
                      "(nothing was restored)");
    const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += dir.filename().string();
    hidden += ".restore.";
    hidden += std::to_string(::getpid());
    const fs::path staging = parent / hidden;
    remove_tree(staging);
    if (::mkdir(staging.c_str(), 0700) != 0)
        throw Failure(staging.string() + ": cannot be created (" + std::strerror(errno) + ")");
    try {
        const auto counts = unpack(archive, staging);
        for (const auto& [name, n] : counts) {
            auto t = xbase::DbfFile::open(staging / name, xbase::OpenMode::Shared,
                                          xbase::LockPolicy::once(), false);
            if (t->record_count() != n)
                throw Failure(archive.string() + ": " + name + " holds " +
                              std::to_string(t->record_count()) + " records, the manifest says " +
                              std::to_string(n) + "; nothing was restored");
        }
        std::ostringstream checked;
        if (!check_directory(staging, checked))
            throw Failure(archive.string() +
                          ": the tables in it are not sound; nothing was "
                          "restored:\n" +
                          checked.str());
        // Every file was synced as it was written; their names are on the disk before the
        // directory is put in place, and the new name after.
        sync_directory(staging);
        if (fs::exists(dir, ec)) fs::remove(dir, ec);  // empty, as checked above
        if (::rename(staging.c_str(), dir.c_str()) != 0)
            throw Failure(dir.string() + ": cannot be put in place (" + std::strerror(errno) + ")");
        sync_directory(parent);
    } catch (...) {
        remove_tree(staging);
        throw;
    }
    if (group) share_with_group(dir, *group);
    report << "restored " << archive.string() << " into " << dir.string() << "\n";
}

}  // namespace setup
