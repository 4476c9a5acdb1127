// Pack: the table rewritten without its deleted records, beside the old file and renamed over
// it, so that a pack stopped at any point leaves the old table or the new one, never a mixture.
//
// Steps (DbfFile::pack):
//   1. make the packed file beside the table, with its permissions, group and open mode;
//   2. copy the header and the kept records into it, then the end-of-file mark;
//   3. write its header count, sync it and rename it over the table;
//   4. go on with the packed file; the old one is closed on a thread of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/scope_guard.h"
#include "base/sibling_file.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/io.h"

namespace xbase {

namespace dbf {

// The packed table being written: its file beside the table, and whether its blocks were
// reserved up front (then what is left past its end is cut off).
struct PackedFile {
    base::SiblingFile file;
    bool reserved = false;
};

}  // namespace dbf

namespace {

// Records moved per system call while packing.
constexpr std::uint32_t kPackBlock = 512;

// The kept records among the `got` records of `block`, as runs of neighbours in `runs`, to be
// written straight from the block. Returns how many were kept. Each goes out with the live
// flag: a record whose flag is neither live nor deleted (another program's, or damage) counts
// as not deleted, but as the packed table's last record it would look torn to the next open,
// which cuts such a record off.
std::uint32_t gather_kept(std::string& block, std::uint32_t got, size_t rl,
                          std::vector<iovec>& runs) {
    runs.clear();
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < got; ++i) {
        char* record = block.data() + static_cast<size_t>(i) * rl;
        if (*record == kDeletedFlag) continue;
        *record = kLiveFlag;
        if (!runs.empty() &&
            static_cast<char*>(runs.back().iov_base) + runs.back().iov_len == record)
            runs.back().iov_len += rl;
        else
            runs.push_back({record, rl});
        ++kept;
    }
    return kept;
}

// Closes the file that a pack replaced, on a thread of its own where one can be had.
std::thread close_in_background(int fd) {
    try {
        return std::thread([fd] { ::close(fd); });
    } catch (const std::system_error&) {
        ::close(fd);  // no thread to be had: closed here
        return {};
    }
}

}  // namespace

std::uint32_t DbfFile::pack() {
    if (mode_ != OpenMode::Exclusive)
        throw Error(ErrorKind::Exclusive, name(), "pack needs the table opened exclusively");
    finish_release();
    unlock_all();
    phase_ = Phase::Packing;
    // Until the packed file is in place, the old table stays this handle's.
    base::OnFailure still_open([this] { phase_ = Phase::Open; });
    assert_state();
    dbf::PackedFile packed = begin_packed_file();
    const std::uint32_t kept = copy_kept_records(packed.file.fd());
    const off_t end = end_of(kept);
    write_at(ops(), packed.file.fd(), &dbf::kEofMark, 1, end, name());
    if (packed.reserved) cut_at(ops(), packed.file.fd(), end + 1, name());
    swap_in_packed(packed.file, kept);
    // The new name is durable before the pack is reported done.
    sync_directory_of(ops(), path_, name());
    assert_state();
    return kept;
}

dbf::PackedFile DbfFile::begin_packed_file() {
    dbf::PackedFile packed{base::SiblingFile::create(path_)};
    if (!packed.file.created())
        throw os_failure(ErrorKind::Io, name(), "cannot create the packed table",
                         packed.file.error());
    const int out = packed.file.fd();
    struct stat st {};
    const bool known = ::fstat(fd_, &st) == 0;
    if (known) {
        // Keep the table's permissions and group, which the shared directory relies on.
        // A handle that may not give the file to the group leaves it its own group: the
        // mode set below still lets the group in where the directory's setgid bit did not.
        if (::fchown(out, static_cast<uid_t>(-1), st.st_gid) != 0) {
        }
        (void)::fchmod(out, st.st_mode & 07777);
    }
    // Copies that open the new name before this handle closes it must find it held.
    if (!lock_open_mode(out, OpenMode::Exclusive, LockPolicy::once(),
                        fresh_.network ? FileSystem::Network : FileSystem::Local, name()))
        throw os_failure(ErrorKind::Io, name(), "cannot lock the packed table", EWOULDBLOCK);
    // The packed table is at most the old one's size: its blocks are reserved up front and
    // the rest cut off at the end, so its writes land in allocated space. (ext4 writes out a
    // file renamed over another one only when its blocks were not allocated yet; the sync
    // before the rename is what puts the packed table on the disk, whichever way.)
    packed.reserved = known && st.st_size > 0 && ops().reserve(out, st.st_size) == 0;
    return packed;
}

std::uint32_t DbfFile::copy_kept_records(int out) {
    std::string header(static_cast<size_t>(header_length_), '\0');
    read_at(fd_, header.data(), header.size(), 0, name());
    write_at(ops(), out, header.data(), header.size(), 0, name());
    const std::uint32_t n = record_count();
    const auto rl = static_cast<size_t>(record_length_);
    std::string block;
    std::vector<iovec> runs;
    std::uint32_t kept = 0;
    for (std::uint32_t first = 1; first <= n;) {
        // Read, not mapped (view_block): every kept byte is copied out of the block anyway.
        const std::uint32_t got = read_block(first, kPackBlock, block);
        if (got == 0) break;
        const std::uint32_t k = gather_kept(block, got, rl, runs);
        if (k != 0) write_parts_at(ops(), out, runs, end_of(kept), name());
        kept += k;
        first += got;
    }
    return kept;
}

void DbfFile::swap_in_packed(base::SiblingFile& packed, std::uint32_t kept) {
    // The header of the new file is written to it, not to the old file's mapped page.
    const int old = fd_;
    HeadMap old_head = std::move(head_);
    fd_ = packed.fd();
    base::OnFailure back_to_old([&] {
        fd_ = old;
        head_ = std::move(old_head);
    });
    write_header(kept);
    // Whole on the disk before its name leads to it: after a power cut the name gives the
    // old table or the packed one, never a file whose blocks were never written.
    sync_file(ops(), fd_, name());
    if (const int err = ops().rename(packed.path(), path_); err != 0)
        throw os_failure(ErrorKind::Io, name(), "cannot put the packed table in place", err);
    back_to_old.dismiss();
    packed.keep();
    fd_ = packed.take_fd().release();
    head_ = HeadMap(fd_, policy_.head_map_kind());
    head_.set_limit(end_of(kept) + 1);
    old_head = HeadMap();  // unmapped before the old file is closed
    releasing_ = close_in_background(old);
    seen_.count = kept;
    seen_.own_size = -1;
    owed_.header = false;
    owed_.sync = false;
    phase_ = Phase::Open;
}

void DbfFile::finish_release() {
    if (releasing_.joinable()) releasing_.join();
}

}  // namespace xbase
