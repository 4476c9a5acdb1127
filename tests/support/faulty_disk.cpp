/*
 * Passes file calls on to base::FileOps while counting them by kind, makes a chosen call fail, and
 * models which bytes and names would survive a power cut. Each call takes mutex_, asks verdict()
 * whether it may go ahead, and then does the real work. What was written, cut or synced goes to
 * wrote(), cut() and synced(), which keep durable content, dirty ranges and lost ranges per inode.
 * Once arm() has recorded a directory, successful syncs add events, and image() rebuilds a
 * directory from them. The inner helpers take no lock themselves and count on the caller holding
 * mutex_.
 */
#include "support/faulty_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/full_io.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

struct Stat {
    std::uint64_t inode = 0;
    off_t size = 0;
};

// Both fields stay zero when fstat fails, so callers then see an empty file with inode 0.
Stat stat_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_ino), st.st_size};
}

// Takes the name from the descriptor's /proc link, and gives "fd 7" for descriptor 7 when the link
// cannot be read. readlink does not terminate the text, so the length it returns bounds the
// string.
std::string file_name_of(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return "fd " + std::to_string(fd);
    return fs::path(std::string(target, static_cast<size_t>(n))).filename().string();
}

std::optional<fs::path> path_of(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return std::nullopt;
    return fs::path(std::string(target, static_cast<size_t>(n)));
}

// Lets go of every open-file-description lock that a descriptor of this process holds on a
// file in the directory of `fd`'s file.
void forget_locks_beside(int fd) {
    const std::optional<fs::path> file = path_of(fd);
    if (!file) return;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd", ec)) {
        // The entries of /proc/self/fd are named by descriptor number. Pipes and sockets have link
        // targets without a directory part, so they fail the comparison of parent paths below.
        const int other = std::atoi(e.path().filename().c_str());
        const std::optional<fs::path> p = path_of(other);
        if (!p || p->parent_path() != file->parent_path()) continue;
        // Zeroed start and length make the unlock cover the whole file, since length 0 means up to
        // the end. F_OFD_SETLK also requires l_pid to be 0.
        struct flock all {};
        all.l_type = F_UNLCK;
        all.l_whence = SEEK_SET;
        ::fcntl(other, F_OFD_SETLK, &all);
    }
}

// The whole content of the open file, read through its descriptor.
std::string content_of(int fd) {
    // The size is taken once; if the read ends early, the string shrinks to the bytes that
    // arrived.
    const Stat st = stat_of(fd);
    std::string bytes(static_cast<size_t>(st.size), '\0');
    const base::Transfer t = base::pread_full(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(t.done);
    return bytes;
}

std::string content_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Errors that mean no more room: disk full, quota used up, file too large. verdict() lets calls
// that need no new room pass after one of these.
bool needs_space(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Ranges are half-open, keyed by their start, and kept disjoint, with touching ones merged. Adding
// 4096..8192 to {0..4096, 8192..12288} first takes in the left neighbour, then the right one, and
// leaves {0..12288}.
void add_range(std::map<off_t, off_t>& ranges, off_t from, off_t to) {
    if (from >= to) return;
    auto it = ranges.upper_bound(from);
    if (it != ranges.begin() && std::prev(it)->second >= from) {
        --it;
        from = it->first;
        to = std::max(to, it->second);
        it = ranges.erase(it);
    }
    while (it != ranges.end() && it->first <= to) {
        to = std::max(to, it->second);
        it = ranges.erase(it);
    }
    ranges[from] = to;
}

// Rebuilds the map and splits a range that reaches past both ends: removing 4096..8192 from
// {0..12288} leaves {0..4096, 8192..12288}.
void remove_range(std::map<off_t, off_t>& ranges, off_t from, off_t to) {
    std::map<off_t, off_t> kept;
    for (const auto& [a, b] : ranges) {
        if (b <= from || a >= to) {
            kept[a] = b;
            continue;
        }
        if (a < from) kept[a] = from;
        if (b > to) kept[to] = b;
    }
    ranges.swap(kept);
}

}  // namespace

// ---- counting and failing ----------------------------------------------------------------

int FaultyDisk::count(CallKind kind) const {
    std::lock_guard lock(mutex_);
    return counts_[static_cast<int>(kind)];
}

// Counting restarts here, so the fault's nth is relative to this call and not to the life of the
// object. The record of durable content is untouched.
void FaultyDisk::set_fault(const Fault& fault) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    fired_ = false;
    fired_at_.clear();
    std::fill(std::begin(counts_), std::end(counts_), 0);
    growing_.clear();
}

