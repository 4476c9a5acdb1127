#include "xbase/ntx_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>

#include "base/coding.h"
#include "base/monotonic.h"
#include "base/scope_guard.h"
#include "xbase/error.h"
#include "xbase/io.h"
#include "xbase/lock.h"
#include "xbase/ntx_journal.h"
#include "xbase/ntx_rewrite.h"

namespace xbase::ntx {

namespace {

constexpr off_t kPage = ntx::kPageSize;
// Pages cached per handle. When full, the leaves are dropped and the branch pages kept (a
// descent needs every level above the leaf; the leaves are the many pages a random access
// touches once); when the branches alone fill three quarters of it, the cache starts afresh.
// 3072 pages (some 3 MB) hold every branch page of an index of over 3 million bulk-built
// 16-byte keys, or of 1.6 million inserted ones (pages some 70% full), and leave room for the
// leaves that a run of inserts into a large index comes back to.
constexpr size_t kCacheLimit = 3072;
constexpr int kDepthLimit = 64;
// How soon after its last look at the file a handle trusts the version counter alone, on a local
// file system and on a network one (see unchanged_since_last_look).
constexpr std::int64_t kTrustNs = 2'000'000;
constexpr std::int64_t kNetworkTrustNs = 250'000'000;

}  // namespace

base::UniqueFd open_index_fd(const std::string& file, OpenMode mode, const LockPolicy& policy,
                             FileSystem& file_system) {
    ModeOpen opened = open_in_mode(file, mode, policy, file);
    if (opened.busy)
        throw Error(ErrorKind::Busy, file,
                    mode == OpenMode::Shared ? "index is open exclusively elsewhere"
                                             : "index is open elsewhere",
                    EWOULDBLOCK);
    if (!opened.fd.valid())
        throw os_failure(ErrorKind::Open, file, "cannot open index", opened.error);
    file_system = opened.file_system;
    return std::move(opened.fd);
}

namespace {

LockPolicy on_kind(LockPolicy policy, FileSystem file_system) {
    policy.file_system = file_system;
    return policy;
}

}  // namespace

Store::Store(std::string file, base::UniqueFd fd, const ntx::Header& h, LockPolicy policy,
             FileSystem file_system, OpenMode mode)
    : file_(std::move(file)),
      policy_(on_kind(policy, file_system)),
      fresh_{file_system == FileSystem::Network},
      mode_(mode),
      pid_(static_cast<std::uint32_t>(::getpid())),
      fd_(std::move(fd)),
      header_(h) {
    map_header();
}

Store::~Store() = default;

int Store::max_depth() const {
    off_t pages = size_ / kPage;
    return static_cast<int>(std::min<off_t>(kDepthLimit, std::max<off_t>(1, pages)));
}

void Store::map_header() {
    // The header page is in the file whatever it holds: the open read it whole, and no change
    // of a file that a handle has open makes it shorter than its header.
    head_ = HeadMap(fd_.get(), policy_.head_map_kind());
    head_.set_limit(kPage);
}

void Store::pread_all(std::string& buf, off_t at, size_t n) const {
    buf.resize(n);
    if (head_.read(buf.data(), n, at)) return;
    if (read_at(fd_.get(), buf.data(), n, at, file_) < n)
        throw Error(ErrorKind::Io, file_, "short read at offset " + std::to_string(at));
}

void Store::pwrite_all(std::string_view buf, off_t at) {
    unpushed_ = true;
    unsynced_ = true;
    if (put_in_header(buf, at)) return;
    write_at(policy_.file_ops(), fd_.get(), buf.data(), buf.size(), at, file_);
}

void Store::sync() {
    if (!unsynced_) return;
    sync_file(policy_.file_ops(), fd_.get(), file_);
    unsynced_ = false;
}

void Store::write_header(std::string_view buf, off_t at) {
    pwrite_all(buf, at);
    const auto from = static_cast<size_t>(at);
    if (raw_header_.size() >= from + buf.size()) raw_header_.replace(from, buf.size(), buf);
}

bool Store::put_in_header(std::string_view buf, off_t at) {
    const off_t end = at + static_cast<off_t>(buf.size());
    if (end > head_.limit() || !head_.mapped()) return false;
    const off_t mark = ntx::kMarkOffset;
    if (at >= mark || end <= mark) return head_.write(buf.data(), buf.size(), at);
    const auto before = static_cast<size_t>(mark - at);
    head_.write(buf.data(), before, at);
    // The compiler keeps the two copies in this order; a process stopped between them has
    // stored the first and not the second.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return head_.write(buf.data() + before, buf.size() - before, mark);
}

void Store::status(struct stat& st) const {
    if (!fresh_.status(fd_.get(), st))
        throw os_failure(ErrorKind::Io, file_, "fstat failed", errno);
}

NtxFile::Snapshot Store::snapshot() const {
    struct stat st {};
    status(st);
    return {read_version(), static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void Store::own_stamp() {
    // Without a time the next operation after a pause could not tell this handle's write from
    // 65,536 others, and would read every page again. A server's clock is not this machine's:
    // there the time is asked for. Locally the clock read now bounds it (see Stamp::matches); so
    // does it for a file opened exclusively, whose stamp only a forget() makes it look at again.
    if (fresh_.network && mode_ != OpenMode::Exclusive) {
        struct stat st {};
        status(st);
        cache_.stamp = Stamp{header_.version, st.st_size, st.st_mtim, false};
        size_ = st.st_size;
    } else {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        cache_.stamp = Stamp{header_.version, size_, now, true};
    }
}

bool Store::Stamp::matches(const Stamp& now) const {
    if (version != now.version || size != now.size) return false;
    if (!own) return mtime.tv_sec == now.mtime.tv_sec && mtime.tv_nsec == now.mtime.tv_nsec;
    // The file's time is that of the last write to it. This handle's own last write came
    // before `mtime` was read, so a file with a later time was written since. One written
    // since with a time no later than `mtime` (file times come from a clock that lags the one
    // read by up to a tick) would have to have moved the counter round all 65,536 values to
    // pass the version check, which takes far longer than a tick.
    return now.mtime.tv_sec < mtime.tv_sec ||
           (now.mtime.tv_sec == mtime.tv_sec && now.mtime.tv_nsec <= mtime.tv_nsec);
}

bool Store::unchanged_since_last_look(std::uint16_t version) const {
    // Every change to the index, by any program, takes the exclusive index lock and moves the
    // 16-bit counter; for the counter to come back to the same value, 65,536 changes (each at
    // least a lock, a write and an unlock: three system calls) would have to fit between this
    // handle's last look at the counter and now. Within kTrustNs that cannot happen, so the
    // counter alone tells whether the file changed. On a network file system each of those
    // calls is a request to the server and its answer: 196,608 round trips, which take more
    // than a second even at 5 us each (a round trip over loopback takes tens), so there the
    // counter alone tells within kNetworkTrustNs. Beyond it the full stamp decides.
    const std::int64_t trust = fresh_.network ? kNetworkTrustNs : kTrustNs;
    return cache_.stamp && version == cache_.stamp->version &&
           base::monotonic_ns() - cache_.last_look_ns < trust;
}

bool Store::cache_current() {
    if (header_.updating) return false;
    if (exclusive_and_known()) return true;
    // The counter is looked at in the mapped header (a memory copy), or on a network file
    // system asked of the server (one read, the client's cached page of it dropped first).
    if (fresh_.network)
        fresh_.after_lock(fd_.get(), 0, kPage);
    else if (!head_.mapped())
        return false;
    if (!unchanged_since_last_look(read_version())) return false;
    // The counter was the one last seen at this look too: the next one is measured from it.
    cache_.last_look_ns = base::monotonic_ns();
    return true;
}

void Store::release_lock() {
    if (unpushed_) {
        fresh_.before_unlock(fd_.get());
        unpushed_ = false;
    }
    if (locked_) unlock_range(fd_.get(), kLockBase, 1);
    locked_.reset();
    cache_.last_look_ns = base::monotonic_ns();
}

void Store::trust_built(std::string page0) {
    struct stat st {};
    status(st);
    raw_header_ = std::move(page0);
    cache_.stamp = stamp_of(st, header_.version);
    size_ = st.st_size;
    check_offset(header_.root, "root page");
    cache_.last_look_ns = base::monotonic_ns();
}

bool Store::exclusive_and_known() const {
    return mode_ == OpenMode::Exclusive && cache_.stamp.has_value();
}

void Store::check_offset(std::uint32_t offset, const char* what) const {
    if (offset < kPage || offset % kPage != 0)
        throw Error(ErrorKind::Corrupt, file_,
                    std::string(what) + " offset " + std::to_string(offset) +
                        " is not a key page (must be a multiple of 1024 above 0)");
    if (static_cast<off_t>(offset) + kPage > size_)
        throw Error(ErrorKind::Corrupt, file_,
                    std::string(what) + " offset " + std::to_string(offset) +
                        " outside the file (" + std::to_string(size_) + " bytes)");
}

std::uint16_t Store::read_version() const {
    std::string b;
    pread_all(b, 0, 4);
    return base::get_u16(b, 2);
}

Store::Stamp Store::stamp_of(const struct stat& st, std::uint16_t version) {
    return {version, st.st_size, st.st_mtim, false};
}

void Store::refresh(const struct stat& open_now, std::uint16_t version) {
    const Stamp now = stamp_of(open_now, version);
    if (now.size < kPage)
        throw Error(ErrorKind::Format, file_,
                    "file too short for an index header (" + std::to_string(now.size) + " bytes)");
    if (!cache_.stamp || !cache_.stamp->matches(now)) {
        // Unless the journal tells which pages changed, every cached page is compared with the
        // file at its next use.
        const bool seen = cache_.stamp.has_value();
        const bool recent = base::monotonic_ns() - cache_.last_look_ns < kTrustNs;
        std::string b;
        ntx::Header h;
        {
            base::OnFailure distrust([this] {
                ++cache_.epoch;
                cache_.journal_in_step = false;
            });
            pread_all(b, 0, kPage);
            h = ntx::decode_header(b, file_);
            if (h.key_size != header_.key_size || h.max_keys != header_.max_keys)
                throw Error(ErrorKind::Format, file_, "index layout changed while open");
        }
        if (!follow_journal(b, version, seen && recent)) ++cache_.epoch;
        header_ = h;
        raw_header_ = std::move(b);
    }
    cache_.stamp = now;  // the file's own time from here on
    size_ = now.size;
    check_offset(header_.root, "root page");
}

bool Store::follow_journal(std::string_view page0, std::uint16_t version, bool trusted) {
    const ntx::JournalState now = ntx::journal_state(page0);
    const bool was_in_step = cache_.journal_in_step;
    const std::uint32_t seen = cache_.journal_seq;
    cache_.journal_in_step = head_.mapped() && now.in_step(version);
    cache_.journal_seq = now.seq;
    // The sequence number seen then ties the cache to the file only when both looks were in
    // step, and the last one so recent that the counter cannot have gone round since (as in
    // unchanged_since_last_look): a program that does not keep the journal would otherwise
    // have to move the counter round to a value in step again unseen.
    if (!trusted || !was_in_step || !cache_.journal_in_step) return false;
    const auto pages = ntx::journal_changes(page0, seen, now.seq);
    if (!pages) return false;
    for (std::uint32_t p : *pages) cache_.pages.erase(p);
    return true;
}

void Store::journal_commit() {
    if (!head_.mapped()) return;
    const auto span = static_cast<std::uint16_t>(header_.version - locked_version_);
    const std::uint32_t seq =
        ntx::journal_next(cache_.journal_in_step, cache_.journal_seq, span, header_.version);
    if (cache_.journal_in_step) {
        const std::vector<std::uint32_t> none;
        const std::vector<std::uint32_t>& pages = written_ ? *written_ : none;
        write_header(ntx::journal_entry(cache_.journal_seq, seq, pages, !written_),
                     ntx::journal_slot(cache_.journal_seq));
    }
    // The entry is whole before the sequence number that leads to it is there.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    write_header(ntx::journal_head(seq), ntx::kJournalOffset);
    cache_.journal_seq = seq;
    cache_.journal_in_step = true;  // once the counter that follows is written
}

void Store::note_written(std::uint32_t offset) {
    if (!written_ || std::find(written_->begin(), written_->end(), offset) != written_->end())
        return;
    if (written_->size() == static_cast<size_t>(ntx::kJournalPages)) {
        written_.reset();  // more than an entry holds
        return;
    }
    written_->push_back(offset);
}

bool Store::follow_replacement(LockType type, struct stat& open_now) {
    struct stat named {};
    if (::stat(file_.c_str(), &named) != 0) return false;
    if (open_now.st_dev == named.st_dev && open_now.st_ino == named.st_ino) return false;
    FileSystem kind = policy_.file_system;
    base::UniqueFd fd = open_index_fd(file_, mode_, policy_, kind);
    if (!lock_range(fd.get(), kLockBase, 1, type, policy_, file_))
        throw Error(ErrorKind::Lock, file_, "the rebuilt index could not be locked");
    release_lock();
    locked_ = type;     // on the new descriptor
    head_ = HeadMap();  // before the old descriptor goes: the mapping holds its file too
    fd_ = std::move(fd);
    map_header();
    cache_.pages.clear();  // pages of another file
    cache_.stamp.reset();
    fresh_.after_lock(fd_.get());
    status(open_now);
    return true;
}

void Store::rewrite_from(const std::filesystem::path& built) {
    assert_state({State::Exclusive});
    pending_ = Pending::Nothing;  // the rewrite writes its own header
    unpushed_ = true;
    // Whether the rewrite ends whole or part-way, nothing cached of the old file is trusted.
    forget();
    ntx::rewrite_from(policy_.file_ops(), fd_.get(), file_, built,
                      static_cast<std::uint16_t>(header_.version + 1));
}

void Store::make_room() {
    if (cache_.pages.size() < kCacheLimit) return;
    std::erase_if(cache_.pages,
                  [](const auto& kv) { return kv.second->taken || kv.second->page.leaf(); });
    if (cache_.pages.size() >= kCacheLimit / 4 * 3) cache_.pages.clear();
}

std::shared_ptr<const ntx::Page> Store::page(std::uint32_t offset) {
    auto it = cache_.pages.find(offset);
    if (it != cache_.pages.end() && it->second->epoch == cache_.epoch && !it->second->taken)
        return {it->second, &it->second->page};
    if (state_ == State::CacheRead) throw NotCached{};
    auto fresh = std::make_shared<Cached>();
    try {
        check_offset(offset, "index page");
        std::string b;
        pread_all(b, offset, kPage);
        ++pages_read_;
        if (it != cache_.pages.end() && !it->second->taken &&
            ntx::encode_page(it->second->page, header_) == b) {
            // Unchanged since it was decoded: another copy's update left this page alone.
            it->second->epoch = cache_.epoch;
            return {it->second, &it->second->page};
        }
        fresh->page = ntx::decode_page(b, header_, offset, file_);
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::Corrupt || on_damage_ == OnDamage::Report) throw;
        damaged_ = true;
        throw Error(ErrorKind::Corrupt, file_,
                    e.detail() + "; the index is marked to be rebuilt at its next use");
    }
    fresh->epoch = cache_.epoch;
    if (it != cache_.pages.end()) {
        it->second = fresh;
    } else {
        make_room();
        cache_.pages.emplace(offset, fresh);
    }
    return {fresh, &fresh->page};
}

ntx::Page Store::page_to_change(std::uint32_t offset) {
    const std::shared_ptr<const ntx::Page> p = page(offset);
    auto it = cache_.pages.find(offset);
    // Held by the cache and by `p` only: no descent is looking at it.
    if (it == cache_.pages.end() || it->second.use_count() != 2) return *p;
    it->second->taken = true;
    return std::move(it->second->page);
}

void Store::write_page(std::uint32_t offset, ntx::Page p) {
    if (offset < kPage || offset % kPage != 0)
        throw Error(ErrorKind::Corrupt, file_,
                    "write to bad page offset " + std::to_string(offset));
    assert_state({State::Exclusive, State::BracketOp});
    pending_ = Pending::OpCommit;
    note_written(offset);
    pwrite_all(ntx::encode_page(p, header_), offset);
    size_ = std::max<off_t>(size_, static_cast<off_t>(offset) + kPage);
    p.fit();
    auto it = cache_.pages.find(offset);
    if (it != cache_.pages.end() && it->second.use_count() == 1) {
        // The slot the page was taken from, or one nothing looks at: filled in place.
        Cached& c = *it->second;
        c.page = std::move(p);
        c.epoch = cache_.epoch;
        c.taken = false;
        return;
    }
    auto c = std::make_shared<Cached>();
    c->page = std::move(p);
    c->epoch = cache_.epoch;
    if (it != cache_.pages.end()) {
        it->second = std::move(c);
        return;
    }
    make_room();
    cache_.pages.emplace(offset, std::move(c));
}

std::uint32_t Store::allocate() {
    assert_state({State::Exclusive, State::BracketOp});
    pending_ = Pending::OpCommit;
    if (std::uint32_t f = header_.free_page; f != 0) {
        header_.free_page = 0;  // forgotten unless it proves to be a sound free page
        try {
            check_offset(f, "free page");
            std::string b;
            pread_all(b, f, kPage);
            ntx::Page p = ntx::decode_page(b, header_, f, file_);
            std::uint32_t next = p.children[0];
            bool next_ok = next == 0 || (next % kPage == 0 && next >= kPage && next != f &&
                                         static_cast<off_t>(next) + kPage <= size_);
            if (p.count() == 0 && next_ok) {
                header_.free_page = next;
                cache_.pages.erase(f);
                return f;
            }
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::Corrupt) throw;
        }
    }
    off_t end = (size_ + kPage - 1) / kPage * kPage;
    if (end + kPage > static_cast<off_t>(UINT32_MAX))
        throw Error(ErrorKind::Io, file_, "index file reached its largest size");
    size_ = end + kPage;
    return static_cast<std::uint32_t>(end);
}

void Store::release(std::uint32_t offset) {
    ntx::Page p(header_.key_size);
    p.children.push_back(header_.free_page);
    write_page(offset, std::move(p));
    cache_.pages.erase(offset);
    header_.free_page = offset;
}

void Store::set_root(std::uint32_t offset) {
    assert_state({State::Exclusive, State::BracketOp});
    pending_ = Pending::OpCommit;
    header_.root = offset;
}

void Store::take_lock(LockType type) {
    if (type == LockType::Exclusive) {
        written_.emplace();
    }
    if (exclusive_and_known()) {
        // The file is this handle's alone, and nothing of it has been forgotten: what it read
        // and wrote is the file.
        locked_version_ = header_.version;
        check_offset(header_.root, "root page");
        return;
    }
    if (!turns_.lock(fd_.get(), kLockBase, type, policy_, file_))
        throw Error(ErrorKind::Lock, file_,
                    type == LockType::Shared ? "index lock (shared) not granted"
                                             : "index lock (exclusive) not granted");
    locked_ = type;
    base::OnFailure unlock([this] { release_lock(); });
    fresh_.after_lock(fd_.get());
    std::uint16_t version = read_version();
    if (unchanged_since_last_look(version)) {
        check_offset(header_.root, "root page");
        locked_version_ = header_.version;
        return;
    }
    // A live index is rebuilt in its own file with the counter moved on, and a new file is
    // renamed over an index only where no other handle has it open; so while the stamp is
    // the one seen last the path still names this file: no need to look it up again.
    struct stat open_now {};
    status(open_now);
    if (!cache_.stamp || !cache_.stamp->matches(stamp_of(open_now, version))) {
        if (follow_replacement(type, open_now)) version = read_version();
    }
    refresh(open_now, version);
    locked_version_ = header_.version;
}

std::string Store::mark_reason() const {
    return "left part-way through an update by process " + std::to_string(header_.updating_pid);
}

void Store::acquire(LockType type, Marked marked) {
    take_lock(type);
    if (!header_.updating || marked == Marked::Accept) return;
    const std::string why = mark_reason();
    release_lock();
    if (!repair_ || state_ == State::Repairing)
        throw Error(ErrorKind::Unfinished, file_, why + "; it may be damaged: rebuild it");
    {
        InState repairing(*this, State::Repairing);
        repair_(why);
    }
    take_lock(type);
    if (header_.updating) {
        release_lock();
        throw Error(ErrorKind::Unfinished, file_, mark_reason() + "; the rebuild did not take");
    }
}

Store::Op::Op(Store& impl, LockType type, Marked marked)
    : impl_(impl), type_(type), outer_(impl.state_) {
    impl_.assert_state({State::Idle, State::Repairing, State::Bracket});
    if (outer_ == State::Bracket) {
        impl_.state_ = State::BracketOp;
        return;
    }
    impl_.acquire(type, marked);
    impl_.state_ = type == LockType::Shared ? State::Shared : State::Exclusive;
    impl_.assert_state({State::Shared, State::Exclusive});
}

void Store::Op::commit() {
    impl_.assert_state({State::Shared, State::Exclusive, State::BracketOp});
    done_ = true;
    if (type_ != LockType::Exclusive || impl_.pending_ != Pending::OpCommit) return;
    if (outer_ == State::Bracket) {
        // Inside a bracket the pages are written; its end writes the header once, with the
        // cleared mark.
        impl_.pending_ = Pending::BracketEnd;
        return;
    }
    impl_.pending_ = Pending::Nothing;
    ntx::Header& h = impl_.header_;
    h.version = static_cast<std::uint16_t>(h.version + 1);
    impl_.journal_commit();
    std::string b(10, '\0');
    base::put_u16(b, 0, h.version);
    base::put_u32(b, 2, h.root);
    base::put_u32(b, 6, h.free_page);
    impl_.write_header(b, 2);
    impl_.own_stamp();
}

Store::Op::~Op() {
    impl_.assert_state({State::Shared, State::Exclusive, State::BracketOp});
    if (!done_ && impl_.pending_ == Pending::OpCommit) {
        // Ended by an exception half-way: publish what was written, and trust nothing cached.
        try {
            commit();
        } catch (...) {
        }
        impl_.forget();
    }
    impl_.state_ = outer_;
    if (outer_ == State::Bracket) return;  // a damaged page leaves the bracket unfinished
    impl_.release_lock();
    if (impl_.damaged_) impl_.mark_damaged();
}

void Store::mark_damaged() {
    damaged_ = false;
    forget();
    try {
        if (!lock_range(fd_.get(), kLockBase, 1, LockType::Exclusive, policy_, file_)) return;
        locked_ = LockType::Exclusive;
        // The mark with the counter moved on, so that every handle reads the header again.
        std::string b;
        pread_all(b, 0, kPage);
        base::put_u16(b, 2, static_cast<std::uint16_t>(base::get_u16(b, 2) + 1));
        b.replace(ntx::kMarkOffset, ntx::kMarkSize, ntx::encode_mark(true, pid_));
        pwrite_all(std::string_view(b).substr(2, ntx::kMarkOffset + ntx::kMarkSize - 2), 2);
        release_lock();
    } catch (...) {
        // The error that found the damage is the one reported; a mark that could not be
        // written leaves the index to the next check.
        unlock_range(fd_.get(), kLockBase, 1);
        locked_.reset();
    }
}

void Store::begin_update() {
    if (in_bracket()) throw Error(ErrorKind::Field, file_, "an update of this index is under way");
    assert_state({State::Idle});
    acquire(LockType::Exclusive, Marked::Refuse);
    {
        base::OnFailure unlock([this] {
            cache_.stamp.reset();  // the mark may be part-written: the next Op reads it afresh
            release_lock();
        });
        // The mark and the counter moved on, in one write before the first byte of the change:
        // every other handle, also one that goes by the counter alone, reads the header again
        // at its next operation, and so finds the mark when this copy stops part-way.
        header_.version = static_cast<std::uint16_t>(header_.version + 1);
        header_.updating = true;
        header_.updating_pid = pid_;
        const std::string b = header_commit(true);
        write_header(b, 2);
    }
    state_ = State::Bracket;
    assert_state({State::Bracket});
}

std::string Store::header_commit(bool marked) const {
    const size_t end = static_cast<size_t>(ntx::kMarkOffset + ntx::kMarkSize);
    std::string b = raw_header_.substr(2, end - 2);
    b.resize(end - 2, '\0');
    base::put_u16(b, 0, header_.version);
    base::put_u32(b, 2, header_.root);
    base::put_u32(b, 6, header_.free_page);
    b.replace(ntx::kMarkOffset - 2, ntx::kMarkSize, ntx::encode_mark(marked, pid_));
    return b;
}

void Store::end_update(bool finished) {
    if (!in_bracket()) return;
    assert_state({State::Bracket});
    state_ = State::Idle;
    if (damaged_) {
        damaged_ = false;
        finished = false;
    }
    const bool wrote = pending_ != Pending::Nothing;
    pending_ = Pending::Nothing;
    {
        base::OnFailure unlock([this] {
            forget();
            release_lock();
        });
        if (finished) journal_commit();
        if (wrote) {
            // Root, free list and the mark in one write (the counter moved when the mark was
            // set): the mark goes with the commit that ends the change, left set when the
            // change did not finish.
            const std::string b = header_commit(!finished);
            write_header(b, 2);
        } else if (finished) {
            const std::string cleared = ntx::encode_mark(false, 0);
            write_header(cleared, ntx::kMarkOffset);
        }
        if (finished) {
            header_.updating = false;
            own_stamp();
        }
    }
    if (!finished) forget();
    release_lock();
}

#ifndef NDEBUG
void Store::assert_state(std::initializer_list<State> allowed) const {
    assert(std::find(allowed.begin(), allowed.end(), state_) != allowed.end());
    switch (state_) {
        case State::Idle:
        case State::CacheRead:
        case State::Repairing:
            assert(!locked_);
            assert(pending_ == Pending::Nothing);
            break;
        case State::Bracket:
            assert(pending_ != Pending::OpCommit);  // every Op in it has ended
            [[fallthrough]];
        case State::BracketOp:
            assert(locked_ == LockType::Exclusive || mode_ == OpenMode::Exclusive);
            assert(header_.updating);
            break;
        case State::Shared:
            // A handle that has the file to itself may have no need of the lock.
            assert(locked_ || mode_ == OpenMode::Exclusive);
            break;
        case State::Exclusive:
            assert(locked_ == LockType::Exclusive || mode_ == OpenMode::Exclusive);
            break;
    }
}
#endif

}  // namespace xbase::ntx
