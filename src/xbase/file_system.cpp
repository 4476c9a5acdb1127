#include "xbase/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "base/unique_fd.h"
#include "xbase/lock.h"

namespace xbase {

namespace {

// statfs() magic numbers of the file systems whose locks and caches go through a server.
const char* network_name(unsigned long magic) {
    switch (magic) {
        case 0x6969UL:  // NFS
            return "NFS";
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
            return "SMB/CIFS";
        case 0x65735546UL:  // FUSE (GlusterFS, sshfs, ...)
            return "FUSE";
        case 0x00C36400UL:  // Ceph
            return "Ceph";
        case 0x01161970UL:  // GFS2
            return "GFS2";
        case 0x7461636FUL:  // OCFS2
            return "OCFS2";
        case 0x01021997UL:  // 9P
            return "9P";
        case 0x5346414FUL:  // AFS
        case 0x6B414653UL:  // kAFS
            return "AFS";
        case 0x0BD00BD0UL:  // Lustre
            return "Lustre";
        default:
            return nullptr;
    }
}

FileSystem kind_of(const struct statfs& st) {
    return network_name(static_cast<unsigned long>(st.f_type)) ? FileSystem::Network
                                                               : FileSystem::Local;
}

}  // namespace

namespace {

// The kind of a file system that could not be asked: one whose server does not answer is a
// network one (a copy that starts while the server is away must wait for it as one); for any
// other failure the local rules are the safe ones.
FileSystem unanswered(int error) {
    switch (error) {
        case ENOTCONN:
        case ETIMEDOUT:
        case ECONNRESET:
        case ECONNABORTED:
        case ECONNREFUSED:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
        case ESTALE:
            return FileSystem::Network;
        default:
            return FileSystem::Local;
    }
}

}  // namespace

FileSystem file_system_of(const fs::path& dir) {
    struct statfs st {};
    if (::statfs(dir.c_str(), &st) != 0) return unanswered(errno);
    return kind_of(st);
}

FileSystem file_system_of_fd(int fd) {
    struct statfs st {};
    if (::fstatfs(fd, &st) != 0) return unanswered(errno);
    return kind_of(st);
}

std::string network_file_system_name(const fs::path& dir) {
    struct statfs st {};
    if (::statfs(dir.c_str(), &st) != 0) return {};
    const char* name = network_name(static_cast<unsigned long>(st.f_type));
    return name ? name : "";
}

void Freshness::after_lock(int fd, off_t at, off_t length) const {
    if (!network) return;
    // Clean pages only; a page this handle wrote was pushed out before its lock was released.
    (void)::posix_fadvise(fd, at, length, POSIX_FADV_DONTNEED);
}

void Freshness::before_unlock(int fd) const {
    if (!network) return;
    // Starts the write-out of every dirty page and waits for it: the data reaches the server
    // (which is all another client needs to read it), without the server's disk flush that
    // fdatasync() would wait for. With direct I/O there is nothing to write and it returns at
    // once.
    while (::sync_file_range(fd, 0, 0,
                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                 SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
           errno == EINTR) {
    }
}

bool Freshness::status(int fd, struct stat& st) const {
    if (!network) return ::fstat(fd, &st) == 0;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
                STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_MTIME,
                &sx) != 0)
        return ::fstat(fd, &st) == 0;  // a server that cannot be asked: what the client knows
    st = {};
    st.st_dev = static_cast<dev_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    st.st_ino = static_cast<ino_t>(sx.stx_ino);
    st.st_mode = sx.stx_mode;
    st.st_nlink = static_cast<nlink_t>(sx.stx_nlink);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_mtim.tv_sec = static_cast<time_t>(sx.stx_mtime.tv_sec);
    st.st_mtim.tv_nsec = static_cast<long>(sx.stx_mtime.tv_nsec);
    return true;
}

bool Freshness::size(int fd, off_t& size) const {
    if (network) {
        struct stat st {};
        if (!status(fd, st)) return false;
        size = st.st_size;
        return true;
    }
    // The handles of the engine read and write at explicit offsets only, so moving the file
    // position is harmless.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return false;
    size = end;
    return true;
}

LockProbe probe_locks(const fs::path& dir) {
    LockProbe probe;
    std::random_device rd;
    const fs::path scratch =
        dir / (".lockprobe." + std::to_string(::getpid()) + "." + std::to_string(rd()));
    const base::UniqueFd first(
        ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!first.valid()) {
        probe.error = errno;
        return probe;
    }
    const base::UniqueFd second(::open(scratch.c_str(), O_RDWR | O_CLOEXEC));
    const int open_error = errno;
    ::unlink(scratch.c_str());
    if (!second.valid()) {
        probe.error = open_error;
        return probe;
    }
    const int a = first.get(), b = second.get();
    probe.probed = true;
    const std::string label = scratch.filename().string();
    constexpr std::int64_t kAt = kLockBase + 1;
    try {
        if (try_lock_range(a, kAt, 1, LockType::Exclusive, label)) {
            probe.byte_range = !try_lock_range(b, kAt, 1, LockType::Exclusive, label);
            unlock_range(a, kAt, 1);
            unlock_range(b, kAt, 1);
        }
        if (probe.byte_range && ::flock(a, LOCK_SH | LOCK_NB) == 0) {
            probe.flock_as_range = !try_lock_range(b, kAt, 1, LockType::Exclusive, label);
            unlock_range(b, kAt, 1);
            (void)::flock(a, LOCK_UN);
        }
    } catch (const std::exception&) {
        probe.error = errno;
        probe.byte_range = false;
    }
    return probe;
}

}  // namespace xbase
