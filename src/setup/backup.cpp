#include "setup/backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/coding.h"
#include "base/file_ops.h"
#include "base/full_io.h"
#include "base/sibling_file.h"
#include "setup/backup_format.h"
#include "setup/progress.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/files.h"
#include "xbase/ntx.h"

namespace setup {

namespace {

namespace bf = backup_format;

constexpr std::uint32_t kPiece = 2048;  // records copied under one table lock
constexpr int kStableReads = 100;       // reads of a piece that agree, at the most

// The archive being written, under its hidden name until commit().
class Writer {
  public:
    Writer(const fs::path& target, bf::Compression compression, mode_t mode, gid_t group,
           bool set_group)
        : target_(target), part_(base::SiblingFile::create(target, mode)) {
        if (!part_.created()) throw os_failure(target.string(), "cannot be written", part_.error());
        (void)::fchmod(part_.fd(), mode);
        // A user who may not give the archive to the directory's group keeps it his own:
        // mode 0640 then lets nobody else in, which is the safe side.
        if (set_group && ::fchown(part_.fd(), static_cast<uid_t>(-1), group) != 0) {
        }
        a_ = archive_write_new();
        archive_write_set_format_pax_restricted(a_);
        int rc = ARCHIVE_OK;
        switch (compression) {
            case bf::Compression::None:
                break;
            case bf::Compression::Gzip:
                rc = archive_write_add_filter_gzip(a_);
                break;
            case bf::Compression::Zstd:
                rc = archive_write_add_filter_zstd(a_);
                break;
        }
        try {
            if (rc != ARCHIVE_OK) fail("cannot compress as its name asks");
            if (archive_write_open_fd(a_, part_.fd()) != ARCHIVE_OK) fail("cannot be written");
        } catch (...) {
            archive_write_free(a_);
            throw;
        }
    }
    ~Writer() {
        if (a_) archive_write_free(a_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void begin(const std::string& name, std::int64_t size, mode_t mode) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, size);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, mode & 0777);
        archive_entry_set_mtime(e, std::time(nullptr), 0);
        const int rc = archive_write_header(a_, e);
        archive_entry_free(e);
        if (rc != ARCHIVE_OK) fail("cannot be written");
    }
    void data(const char* p, size_t n) {
        while (n > 0) {
            const la_ssize_t put = archive_write_data(a_, p, n);
            if (put <= 0) fail("cannot be written");
            p += put;
            n -= static_cast<size_t>(put);
        }
    }
    void file(const std::string& name, const std::string& bytes, mode_t mode) {
        begin(name, static_cast<std::int64_t>(bytes.size()), mode);
        data(bytes.data(), bytes.size());
    }
    void commit() {
        if (archive_write_close(a_) != ARCHIVE_OK) fail("cannot be written");
        if (::fsync(part_.fd()) != 0)
            throw os_failure(target_.string(), "cannot be written", errno);
        if (const int e = part_.close(); e != 0)
            throw os_failure(target_.string(), "cannot be written", e);
        if (::rename(part_.path().c_str(), target_.c_str()) != 0)
            throw os_failure(target_.string(), "cannot be put in place", errno);
        part_.keep();
        sync_directory(base::directory_of(target_));
    }

  private:
    // The reason is copied into the exception here because the text belongs to the archive handle,
    // which is freed while the exception travels up. It may be null, and the message then goes
    // without it.
    [[noreturn]] void fail(const std::string& what) {
        const char* why = archive_error_string(a_);
        throw Failure(target_.string() + ": " + what + (why ? std::string(" (") + why + ")" : ""));
    }

