// Pack: the table rewritten without its deleted records, beside the old file and renamed over
// it, so that a pack stopped at any point leaves the old table or the new one, never a mixture.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/sibling_file.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/io.h"

namespace xbase {

namespace {

// Records moved per system call while packing.
constexpr std::uint32_t kPackBlock = 512;

}  // namespace

std::uint32_t DbfFile::pack() {
    if (mode_ != OpenMode::Exclusive)
        throw Error(ErrorKind::Exclusive, name(), "pack needs the table opened exclusively");
    finish_release();
    unlock_all();
    // The packed table is written beside the old one and renamed over it, so a pack that is
    // stopped at any point leaves either the old table or the new one, never a mixture.
    base::SiblingFile tmp = base::SiblingFile::create(path_);
    if (!tmp.created())
        throw Error(ErrorKind::Io, name(), "cannot create the packed table", tmp.error());
    const int out = tmp.fd();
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
        throw Error(ErrorKind::Io, name(), "cannot lock the packed table", EWOULDBLOCK);

    // The packed table is at most the old one's size: its blocks are reserved up front and
    // the rest cut off at the end, so its writes land in allocated space. (ext4 writes out a
    // file renamed over another one only when its blocks were not allocated yet; the sync
    // before the rename below is what puts the packed table on the disk, whichever way.)
    base::FileOps& ops = policy_.file_ops();
    const bool reserved = known && st.st_size > 0 && ops.reserve(out, st.st_size) == 0;
    std::string header(static_cast<size_t>(header_length_), '\0');
    read_at(fd_, header.data(), header.size(), 0, name());
    write_at(ops, out, header.data(), header.size(), 0, name());
    const std::uint32_t n = record_count();
    const auto rl = static_cast<size_t>(record_length_);
    std::string block;
    std::vector<iovec> runs;
    std::uint32_t kept = 0;
    for (std::uint32_t first = 1; first <= n;) {
        // Read, not mapped (view_block): every kept byte is copied out of the block anyway.
        const std::uint32_t got = read_block(first, kPackBlock, block);
        if (got == 0) break;
        // The kept records go out straight from the block, as runs of neighbours.
        runs.clear();
        size_t bytes = 0;
        for (std::uint32_t i = 0; i < got; ++i) {
            char* record = block.data() + static_cast<size_t>(i) * rl;
            if (*record == kDeletedFlag) continue;
            if (!runs.empty() &&
                static_cast<char*>(runs.back().iov_base) + runs.back().iov_len == record)
                runs.back().iov_len += rl;
            else
                runs.push_back({record, rl});
            bytes += rl;
        }
        if (bytes != 0)
            write_parts_at(ops, out, runs,
                           header_length_ + static_cast<off_t>(kept) * record_length_, name());
        kept += static_cast<std::uint32_t>(bytes / rl);
        first += got;
    }
    const off_t end = header_length_ + static_cast<off_t>(kept) * record_length_;
    write_at(ops, out, &dbf::kEofMark, 1, end, name());
    if (reserved) cut_at(ops, out, end + 1, name());
    // The header of the new file is written to it, not to the old file's mapped page.
    const int old = fd_;
    HeadMap old_head = std::move(head_);
    const auto back_to_old = [&] {
        fd_ = old;
        head_ = std::move(old_head);
    };
    fd_ = out;
    try {
        write_header(kept);
        // Whole on the disk before its name leads to it: after a power cut the name gives the
        // old table or the packed one, never a file whose blocks were never written.
        sync_file(ops, out, name());
    } catch (...) {
        back_to_old();
        throw;
    }
    if (const int err = ops.rename(tmp.path(), path_); err != 0) {
        back_to_old();
        throw Error(ErrorKind::Io, name(), "cannot put the packed table in place", err);
    }
    tmp.keep();
    fd_ = tmp.take_fd().release();
    head_ = HeadMap(fd_, policy_.head_map_kind());
    head_.set_limit(end + 1);
    old_head = HeadMap();
    try {
        releasing_ = std::thread([old] { ::close(old); });
    } catch (const std::system_error&) {
        ::close(old);  // no thread to be had: closed here
    }
    known_count_ = kept;
    own_size_ = -1;
    modified_ = false;
    unsynced_ = false;
    // The new name is durable before the pack is reported done.
    sync_directory_of(ops, path_, name());
    return kept;
}

void DbfFile::finish_release() {
    if (releasing_.joinable()) releasing_.join();
}

}  // namespace xbase
