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

#include "base/unique_fd.h"
#include "xbase/error.h"
#include "xbase/io.h"
#include "xbase/ntx.h"
#include "xbase/ntx_format.h"

namespace xbase {

namespace {

using ntx::Page;

// Sizes of `pages` parts that share `items` as evenly as possible.
std::vector<size_t> spread(size_t items, size_t pages) {
    std::vector<size_t> out(pages, items / pages);
    for (size_t i = 0; i < items % pages; ++i) ++out[i];
    return out;
}

// Writes the pages of the tree to an open file as they are made, through a buffer of a few
// hundred pages, so that memory does not grow with the index: only the separators of each
// level are kept until the level above is made.
class Builder {
  public:
    Builder(const ntx::Header& h, int fd, std::string file)
        : h_(h), fd_(fd), file_(std::move(file)) {}

    void image(const NtxFile::SortedEntries& src) {
        const size_t max = static_cast<size_t>(h_.max_keys);
        const size_t n = src.count;
        std::vector<std::uint32_t> children;  // pages of the level just built
        std::vector<NtxEntry> seps;           // separators between them
        NtxEntry e;
        if (n <= max) {
            Page leaf;
            for (size_t i = 0; i < n; ++i) {
                src.at(i, e);
                leaf.entries.push_back(e);
            }
            leaf.children.assign(n + 1, 0);
            children.push_back(add(leaf));
        } else {
            size_t at = 0;
            const size_t leaves = (n + 1 + max) / (max + 1);
            for (size_t cnt : spread(n - (leaves - 1), leaves)) {
                Page leaf;
                leaf.entries.reserve(cnt);
                for (size_t k = 0; k < cnt; ++k) {
                    src.at(at++, e);
                    leaf.entries.push_back(e);
                }
                leaf.children.assign(cnt + 1, 0);
                children.push_back(add(leaf));
                if (at < n) {
                    src.at(at++, e);
                    seps.push_back(e);
                }
            }
        }
        while (children.size() > 1) {
            const size_t c = children.size();
            const size_t pages = (c + max) / (max + 1);
            std::vector<std::uint32_t> up_children;
            std::vector<NtxEntry> up_seps;
            size_t ci = 0, si = 0;
            for (size_t cnt : spread(c - pages, pages)) {
                Page p;
                for (size_t k = 0; k < cnt; ++k) {
                    p.children.push_back(children[ci++]);
                    p.entries.push_back(seps[si++]);
                }
                p.children.push_back(children[ci++]);
                up_children.push_back(add(p));
                if (si < seps.size()) up_seps.push_back(seps[si++]);
            }
            children.swap(up_children);
            seps.swap(up_seps);
        }
        flush();
        ntx::Header h = h_;
        h.root = children.front();
        put(ntx::encode_header(h), 0);
    }

  private:
    static constexpr size_t kBufferPages = 256;

    std::uint32_t add(const Page& p) {
        const auto off = static_cast<std::uint32_t>(written_ + buf_.size());
        buf_ += ntx::encode_page(p, h_);
        if (buf_.size() >= kBufferPages * ntx::kPageSize) flush();
        return off;
    }
    void flush() {
        put(buf_, static_cast<off_t>(written_));
        written_ += buf_.size();
        buf_.clear();
    }
    void put(std::string_view bytes, off_t at) {
        write_at(fd_, bytes.data(), bytes.size(), at, file_);
    }

    const ntx::Header& h_;
    int fd_;
    std::string file_;
    size_t written_ = ntx::kPageSize;  // page 0, the header, is written last
    std::string buf_;
};

// Creates (or truncates) the file, refusing one that another handle has open, and writes the
// tree into it.
void write_file(const fs::path& path, const ntx::Header& h, const NtxFile::SortedEntries& src) {
    const std::string file = path.string();
    base::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid())
        throw Error(ErrorKind::Open, file,
                    std::string("cannot create index: ") + std::strerror(errno), errno);
    // Never rewrite an index that another handle has open.
    if (!lock_open_mode(fd.get(), OpenMode::Exclusive, LockPolicy::once(),
                        file_system_of_fd(fd.get()), file))
        throw Error(ErrorKind::Busy, file, "index is open elsewhere; not rebuilt");
    if (::ftruncate(fd.get(), 0) != 0)
        throw Error(ErrorKind::Io, file, std::string("truncate: ") + std::strerror(errno), errno);
    Builder(h, fd.get(), file).image(src);
    if (const int err = fd.close(); err != 0)
        throw Error(ErrorKind::Io, file, std::string("close: ") + std::strerror(err), err);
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
                    bool unique, std::vector<NtxEntry> entries) {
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
    write_file(path, h,
               SortedEntries{entries.size(), [&](size_t i, NtxEntry& e) { e = entries[i]; }});
}

void NtxFile::build_sorted(const fs::path& path, std::string_view expression, int key_size,
                           int decimals, bool unique, const SortedEntries& entries) {
    const std::string file = path.string();
    check_layout(file, expression, key_size, decimals);
    const ntx::Header h = ntx::new_header(expression, key_size, decimals, unique);
    write_file(path, h, SortedEntries{entries.count, [&](size_t i, NtxEntry& e) {
                                          entries.at(i, e);
                                          if (static_cast<int>(e.key.size()) != key_size)
                                              throw Error(ErrorKind::Field, file,
                                                          "key of " + std::to_string(e.key.size()) +
                                                              " bytes for an index of key size " +
                                                              std::to_string(key_size));
                                      }});
}

}  // namespace xbase