// Leaves fired_ and fired_at_ as they are, so a test can still ask what happened after taking the
// fault away.
void FaultyDisk::clear() {
    std::lock_guard lock(mutex_);
    fault_.reset();
    std::fill(std::begin(counts_), std::end(counts_), 0);
    growing_.clear();
}

bool FaultyDisk::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

std::string FaultyDisk::fired_at() const {
    std::lock_guard lock(mutex_);
    return fired_at_;
}

// The numbers are positions in the count of Write calls, the same count nth is compared with, so a
// run without a fault can supply nth values for a later one.
std::vector<int> FaultyDisk::growing_writes() const {
    std::lock_guard lock(mutex_);
    return growing_;
}

// Counts the call, refused or not, and decides its fate; error 0 lets it through. The count starts
// at 1, so nth 3 strikes the third call of the fault's kind.
FaultyDisk::Verdict FaultyDisk::verdict(CallKind kind, bool grows, const std::string& what,
                                        int fd) {
    const int n = ++counts_[static_cast<int>(kind)];
    if (kind == CallKind::Write && grows) growing_.push_back(n);
    // This stands before the comparison of kinds because a server that is down fails calls of
    // every kind once the fault has fired.
    if (fault_ && fault_->server_down && fired_) return {fault_->error, false};
    if (!fault_ || fault_->kind != kind) return {};
    if (!fired_) {
        if (n != fault_->nth) return {};
        fired_ = true;
        fired_at_ = what + " #" + std::to_string(n) + (fd >= 0 ? " of " + file_name_of(fd) : "");
        // Here the fault is the loss of the locks, not an error: the call itself goes ahead
        // normally.
        if (fault_->forget_locks) {
            forget_locks_beside(fd);
            return {};
        }
        return {fault_->error, fault_->short_write};
    }
    if (fault_->forget_locks) return {};
    if (fault_->after == Fault::After::Recover) return {};
    // A full disk refuses what needs new blocks; a failing one refuses everything.
    if (needs_space(fault_->error) && !(kind == CallKind::Write && grows)) return {};
    // Repeated failures are complete ones; only the first strike can be a short write.
    return {fault_->error, false};
}

// ---- the seam -----------------------------------------------------------------------------

int FaultyDisk::open(const fs::path& path, int flags) {
    std::lock_guard lock(mutex_);
    // There is no descriptor yet, so -1 is passed and fired_at_ takes the file name from this text
    // instead.
    const Verdict v = verdict(CallKind::Open, false, "open of " + path.filename().string(), -1);
    if (v.error != 0) return -v.error;
    return base::FileOps::open(path, flags);
}

base::Transfer FaultyDisk::pwrite(int fd, const char* buf, size_t n, off_t off) {
    std::lock_guard lock(mutex_);
    // The size must be read before the write changes it. With 4096 bytes in the file, 200 bytes at
    // 4000 end at 4200 and count as growing; 50 bytes there do not.
    const bool grows = off + static_cast<off_t>(n) > stat_of(fd).size;
    const Verdict v = verdict(CallKind::Write, grows, "write", fd);
    if (v.error != 0 && !v.short_write) return {0, v.error};
    // A short write of 7 bytes really stores 3. Only the bytes reported as done are marked dirty,
    // and a real error takes precedence over the injected one.
    const size_t k = v.short_write ? n / 2 : n;
    base::Transfer t = base::FileOps::pwrite(fd, buf, k, off);
    wrote(fd, off, static_cast<off_t>(t.done));
    if (v.error != 0 && t.error == 0) t.error = v.error;
    return t;
}

base::Transfer FaultyDisk::pwritev(int fd, std::vector<iovec>& parts, off_t at) {
    std::lock_guard lock(mutex_);
    size_t total = 0;
    for (const iovec& v : parts) total += v.iov_len;
    const bool grows = at + static_cast<off_t>(total) > stat_of(fd).size;
    const Verdict v = verdict(CallKind::Write, grows, "write", fd);
    if (v.error != 0 && !v.short_write) return {0, v.error};
    if (!v.short_write) {
        const base::Transfer t = base::FileOps::pwritev(fd, parts, at);
        wrote(fd, at, static_cast<off_t>(t.done));
        return t;
    }
    // Half of the bytes, then the error; the parts are used up by what was written.
    size_t left = total / 2;
    // A separate list keeps the caller's parts intact until the real count is known. With parts of
    // 100 and 50 bytes, 75 are offered; if all are written, the first part is left with its last
    // 25 bytes and the second is whole.
    std::vector<iovec> half;
    for (const iovec& p : parts) {
        if (left == 0) break;
        const size_t k = std::min(left, p.iov_len);
        half.push_back({p.iov_base, k});
        left -= k;
    }
    base::Transfer t = base::FileOps::pwritev(fd, half, at);
    wrote(fd, at, static_cast<off_t>(t.done));
    size_t used = t.done;
    for (iovec& p : parts) {
        const size_t k = std::min(used, p.iov_len);
        p.iov_base = static_cast<char*>(p.iov_base) + k;
        p.iov_len -= k;
        used -= k;
    }
    if (t.error == 0) t.error = v.error;
    return t;
}

