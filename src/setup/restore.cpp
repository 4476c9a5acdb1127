#include "setup/restore.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/full_io.h"
#include "base/unique_fd.h"
#include "setup/backup_format.h"
#include "setup/check.h"
#include "setup/permissions.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "store/tables.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/workspace.h"

namespace setup {

namespace {

namespace bf = backup_format;

// The member names a backup may hold.
std::set<std::string> known_members() {
    // Built from the table list, so a table added to kSharedTables is accepted here without
    // further change.
    std::set<std::string> names{bf::kManifest};
    for (const auto& t : store::kSharedTables) {
        names.emplace(t.file);
        if (!t.index_file.empty()) names.emplace(t.index_file);
    }
    for (const char* extra : bf::kExtraFiles) names.emplace(extra);
    return names;
}

// Writes one member as the new file `path` (mode 0600 until the directory gets its modes), on
// the disk before it is closed; `label` names it in a failure (the place it is restored to).
// The run table comes without the in-use mark of a run (xbase/run_lock.h), whatever the copy
// that wrote the archive did: nobody runs on the restored directory yet.
class MemberFile {
  public:
    MemberFile(const fs::path& path, std::string label) : label_(std::move(label)) {
        fd_ = base::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd_.valid()) throw failure(errno);
        run_table_ = path.filename() == store::kRunTable.file;
    }
    void write(std::string_view bytes) {
        std::string marked;
        if (run_table_ && written_ <= xbase::dbf::kInUseByte &&
            written_ + bytes.size() > xbase::dbf::kInUseByte) {
            marked.assign(bytes);
            marked[xbase::dbf::kInUseByte - written_] = 0;
            bytes = marked;
        }
        const base::Transfer t = base::write_full(fd_.get(), bytes.data(), bytes.size());
        if (t.done < bytes.size()) throw failure(t.error);
        written_ += bytes.size();
    }
    void close() {
        if (::fsync(fd_.get()) != 0) throw failure(errno);
        if (const int e = fd_.close(); e != 0) throw failure(e);
    }

  private:
    Failure failure(int error) const {
        return Failure(os_failure_text(label_, "cannot be written", error) +
                       "; nothing was restored");
    }
    std::string label_;
    base::UniqueFd fd_;
    bool run_table_ = false;
    std::uint64_t written_ = 0;
};

// Reads every member of the archive into `into` (a new directory; `dir` names its files in a
// failure); returns the manifest's table lines (name -> record count). Failure for anything
// that is not a whole backup.
std::map<std::string, std::uint32_t> unpack(const fs::path& archive, const fs::path& into,
                                            const fs::path& dir, Progress& progress) {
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
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(archive, ec);
    progress.step("reading the archive", ec ? 0 : size, "bytes");
    const std::set<std::string> known = known_members();
    std::set<std::string> seen;
    std::string manifest;
    std::vector<char> buf(64 * 1024);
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
        std::optional<MemberFile> file;
        if (name != bf::kManifest) file.emplace(into / name, (dir / name).string());
        std::uint64_t got_all = 0;
        for (;;) {
            const la_ssize_t got = archive_read_data(a, buf.data(), buf.size());
            if (got < 0) throw refuse(std::string("damaged (") + archive_error_string(a) + ")");
            if (got == 0) break;
            const std::string_view bytes(buf.data(), static_cast<size_t>(got));
            if (file)
                file->write(bytes);
            else
                manifest.append(bytes);
            got_all += bytes.size();
            progress.advance(static_cast<std::uint64_t>(archive_filter_bytes(a, -1)));
        }
        if (static_cast<la_int64_t>(got_all) != archive_entry_size(e))
            throw refuse("damaged (member " + name + " cut short)");
        if (file) file->close();
    }
    progress.advance(ec ? 0 : size);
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
    // The error code overload keeps a failed removal from throwing, which in the handler below
    // would replace the error being reported.
    std::error_code ec;
    fs::remove_all(p, ec);
}