    fs::path target_;
    base::SiblingFile part_;  // the archive under its hidden name, removed unless put in place
    archive* a_ = nullptr;
};

std::string read_whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records first .. first + count - 1 of `t`, whole: under the table lock, or, while another
// copy holds a record lock past the bounded wait, read until two reads agree.
void read_piece(xbase::DbfFile& t, std::uint32_t first, std::uint32_t count, std::string& out) {
    // The lock is held for one piece only, so others can write between two pieces of a long table.
    if (t.lock_file()) {
        try {
            t.read_block(first, count, out);
        } catch (...) {
            t.unlock_file();
            throw;
        }
        t.unlock_file();
        return;
    }
    std::string again;
    t.read_block(first, count, out);
    // Each read is compared with the one before it, and the newer becomes the reference when they
    // differ. That makes at most 100 comparisons, or 101 reads with the first.
    for (int i = 0; i < kStableReads; ++i) {
        t.read_block(first, count, again);
        if (again == out) return;
        out.swap(again);
    }
    throw Failure(t.name() + ": records " + std::to_string(first) + ".." +
                  std::to_string(first + count - 1) + " kept changing; try the backup again");
}

struct Copied {
    std::string name;
    std::uint32_t records = 0;
};

// Copies one table into the archive, and its index built from the records copied.
Copied copy_table(const store::TableDef& def, const fs::path& dir, const fs::path& scratch,
                  Writer& out, Progress& progress) {
    auto found = xbase::find_file(dir / std::string(def.file));
    if (!found) throw Failure((dir / std::string(def.file)).string() + ": missing");
    auto t = xbase::DbfFile::open(*found, xbase::OpenMode::Shared);
    struct stat st {};
    ::fstat(t->fd(), &st);
    const std::uint32_t n = t->record_count();
    std::string header(static_cast<size_t>(t->header_length()), '\0');
    if (base::pread_full(t->fd(), header.data(), header.size(), 0).done != header.size())
        throw Failure(t->name() + ": header cannot be read");
    base::put_u32(header, 4, n);
    // The copy is consistent whatever the copies were doing: it carries no in-use mark of a
    // run (xbase/run_lock.h), so a directory restored from it starts as cleanly left.
    if (def.file == store::kRunTable.file) header[xbase::dbf::kInUseByte] = 0;

    const auto rl = static_cast<size_t>(t->record_length());
    const std::string name(def.file);
    out.begin(name, static_cast<std::int64_t>(header.size() + n * rl + 1), st.st_mode);
    out.data(header.data(), header.size());

    std::optional<xbase::KeyExpression> key;
    if (!def.index_file.empty())
        key = xbase::KeyExpression::compile(def.index_key, t->fields(), def.alias);
    std::vector<xbase::NtxEntry> entries;
    if (key) entries.reserve(n);
    std::string piece;
    progress.step("backup of " + name, n, "records");
    for (std::uint32_t first = 1; first <= n; first += kPiece) {
        const std::uint32_t k = std::min(kPiece, n - first + 1);
        read_piece(*t, first, k, piece);
        if (piece.size() != k * rl) throw Failure(t->name() + ": records cut short while copied");
        out.data(piece.data(), piece.size());
        if (key)
            for (std::uint32_t i = 0; i < k; ++i)
                entries.push_back(
                    {key->key(std::string_view(piece).substr(i * rl, rl)), first + i});
        progress.advance(first + k - 1);
    }
    const char eof = 0x1A;
    out.data(&eof, 1);

    if (key) {
        xbase::NtxFile::build(scratch, key->text(), key->width(), key->decimals(), false,
                              std::move(entries));
        const std::string bytes = read_whole(scratch);
        out.file(std::string(def.index_file), bytes, st.st_mode);
    }
    return {name, n};
}

}  // namespace

void backup_directory(const fs::path& dir, const fs::path& archive, std::ostream& report,
                      Progress& progress) {
    struct stat d {};
    if (::stat(dir.c_str(), &d) != 0) throw Failure(dir.string() + ": no such directory");
    const bool shared = (d.st_mode & S_ISGID) != 0;
    const std::string taken = local_time_now("%Y-%m-%d %H:%M:%S");
    const bf::Compression compression = bf::compression_of(archive);
    Writer out(archive, compression, shared ? 0640 : 0600, d.st_gid, shared);
    // The indexes are built here one after the other, each read back into the archive.
    base::SiblingFile scratch = base::SiblingFile::create(archive);
    if (!scratch.created())
        throw os_failure(archive.string(), "cannot be written", scratch.error());
    scratch.close();  // the builds open it by its name
    // The mail and the archive first, the counter last: the counter in the copy is then above
    // every message number in it.
    const store::TableDef* order[] = {&store::kMail,  &store::kArchive, &store::kUsers,
                                      &store::kSetup, &store::kTexts,   &store::kCounter};
    std::ostringstream manifest;
    manifest << bf::kMagic << "\ntaken " << taken << "\n";
    for (const store::TableDef* def : order) {
        const Copied c = copy_table(*def, dir, scratch.path(), out, progress);
        manifest << "table " << c.name << " " << c.records << "\n";
        report << c.name << ": " << c.records << " records\n";
    }
    for (const char* extra : bf::kExtraFiles) {
        auto found = xbase::find_file(dir / extra);
        if (!found) continue;
        struct stat st {};
        ::stat(found->c_str(), &st);
        out.file(extra, read_whole(*found), st.st_mode);
    }
    out.file(bf::kManifest, manifest.str(), 0640);
    out.commit();
    progress.finish();
    report << "backup of " << dir.string() << " written to " << archive.string() << "\n";
}

}  // namespace setup