int FaultyDisk::truncate(int fd, off_t size) {
    std::lock_guard lock(mutex_);
    const off_t before = stat_of(fd).size;
    // A change of length counts as a Write, and only lengthening counts as growing, so shortening
    // still works after a disk-full fault has fired. A short-write fault simply refuses here.
    const Verdict v = verdict(CallKind::Write, size > before, "cut", fd);
    if (v.error != 0) return v.error;
    const int err = base::FileOps::truncate(fd, size);
    if (err == 0) cut(fd, size);
    if (err == 0 && size > before) wrote(fd, before, size - before);
    return err;
}

int FaultyDisk::reserve(int fd, off_t length) {
    std::lock_guard lock(mutex_);
    const off_t before = stat_of(fd).size;
    // Passed as growing whatever the current length, so a lasting lack of space also refuses
    // reservations inside the file.
    const Verdict v = verdict(CallKind::Write, true, "reservation", fd);
    if (v.error != 0) return v.error;
    const int err = base::FileOps::reserve(fd, length);
    // The size is read again because only a real change of length is to be marked dirty.
    const off_t after = stat_of(fd).size;
    if (err == 0 && after > before) wrote(fd, before, after - before);
    return err;
}

int FaultyDisk::sync(int fd) {
    std::lock_guard lock(mutex_);
    const Verdict v = verdict(CallKind::Sync, false, "sync", fd);
    if (v.error != 0) {
        // The real sync is skipped, but the dirty pages must still be marked lost, or a later sync
        // would wrongly count them as stored.
        synced(fd, false);
        return v.error;
    }
    const int err = base::FileOps::sync(fd);
    synced(fd, err == 0);
    return err;
}

int FaultyDisk::sync_directory(const fs::path& dir) {
    std::lock_guard lock(mutex_);
    const Verdict v = verdict(CallKind::Sync, false, "sync of the directory", -1);
    if (v.error != 0) return v.error;
    const int err = base::FileOps::sync_directory(dir);
    if (err == 0 && dir_) {
        std::error_code ec;
        Event e;
        e.standing = standing();
        // Names become durable only through a sync of the armed directory itself; syncing another
        // one still adds an event, but without names. fs::equivalent also matches a different
        // spelling of the same path.
        if (fs::equivalent(dir, *dir_, ec)) e.names = e.standing.names;
        events_.push_back(std::move(e));
    }
    return err;
}

int FaultyDisk::rename(const fs::path& from, const fs::path& to) {
    std::lock_guard lock(mutex_);
    const Verdict v = verdict(CallKind::Name, false, "rename to " + to.filename().string(), -1);
    if (v.error != 0) return v.error;
    // Nothing is recorded for the new name: content is tracked by inode, and standing() reads the
    // names afresh at the next sync.
    return base::FileOps::rename(from, to);
}

int FaultyDisk::link(const fs::path& from, const fs::path& to) {
    std::lock_guard lock(mutex_);
    const Verdict v = verdict(CallKind::Name, false, "link to " + to.filename().string(), -1);
    if (v.error != 0) return v.error;
    return base::FileOps::link(from, to);
}

// ---- what reaches the disk ------------------------------------------------------------------

void FaultyDisk::wrote(int fd, off_t off, off_t n) {
    if (n <= 0) return;
    // The page cache writes back whole pages: a write dirties every page it touches.
    constexpr off_t kPage = 4096;
    // For 100 bytes at 5000 this gives 4096..8192.
    const off_t from = off / kPage * kPage, to = (off + n + kPage - 1) / kPage * kPage;
    Tracked& t = files_[stat_of(fd).inode];
    add_range(t.dirty, from, to);
    // Writing a lost page again makes it dirty, so the next good sync can store it.
    remove_range(t.lost, from, to);
}

// Drops what was pending beyond the new end. The durable content keeps its old length until a sync
// succeeds, as a power cut could bring the old file back.
void FaultyDisk::cut(int fd, off_t size) {
    Tracked& t = files_[stat_of(fd).inode];
    remove_range(t.dirty, size, std::numeric_limits<off_t>::max());
    remove_range(t.lost, size, std::numeric_limits<off_t>::max());
}