// Nobody runs on a directory just restored: every user marked online when the backup was
// taken (deleted records too) is marked not online, as signing off would. No presence is
// asked: no copy can be signed on in a directory that nobody has opened yet.
void sign_off_everybody(const fs::path& staging, std::ostream& report) {
    xbase::Workspace ws(staging, xbase::LockPolicy::once());
    xbase::WorkArea* users = nullptr;
    try {
        users = &store::open_shared_table(ws, store::kUsers);
    } catch (const xbase::Error&) {
        return;  // the check says why
    }
    const xbase::ShowDeleted all(ws);
    users->set_order(0);
    int n = 0;
    for (std::uint32_t r = 1; r <= users->record_count(); ++r) {
        users->go_to(r);
        if (base::upper(base::trim(users->text(store::user::WONLINE))) == "N") continue;
        if (!users->lock())
            throw Failure(std::string(store::kUsers.file) + ": record " + std::to_string(r) +
                          " cannot be locked; nothing was restored");
        users->replace(store::user::WONLINE, "N");
        users->unlock();
        ++n;
    }
    ws.commit();
    ws.close_all();
    if (n > 0)
        report << store::kUsers.file << ": " << n << (n == 1 ? " user" : " users")
               << " signed on when the backup was taken marked not online\n";
}

// Puts each file's mode, just given, on the disk with the directory's own: the directory is
// renamed into place only whole.
void sync_modes(const fs::path& staging) {
    for (const auto& entry : fs::directory_iterator(staging)) {
        if (!entry.is_regular_file()) continue;
        base::UniqueFd fd(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid() || ::fsync(fd.get()) != 0)
            throw Failure(
                os_failure_text(entry.path().filename().string(), "cannot be synced", errno) +
                "; nothing was restored");
    }
    sync_directory(staging);
}

// A message about the hidden work directory, told of the directory it would have become.
std::string told_of(std::string text, const fs::path& staging, const fs::path& dir) {
    const std::string hidden = staging.string(), shown = dir.string();
    for (std::size_t at = text.find(hidden); at != std::string::npos;
         at = text.find(hidden, at + shown.size()))
        text.replace(at, hidden.size(), shown);
    const std::string tail = "nothing was restored";
    if (text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail))
        text += "; " + tail;
    return text;
}

// Into `staging`: the archive's files, checked, nobody online, with the directory's modes and
// on the disk.
void fill_staging(const fs::path& archive, const fs::path& staging, const fs::path& dir,
                  std::optional<gid_t> group, std::ostream& report, Progress& progress) {
    const auto counts = unpack(archive, staging, dir, progress);
    for (const auto& [name, n] : counts) {
        auto t = xbase::DbfFile::open(staging / name, xbase::OpenMode::Shared,
                                      xbase::LockPolicy::once(), false);
        if (t->record_count() != n)
            throw Failure(archive.string() + ": " + name + " holds " +
                          std::to_string(t->record_count()) + " records, the manifest says " +
                          std::to_string(n) + "; nothing was restored");
    }
    sign_off_everybody(staging, report);
    std::ostringstream checked;
    const std::vector<std::string> problems = directory_problems(staging, checked, &progress);
    progress.finish();
    if (!problems.empty())
        throw Failure(archive.string() + ": not a sound backup: " + problems.front() + "; " +
                      std::to_string(problems.size()) +
                      (problems.size() == 1 ? " problem" : " problems") +
                      " found; nothing was restored");
    if (group)
        share_with_group(staging, *group);
    else
        keep_to_owner(staging);
    sync_modes(staging);
}

}  // namespace

void restore_directory(const fs::path& archive, const fs::path& given, std::optional<gid_t> group,
                       std::ostream& report, Progress& progress) {
    // "DIR/" names DIR: the hidden directory goes beside it, not into it.
    const fs::path dir = given.has_filename() ? given : given.parent_path();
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
        throw Failure(os_failure_text(dir.string(), "cannot be made here", errno) +
                      "; nothing was restored");
    try {
        try {
            fill_staging(archive, staging, dir, group, report, progress);
            // The files and their names are on the disk before the directory is put in place,
            // and the new name after. An empty DIR is replaced in the same step.
            if (::rename(staging.c_str(), dir.c_str()) != 0)
                throw os_failure(dir.string(), "cannot be put in place", errno);
        } catch (const Failure& e) {
            throw Failure(told_of(e.what(), staging, dir));
        } catch (const xbase::Error& e) {
            throw Failure(told_of(e.what(), staging, dir));
        }
    } catch (...) {
        progress.finish();
        remove_tree(staging);
        throw;
    }
    sync_directory(parent);
    report << "restored " << archive.string() << " into " << dir.string() << "\n";
}

}  // namespace setup
