// Bulk build of an NTX index, bottom-up from the sorted entries.
//
// Level 0 takes the fewest leaves that hold the entries (L = ceil((n + 1) / (max + 1))),
// spread evenly, with one entry between each two leaves kept back as their separator. Each
// level above does the same with the separators and the child pages of the level below,
// until one page remains: the root. So all leaves are at one depth, every page is at least
// half full (the arithmetic gives floor(max / 2) or more whenever a level has two pages or
// more), and the pages are written in order: leaves first, the root last.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/coding.h"
#include "base/unique_fd.h"
#include "xbase/error.h"
#include "xbase/io.h"
#include "xbase/ntx.h"
#include "xbase/ntx_format.h"

namespace xbase {

namespace {

// Sizes of `pages` parts that share `items` as evenly as possible.
std::vector<size_t> spread(size_t items, size_t pages) {
    std::vector<size_t> out(pages, items / pages);
    for (size_t i = 0; i < items % pages; ++i) ++out[i];
    return out;
}

// Writes the pages of the tree to an open file as they are made, through a buffer of a few
// hundred pages, so that memory does not grow with the index: only the separators of each
// level (one entry in max_keys + 1, kept flat as record number and key bytes) and the page
// offsets of the level below are kept until the level above is made. Pages are laid out
// directly in the file's bytes (ntx_format.h), the same bytes encode_page gives.
class Builder {
  public:
    Builder(const ntx::Header& h, int fd, std::string file, base::FileOps& ops)
        : h_(h),
          ops_(ops),
          fd_(fd),
          file_(std::move(file)),
          ks_(static_cast<size_t>(h.key_size)),
          item_(static_cast<size_t>(h.item_size)),
          start_(static_cast<size_t>(2 + 2 * (h.max_keys + 1))) {}

    void image(const NtxFile::EntryStream& src) {
        Level level = leaf_level(src);
        while (level.children.size() > 1) level = level_above(level);
        std::string_view extra;
        std::uint32_t ignored = 0;
        if (src.next(extra, ignored))
            throw Error(ErrorKind::Field, file_, "more entries than announced");
        flush();
        ntx::Header h = h_;
        h.root = level.children.front();
        put(ntx::encode_header(h), 0);
    }

  private:
    // The pages of one level, and the separators between them kept flat: recno, key bytes.
    struct Level {
        std::vector<std::uint32_t> children;
        std::string seps;
    };

    size_t sep_size() const { return 4 + ks_; }

    // The next entry of `src` into `key` and `recno`, checked against the announced count and
    // the key size.
    void take(const NtxFile::EntryStream& src, std::string_view& key, std::uint32_t& recno) const {
        if (!src.next(key, recno))
            throw Error(ErrorKind::Field, file_, "fewer entries than announced");
        if (key.size() != ks_)
            throw Error(ErrorKind::Field, file_,
                        "key of " + std::to_string(key.size()) +
                            " bytes for an index of key size " + std::to_string(ks_));
    }

    // Writes the leaves, every entry of `src` in them but one between each two leaves.
    Level leaf_level(const NtxFile::EntryStream& src) {
        const size_t max = static_cast<size_t>(h_.max_keys);
        const size_t n = src.count;
        const size_t leaves = n <= max ? 1 : (n + 1 + max) / (max + 1);
        const std::vector<size_t> counts =
            n <= max ? std::vector<size_t>{n} : spread(n - (leaves - 1), leaves);
        Level out;
        out.children.reserve(leaves);
        out.seps.reserve((leaves - 1) * sep_size());
        std::string_view key;
        std::uint32_t recno = 0;
        for (size_t li = 0; li < counts.size(); ++li) {
            char* page = open_page(counts[li]);
            for (size_t k = 0; k < counts[li]; ++k) {
                take(src, key, recno);
                put_item(page, k, 0, recno, key);
            }
            put_child(page, counts[li], 0);
            out.children.push_back(close_page());
            if (li + 1 < counts.size()) {
                take(src, key, recno);
                char rec[4];
                base::store_u32(rec, recno);
                out.seps.append(rec, 4);
                out.seps.append(key);
            }
        }
        return out;
    }

    // Writes the pages of the level above `below`, its separators kept back as before.
    Level level_above(const Level& below) {
        const size_t max = static_cast<size_t>(h_.max_keys);
        const size_t sep = sep_size();
        const size_t c = below.children.size();
        const size_t pages = (c + max) / (max + 1);
        Level out;
        out.children.reserve(pages);
        out.seps.reserve((pages - 1) * sep);
        size_t ci = 0, si = 0;
        for (size_t cnt : spread(c - pages, pages)) {
            char* page = open_page(cnt);
            for (size_t k = 0; k < cnt; ++k, ++si) {
                const char* at = below.seps.data() + si * sep;
                put_item(page, k, below.children[ci++], base::load_u32(at),
                         std::string_view(at + 4, ks_));
            }
            put_child(page, cnt, below.children[ci++]);
            out.children.push_back(close_page());
            if (si < below.seps.size() / sep) {
                out.seps.append(below.seps, si * sep, sep);
                ++si;
            }
        }
        return out;
    }

    static constexpr size_t kBufferPages = 256;