void FaultyDisk::synced(int fd, bool ok) {
    const std::uint64_t inode = stat_of(fd).inode;
    Tracked& t = files_[inode];
    if (!ok) {
        // The pages went back clean without reaching the disk; a later sync does not write
        // them again.
        for (const auto& [a, b] : t.dirty) add_range(t.lost, a, b);
        t.dirty.clear();
        return;
    }
    std::string now = content_of(fd);
    // Lost ranges take their bytes from the previous durable content, or zeros beyond its end,
    // although the file reads back the new bytes. They stay lost until rewritten, and t.durable
    // may be replaced only after this loop has read it.
    for (const auto& [a, b] : t.lost)
        for (off_t i = a; i < b && i < static_cast<off_t>(now.size()); ++i)
            now[static_cast<size_t>(i)] =
                i < static_cast<off_t>(t.durable.size()) ? t.durable[static_cast<size_t>(i)] : '\0';
    t.durable = std::move(now);
    t.known = true;
    t.dirty.clear();
    if (!dir_) return;
    Event e;
    e.file = inode;
    e.content = t.durable;
    e.standing = standing();
    events_.push_back(std::move(e));
}

// Reads the directory as it is now, one level deep and regular files only. Two hard links give two
// names with one inode.
FaultyDisk::Standing FaultyDisk::standing() const {
    Standing s;
    if (!dir_) return s;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(*dir_, ec)) {
        struct stat st {};
        if (::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const auto inode = static_cast<Inode>(st.st_ino);
        s.names[e.path().filename().string()] = inode;
        s.sizes[inode] = st.st_size;
    }
    return s;
}

// Takes everything now in the directory as durable, including writes not yet synced, and forgets
// earlier events. dir_ must be set before standing(), which returns nothing without it.
void FaultyDisk::arm(const fs::path& dir) {
    std::lock_guard lock(mutex_);
    dir_ = dir;
    files_.clear();
    events_.clear();
    armed_content_.clear();
    const Standing s = standing();
    armed_names_ = s.names;
    for (const auto& [name, inode] : s.names) {
        std::string bytes = content_of(dir / name);
        armed_content_[inode] = bytes;
        files_[inode] = {std::move(bytes), true, {}, {}};
    }
}

// The highest value image() accepts for after_syncs; 0 stands for the moment of arm().
int FaultyDisk::syncs() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(events_.size());
}

// The newest synced content among the given events wins, then the content at arm(). A file created
// later and never synced comes out empty.
std::string FaultyDisk::content_at(const std::vector<Event>& events, Inode inode) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->file && *it->file == inode) return it->content;
    auto armed = armed_content_.find(inode);
    return armed == armed_content_.end() ? std::string() : armed->second;
}

// Writes the files a cut would leave into an existing directory. Without after_syncs the cut comes
// now; with 2, only the first two events count.
void FaultyDisk::image(const fs::path& into, CutImage kind, std::optional<int> after_syncs) const {
    std::lock_guard lock(mutex_);
    if (!dir_) throw std::logic_error("faulty disk: image() before arm()");
    const size_t k = after_syncs ? static_cast<size_t>(*after_syncs) : events_.size();
    // A negative after_syncs turns into a huge unsigned number and is refused here too.
    if (k > events_.size()) throw std::out_of_range("faulty disk: no such sync");
    const std::vector<Event> done(events_.begin(), events_.begin() + static_cast<long>(k));

    std::map<std::string, Inode> names = armed_names_;
    std::map<Inode, off_t> sizes;
    if (kind == CutImage::Synced) {
        // Only a directory sync fixes the names, so a new file whose content was synced is still
        // missing if its directory was not.
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            if (!it->file && !it->names.empty()) {
                names = it->names;
                break;
            }
    } else {
        // The other kinds take the names in place at the cut, whether or not the directory was
        // synced: the live listing for now, else the one stored with the last counted event.
        Standing s;
        if (!after_syncs) {
            s = standing();
        } else if (k > 0) {
            s = done.back().standing;
        } else {
            s.names = armed_names_;
            for (const auto& [inode, bytes] : armed_content_)
                s.sizes[inode] = static_cast<off_t>(bytes.size());
        }
        names = s.names;
        sizes = s.sizes;
    }
    for (const auto& [name, inode] : names) {
        std::string bytes = content_at(done, inode);
        // The length got to disk before the data: with 100 bytes synced and a size of 300, the
        // last 200 bytes are zeros.
        if (kind == CutImage::SizesAhead) bytes.resize(static_cast<size_t>(sizes[inode]), '\0');
        std::ofstream out(into / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace testing_support
