#include "xbase/ntx_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/coding.h"
#include "base/sibling_file.h"
#include "xbase/error.h"
#include "xbase/io.h"
#include "xbase/ntx_format.h"

namespace xbase {

namespace {

constexpr size_t kPrefix = 16;                   // key bytes carried in a Ref
constexpr size_t kWriteBuffer = 256u << 10;      // bytes per write of a run
constexpr size_t kMergeBuffers = 1u << 20;       // read buffers of all runs together
constexpr size_t kLeastMergeBuffer = 16u << 10;  // per run

std::uint64_t big_endian(const char* p, size_t n) {
    std::uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
    return v;
}

void put_big_endian(std::uint64_t v, char* out, size_t n) {
    for (size_t i = 0; i < n && i < 8; ++i) out[i] = static_cast<char>((v >> (8 * (7 - i))) & 0xFF);
}

}  // namespace

// A sorted run in the scratch file: `count` items of key bytes and a little-endian record
// number, from offset `at`.
struct EntrySorter::Run {
    off_t at = 0;
    size_t count = 0;
};

// The k-way merge of the runs: a heap of cursors, each reading its run a buffer at a time.
class EntrySorter::Merge {
  public:
    Merge(const EntrySorter& s) : s_(s), item_(s.ks_ + 4) {
        const size_t share = std::max(kLeastMergeBuffer, kMergeBuffers / s.runs_.size());
        const size_t per = std::max<size_t>(1, share / item_) * item_;
        for (const auto& r : s.runs_) cursors_.push_back({r->at, r->count, std::string(), 0});
        for (Cursor& c : cursors_) c.buf.reserve(per);
        per_buffer_ = per;
    }

    // Starts again from the first entry of every run.
    void rewind() {
        heap_.clear();
        for (size_t i = 0; i < cursors_.size(); ++i) {
            Cursor& c = cursors_[i];
            c.next_at = s_.runs_[i]->at;
            c.left = s_.runs_[i]->count;
            c.buf.clear();
            c.pos = 0;
            if (fill(c)) heap_.push_back(i);
        }
        std::make_heap(heap_.begin(), heap_.end(), greater());
        have_last_ = false;
    }

    // The next entry in order (false at the end): the key points into a buffer that stays
    // valid until the next call.
    bool next(std::string_view& key, std::uint32_t& recno) {
        for (;;) {
            if (heap_.empty()) return false;
            std::pop_heap(heap_.begin(), heap_.end(), greater());
            Cursor& c = cursors_[heap_.back()];
            const char* item = c.buf.data() + c.pos;
            const bool repeat =
                s_.unique_ && have_last_ && std::memcmp(item, last_.data(), s_.ks_) == 0;
            if (!repeat) {
                last_.assign(item, s_.ks_);
                recno = base::load_u32(item + s_.ks_);
                have_last_ = true;
            }
            c.pos += item_;
            if (c.pos < c.buf.size() || fill(c))
                std::push_heap(heap_.begin(), heap_.end(), greater());
            else
                heap_.pop_back();
            if (repeat) continue;
            key = last_;
            return true;
        }
    }

  private:
    struct Cursor {
        off_t next_at;
        size_t left;  // items not yet read into buf
        std::string buf;
        size_t pos;
    };

    // Reads the cursor's next buffer; false when its run is done.
    bool fill(Cursor& c) {
        if (c.left == 0) return false;
        const size_t n = std::min(c.left, per_buffer_ / item_);
        c.buf.resize(n * item_);
        if (read_at(s_.scratch_.get(), c.buf.data(), c.buf.size(), c.next_at, s_.file_) !=
            c.buf.size())
            throw Error(ErrorKind::Io, s_.file_, "the sort's scratch file was cut short");
        c.next_at += static_cast<off_t>(c.buf.size());
        c.left -= n;
        c.pos = 0;
        return true;
    }

    // Heap order: the cursor whose current item comes first is on top.
    bool later(size_t a, size_t b) const {
        const char* x = cursors_[a].buf.data() + cursors_[a].pos;
        const char* y = cursors_[b].buf.data() + cursors_[b].pos;
        const int c = std::memcmp(x, y, s_.ks_);
        if (c != 0) return c > 0;
        return base::load_u32(x + s_.ks_) > base::load_u32(y + s_.ks_);
    }
    struct Later {
        const Merge* m;
        bool operator()(size_t a, size_t b) const { return m->later(a, b); }
    };
    Later greater() const { return Later{this}; }