    // A new page of `count` keys at the end of the buffer: the count and the offset table.
    char* open_page(size_t count) {
        page_at_ = buf_.size();
        buf_.resize(page_at_ + ntx::kPageSize, '\0');
        char* page = buf_.data() + page_at_;
        base::store_u16(page, static_cast<std::uint16_t>(count));
        for (size_t i = 0; i <= static_cast<size_t>(h_.max_keys); ++i)
            base::store_u16(page + 2 + 2 * i, static_cast<std::uint16_t>(start_ + i * item_));
        return page;
    }
    void put_item(char* page, size_t i, std::uint32_t child, std::uint32_t recno,
                  std::string_view key) {
        char* at = page + start_ + i * item_;
        base::store_u32(at, child);
        base::store_u32(at + 4, recno);
        std::memcpy(at + 8, key.data(), ks_);
    }
    void put_child(char* page, size_t i, std::uint32_t child) {
        base::store_u32(page + start_ + i * item_, child);
    }
    // The offset of the page just laid out; the buffer goes to the file when full.
    std::uint32_t close_page() {
        const auto off = static_cast<std::uint32_t>(written_ + page_at_);
        if (buf_.size() >= kBufferPages * ntx::kPageSize) flush();
        return off;
    }
    void flush() {
        put(buf_, static_cast<off_t>(written_));
        written_ += buf_.size();
        buf_.clear();
    }
    void put(std::string_view bytes, off_t at) {
        write_at(ops_, fd_, bytes.data(), bytes.size(), at, file_);
    }

    const ntx::Header& h_;
    base::FileOps& ops_;
    int fd_;
    std::string file_;
    size_t ks_, item_, start_;
    size_t written_ = ntx::kPageSize;  // page 0, the header, is written last
    size_t page_at_ = 0;
    std::string buf_;
};

// Creates (or truncates) the file, refusing one that another handle has open, and writes the
// tree into it.
void write_file(const fs::path& path, const ntx::Header& h, const NtxFile::EntryStream& src,
                base::FileOps& ops) {
    const std::string file = path.string();
    base::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid()) throw os_failure(ErrorKind::Open, file, "cannot create index", errno);
    // Never rewrite an index that another handle has open.
    if (!lock_open_mode(fd.get(), OpenMode::Exclusive, LockPolicy::once(),
                        file_system_of_fd(fd.get()), file))
        throw Error(ErrorKind::Busy, file, "index is open elsewhere; not rebuilt");
    // Only a file with something in it is cut back: a truncation to zero makes some file
    // systems (ext4) write the file out when it is closed, and a fresh build beside the target
    // (the usual case) is empty already.
    const off_t had = ::lseek(fd.get(), 0, SEEK_END);
    if (had != 0 && ::ftruncate(fd.get(), 0) != 0)
        throw os_failure(ErrorKind::Io, file, "cannot cut the file", errno);
    Builder(h, fd.get(), file, ops).image(src);
    if (const int err = fd.close(); err != 0)
        throw os_failure(ErrorKind::Io, file, "close failed", err);
}

void check_layout(const std::string& file, std::string_view expression, int key_size,
                  int decimals) {
    if (key_size < 1 || key_size > ntx::kMaxKeySize)
        throw Error(ErrorKind::Format, file,
                    "key size " + std::to_string(key_size) + " out of range 1.." +
                        std::to_string(ntx::kMaxKeySize));
    if (expression.size() >= static_cast<size_t>(ntx::kExpressionSize) ||
        expression.find('\0') != std::string_view::npos)
        throw Error(ErrorKind::Format, file, "key expression longer than 255 characters");
    if (decimals < 0 || decimals > 0xFFFF)
        throw Error(ErrorKind::Format, file, "decimals out of range");
}

}  // namespace

void NtxFile::build(const fs::path& path, std::string_view expression, int key_size, int decimals,
                    bool unique, std::vector<NtxEntry> entries, base::FileOps& ops) {
    const std::string file = path.string();
    check_layout(file, expression, key_size, decimals);
    for (const NtxEntry& e : entries)
        if (static_cast<int>(e.key.size()) != key_size)
            throw Error(ErrorKind::Field, file,
                        "key of " + std::to_string(e.key.size()) +
                            " bytes for an index of key size " + std::to_string(key_size));
    std::sort(entries.begin(), entries.end(), ntx::entry_less);
    // Equal entries once; in a unique index the first record of each key only.
    auto same = [unique](const NtxEntry& a, const NtxEntry& b) {
        return a.key == b.key && (unique || a.recno == b.recno);
    };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
    const ntx::Header h = ntx::new_header(expression, key_size, decimals, unique);
    size_t at = 0;
    write_file(path, h,
               EntryStream{entries.size(),
                           [&](std::string_view& key, std::uint32_t& recno) {
                               if (at == entries.size()) return false;
                               key = entries[at].key;
                               recno = entries[at++].recno;
                               return true;
                           }},
               ops);
}

void NtxFile::build_stream(const fs::path& path, std::string_view expression, int key_size,
                           int decimals, bool unique, const EntryStream& entries,
                           base::FileOps& ops) {
    const std::string file = path.string();
    check_layout(file, expression, key_size, decimals);
    write_file(path, ntx::new_header(expression, key_size, decimals, unique), entries, ops);
}

void NtxFile::build_stream_into(int fd, const std::string& label, std::string_view expression,
                                int key_size, int decimals, bool unique, const EntryStream& entries,
                                base::FileOps& ops) {
    check_layout(label, expression, key_size, decimals);
    Builder(ntx::new_header(expression, key_size, decimals, unique), fd, label, ops).image(entries);
}

}  // namespace xbase
