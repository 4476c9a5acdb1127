// Opening an NTX index and the read operations: each one locked, stateless and bounded.
#include "xbase/ntx.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/io.h"
#include "xbase/ntx_rewrite.h"
#include "xbase/ntx_store.h"
#include "xbase/ntx_tree.h"

namespace xbase {

using ntx::view_less;
using Op = ntx::Store::Op;

namespace {

// Writes `built` into the file `store` has open, under the exclusive lock of `op`: nothing of
// the old tree is written over it afterwards, and every handle re-reads at its next operation
// because the version counter moved.
void rewrite_with(ntx::Store& store, Op& op, const fs::path& built) {
    op.commit();
    store.rewrite_from(built);
}

}  // namespace

std::unique_ptr<NtxFile> NtxFile::open(const fs::path& asked, OpenMode mode, LockPolicy policy) {
    // When find_file has no match the asked path is kept, so the open is still tried on it and
    // errors name it.
    const fs::path path = find_file(asked).value_or(asked);
    const std::string file = path.string();
    FileSystem kind = policy.file_system;
    base::UniqueFd fd = ntx::open_index_fd(file, mode, policy, kind);
    std::unique_ptr<NtxFile> f(new NtxFile());
    // Read the layout once without trusting it; the first Op checks it again under lock.
    std::string b(ntx::kPageSize, '\0');
    // Cut to the bytes that were really read, so decode_header sees a short file as short instead
    // of a page padded with zeros.
    b.resize(read_at(fd.get(), b.data(), b.size(), 0, file));
    const ntx::Header first_look = ntx::decode_header(b, file);
    f->impl_ = std::make_unique<Impl>(file, std::move(fd), first_look, policy, kind, mode);
    f->path_ = path;
    { Op op(*f->impl_, LockType::Shared, ntx::Store::Marked::Accept); }
    // Taken from the store after the shared Op, not from first_look: that copy was read with no
    // lock, so another program could have been changing the page.
    const ntx::Header& h = f->impl_->header();
    f->expression_ = h.expression;
    f->key_size_ = h.key_size;
    f->decimals_ = h.decimals;
    f->unique_ = h.unique;
    return f;
}

// Unlike open, no Op checks the header again under a lock; the one read is enough because the
// caller already holds the file in exclusive mode.
std::unique_ptr<NtxFile> NtxFile::adopt_built(base::UniqueFd fd, const fs::path& path,
                                              LockPolicy policy, FileSystem file_system) {
    const std::string file = path.string();
    std::unique_ptr<NtxFile> f(new NtxFile());
    std::string b(ntx::kPageSize, '\0');
    b.resize(read_at(fd.get(), b.data(), b.size(), 0, file));
    const ntx::Header h = ntx::decode_header(b, file);
    f->impl_ =
        std::make_unique<Impl>(file, std::move(fd), h, policy, file_system, OpenMode::Exclusive);
    f->impl_->trust_built(std::move(b));
    f->path_ = path;
    f->expression_ = h.expression;
    f->key_size_ = h.key_size;
    f->decimals_ = h.decimals;
    f->unique_ = h.unique;
    return f;
}

NtxFile::~NtxFile() = default;

void NtxFile::sync() {
    impl_->sync();
}

bool NtxFile::unsynced() const {
    return impl_->unsynced();
}

void NtxFile::give_up_sync() {
    impl_->give_up_sync();
}

void NtxFile::sync_in(SyncBatch& batch) {
    impl_->sync_in(batch);
}

NtxFile::Snapshot NtxFile::snapshot() {
    Op op(*impl_, LockType::Shared, ntx::Store::Marked::Accept);
    return impl_->snapshot();
}

void NtxFile::rewrite(const fs::path& built, const std::function<void()>& confirm,
                      const Snapshot* since) {
    // The file being rewritten may carry the mark: that is why it is being rebuilt.
    Op op(*impl_, LockType::Exclusive, ntx::Store::Marked::Accept);
    // Runs before the first byte is written, so a confirm that throws leaves the index as it was.
    // With no `since` it is called unconditionally. A snapshot of version 7 skips it while
    // version, size and time all match; version 8 now means `built` may be stale, and confirm
    // runs.
    if (confirm && !(since && impl_->snapshot() == *since)) confirm();
    rewrite_with(*impl_, op, built);
}

bool NtxFile::rewrite_if_marked(const fs::path& built, const std::function<void()>& confirm,
                                const Snapshot* since) {
    Op op(*impl_, LockType::Exclusive, ntx::Store::Marked::Accept);
    // Tested only once the exclusive lock is held: another copy may have finished its repair while
    // this one waited, and its result must not be overwritten.
    if (!impl_->header().updating) return false;
    if (confirm && !(since && impl_->snapshot() == *since)) confirm();
    rewrite_with(*impl_, op, built);
    return true;
}

// Works on the bare descriptor, without a Store or an Op, since those need a header that decodes.
// Locking, freshness and the version step are therefore done by hand here.
void NtxFile::rewrite_unusable(const fs::path& path, const fs::path& built, OpenMode mode,
                               LockPolicy policy, const std::function<void()>& confirm) {
    const std::string file = path.string();
    FileSystem kind = policy.file_system;
    const base::UniqueFd fd = ntx::open_index_fd(file, mode, policy, kind);
    if (!lock_range(fd.get(), kLockBase, 1, LockType::Exclusive, policy, file))
        throw Error(ErrorKind::Lock, file, "index lock (exclusive) not granted");
    // Declared after fd, so it is destroyed first, while the descriptor is still open.
    RangeLock held(fd.get(), kLockBase, 1);
    const Freshness fresh{kind == FileSystem::Network};
    fresh.after_lock(fd.get());
    if (confirm) confirm();
    // The counter moves on from whatever the file holds; the cast wraps 65535 to 0, which still
    // differs from the old value.
    ntx::rewrite_from(policy.file_ops(), fd.get(), file, built,
                      static_cast<std::uint16_t>(ntx::version_of(fd.get(), file) + 1));
    fresh.before_unlock(fd.get());
}

// If begin_update throws, the guard was never constructed and its destructor does not run, so
// there is no end_update without a begun update.
NtxFile::Updating::Updating(NtxFile& index) : index_(&index) {
    index.impl_->begin_update();
}

NtxFile::Updating::~Updating() {
    if (index_ == nullptr) return;
    // An exception leaving a destructor would end the program, so a failure here is dropped.
    try {
        index_->impl_->end_update(false);
    } catch (...) {
    }
}

void NtxFile::Updating::finish() {
    if (index_ == nullptr) return;
    NtxFile* index = index_;
    // Cleared before end_update, so that if it throws the destructor does not end the same update
    // a second time.
    index_ = nullptr;
    index->impl_->end_update(true);
}

void NtxFile::mark_unfinished() {
    impl_->begin_update();
    impl_->end_update(false);
}

void NtxFile::set_repair(std::function<void(const std::string& why)> repair) {
    impl_->set_repair(std::move(repair));
}

void NtxFile::set_mark_damage(bool on) {
    impl_->set_mark_damage(on);
}

void NtxFile::settle() {
    // Constructing the Op is the whole operation; without Marked::Accept it does not let a marked
    // index pass.
    Op op(*impl_, LockType::Shared);
}

std::optional<NtxEntry> NtxFile::first() {
    return impl_->read(
        [&] { return ntx::first_not(*impl_, [](const ntx::EntryView&) { return false; }); });
}

std::optional<NtxEntry> NtxFile::last() {
    return impl_->read(
        [&] { return ntx::last_before(*impl_, [](const ntx::EntryView&) { return true; }); });
}

// The predicate holds for entries up to and including `after`, and the first one past them is the
// answer. With (A,1), (A,3), (B,2), next of (A,1) is (A,3). So is next of (A,2), which need not
// exist.
std::optional<NtxEntry> NtxFile::next(const NtxEntry& after) {
    return impl_->read([&] {
        return ntx::first_not(
            *impl_, [&](const ntx::EntryView& e) { return !view_less(ntx::view(after), e); });
    });
}

std::optional<NtxEntry> NtxFile::prev(const NtxEntry& before) {
    return impl_->read([&] {
        return ntx::last_before(
            *impl_, [&](const ntx::EntryView& e) { return view_less(e, ntx::view(before)); });
    });
}

std::vector<NtxEntry> NtxFile::next_run(const NtxEntry& after, size_t max) {
    return impl_->read([&] {
        std::vector<NtxEntry> run;
        // Capped so that a huge `max` does not allocate memory before any entry is found.
        run.reserve(std::min<size_t>(max, 256));
        const bool whole =
            ntx::walk_after(*impl_, after, max, [&](ntx::EntryView e) { run.push_back(e.copy()); });
        if (whole) return run;
        // Where the walk stopped short, the run goes on from its last entry, or from `after` if it
        // collected none, with one descent per entry.
        const NtxEntry* last = run.empty() ? &after : &run.back();
        while (run.size() < max) {
            auto e = ntx::first_not(
                *impl_, [&](const ntx::EntryView& x) { return !view_less(ntx::view(*last), x); });
            if (!e) break;
            run.push_back(std::move(*e));
            // Set again after each push_back, which may move the vector's storage and leave the
            // old pointer dangling.
            last = &run.back();
        }
        return run;
    });
}

std::uint64_t NtxFile::pages_read() const {
    return impl_->pages_read();
}

// A scan of 1000 entries takes 32 runs locally and 4 on a network.
size_t NtxFile::run_limit() const {
    constexpr size_t kLocalRun = 32, kNetworkRun = 256;
    return impl_->on_network() ? kNetworkRun : kLocalRun;
}

std::optional<NtxEntry> NtxFile::seek(std::string_view prefix) {
    // Without the cut a longer prefix would miss its key: at key size 4, "SMIT" sorts before
    // "SMITH" and would be passed over. An empty prefix gives the first entry.
    prefix = prefix.substr(0, static_cast<size_t>(key_size_));
    return impl_->read([&] {
        return ntx::first_not(*impl_, [&](const ntx::EntryView& e) { return e.key < prefix; });
    });
}

}  // namespace xbase