    const EntrySorter& s_;
    size_t item_;
    size_t per_buffer_ = 0;
    std::vector<Cursor> cursors_;
    std::vector<size_t> heap_;
    std::string last_;
    bool have_last_ = false;
};

EntrySorter::EntrySorter(const fs::path& beside, int key_size, bool unique, size_t run_bytes)
    : beside_(beside),
      file_(beside.filename().string()),
      ks_(static_cast<size_t>(key_size)),
      unique_(unique) {
    const size_t per_entry = sizeof(Ref) + (ks_ > kPrefix ? ks_ - kPrefix : 0);
    run_capacity_ = std::max<size_t>(64, run_bytes / per_entry);
}

EntrySorter::~EntrySorter() = default;

void EntrySorter::add(std::string_view key, std::uint32_t recno) {
    if (key.size() != ks_)
        throw Error(ErrorKind::Field, file_,
                    "key of " + std::to_string(key.size()) + " bytes for an index of key size " +
                        std::to_string(ks_));
    if (refs_.size() == run_capacity_) spill();
    if (refs_.size() == refs_.capacity())  // grown by hand: never past the run's budget
        refs_.reserve(std::min(run_capacity_, std::max<size_t>(1024, 2 * refs_.capacity())));
    Ref r;
    r.hi = big_endian(key.data(), ks_);
    r.lo = ks_ > 8 ? big_endian(key.data() + 8, ks_ - 8) : 0;
    r.recno = recno;
    if (ks_ > kPrefix) {
        r.tail = static_cast<std::uint32_t>(tails_.size());
        tails_.append(key.substr(kPrefix));
    }
    refs_.push_back(r);
    ++added_;
}

bool EntrySorter::less(const Ref& a, const Ref& b) const {
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    if (ks_ > kPrefix) {
        const int c = std::memcmp(tails_.data() + a.tail, tails_.data() + b.tail, ks_ - kPrefix);
        if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
}

bool EntrySorter::same_key(const Ref& a, const Ref& b) const {
    return a.hi == b.hi && a.lo == b.lo &&
           (ks_ <= kPrefix ||
            std::memcmp(tails_.data() + a.tail, tails_.data() + b.tail, ks_ - kPrefix) == 0);
}

void EntrySorter::key_of(const Ref& r, char* out) const {
    put_big_endian(r.hi, out, std::min<size_t>(ks_, 8));
    if (ks_ > 8) put_big_endian(r.lo, out + 8, std::min<size_t>(ks_ - 8, 8));
    if (ks_ > kPrefix) std::memcpy(out + kPrefix, tails_.data() + r.tail, ks_ - kPrefix);
}

void EntrySorter::sort_run() {
    std::sort(refs_.begin(), refs_.end(),
              [this](const Ref& a, const Ref& b) { return less(a, b); });
    auto same = [this](const Ref& a, const Ref& b) {
        return same_key(a, b) && (unique_ || a.recno == b.recno);
    };
    refs_.erase(std::unique(refs_.begin(), refs_.end(), same), refs_.end());
}

void EntrySorter::open_scratch() {
    const fs::path dir = beside_.parent_path().empty() ? fs::path(".") : beside_.parent_path();
    scratch_.reset(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (scratch_.valid()) return;
    // Without O_TMPFILE (some network file systems): the program's hidden sibling name, gone
    // again at once, so the runs live only as long as this descriptor.
    base::SiblingFile named = base::SiblingFile::create(beside_, 0600);
    if (!named.created())
        throw os_failure(ErrorKind::Io, file_, "cannot create the sort's scratch file",
                         named.error());
    scratch_ = named.take_fd();
    named.remove();
}

void EntrySorter::spill() {
    sort_run();
    if (!scratch_.valid()) open_scratch();
    auto run = std::make_unique<Run>();
    run->at =
        runs_.empty() ? 0 : runs_.back()->at + static_cast<off_t>(runs_.back()->count * (ks_ + 4));
    run->count = refs_.size();
    std::string buf;
    buf.reserve(kWriteBuffer + ks_ + 4);
    off_t at = run->at;
    auto flush = [&] {
        write_at(base::FileOps::system(), scratch_.get(), buf.data(), buf.size(), at, file_);
        at += static_cast<off_t>(buf.size());
        buf.clear();
    };
    for (const Ref& r : refs_) {
        const size_t from = buf.size();
        buf.resize(from + ks_ + 4);
        key_of(r, buf.data() + from);
        base::store_u32(buf.data() + from + ks_, r.recno);
        if (buf.size() >= kWriteBuffer) flush();
    }
    if (!buf.empty()) flush();
    runs_.push_back(std::move(run));
    refs_.clear();
    tails_.clear();
}

NtxFile::EntryStream EntrySorter::sorted() {
    key_buf_.assign(ks_, '\0');
    if (runs_.empty()) {
        // One run: sorted where it lies, read straight from memory.
        sort_run();
        next_ref_ = 0;
        return {refs_.size(), [this](std::string_view& key, std::uint32_t& recno) {
                    if (next_ref_ >= refs_.size()) return false;
                    const Ref& r = refs_[next_ref_++];
                    key_of(r, key_buf_.data());
                    key = key_buf_;
                    recno = r.recno;
                    return true;
                }};
    }
    if (!refs_.empty()) spill();
    refs_.shrink_to_fit();
    tails_.shrink_to_fit();
    merge_ = std::make_unique<Merge>(*this);
    size_t count = 0;
    for (const auto& r : runs_) count += r->count;
    if (unique_) {
        // A key may have entries in several runs: counted by a first pass of the merge.
        merge_->rewind();
        std::string_view key;
        std::uint32_t recno = 0;
        count = 0;
        while (merge_->next(key, recno)) ++count;
    }
    merge_->rewind();
    return {count, [this](std::string_view& key, std::uint32_t& recno) {
                return merge_->next(key, recno);
            }};
}

}  // namespace xbase
