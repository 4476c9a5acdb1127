// Bulk build of an NTX index, bottom-up from the sorted entries.
//
// Level 0 takes the fewest leaves that hold the entries (L = ceil((n + 1) / (max + 1))),
// spread evenly, with one entry between each two leaves kept back as their separator. Each
// level above does the same with the separators and the child pages of the level below,
// until one page remains: the root. So all leaves are at one depth, every page is at least
// half full (the arithmetic gives floor(max / 2) or more whenever a level has two pages or
// more), and the pages are written in order: leaves first, the root last.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/error.h"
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

class Builder {
  public:
    explicit Builder(const ntx::Header& h) : h_(h) {}

    std::string image(const std::vector<NtxEntry>& entries) {
        const size_t max = static_cast<size_t>(h_.max_keys);
        const size_t n = entries.size();
        std::vector<std::uint32_t> children;  // pages of the level just built
        std::vector<NtxEntry> seps;           // separators between them
        if (n <= max) {
            Page leaf{entries, std::vector<std::uint32_t>(n + 1, 0)};
            children.push_back(add(leaf));
        } else {
            size_t at = 0;
            const size_t leaves = (n + 1 + max) / (max + 1);
            for (size_t cnt : spread(n - (leaves - 1), leaves)) {
                Page leaf;
                leaf.entries.assign(entries.begin() + static_cast<long>(at),
                                    entries.begin() + static_cast<long>(at + cnt));
                leaf.children.assign(cnt + 1, 0);
                at += cnt;
                children.push_back(add(leaf));
                if (at < n) seps.push_back(entries[at++]);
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
        ntx::Header h = h_;
        h.root = children.front();
        out_.replace(0, ntx::kPageSize, ntx::encode_header(h));
        return std::move(out_);
    }

  private:
    std::uint32_t add(const Page& p) {
        const auto off = static_cast<std::uint32_t>(out_.size());
        out_ += ntx::encode_page(p, h_);
        return off;
    }

    const ntx::Header& h_;
    std::string out_ = std::string(ntx::kPageSize, '\0');
};

void write_file(const fs::path& path, const std::string& bytes) {
    const std::string file = path.string();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Error(ErrorKind::Open, file,
                    std::string("cannot create index: ") + std::strerror(errno), errno);
    auto fail = [&](ErrorKind kind, const std::string& what) {
        int err = errno;
        ::close(fd);
        throw Error(kind, file, what + ": " + std::strerror(err), err);
    };
    // Never rewrite an index that another handle has open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            ::close(fd);
            throw Error(ErrorKind::Busy, file, "index is open elsewhere; not rebuilt");
        }
        fail(ErrorKind::Open, "flock");
    }
    if (::ftruncate(fd, 0) != 0) fail(ErrorKind::Io, "truncate");
    size_t put = 0;
    while (put < bytes.size()) {
        ssize_t r = ::pwrite(fd, bytes.data() + put, bytes.size() - put, static_cast<off_t>(put));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) fail(ErrorKind::Io, "write");
        put += static_cast<size_t>(r);
    }
    if (::close(fd) != 0)
        throw Error(ErrorKind::Io, file, std::string("close: ") + std::strerror(errno), errno);
}

}  // namespace

void NtxFile::build(const fs::path& path, std::string_view expression, int key_size, int decimals,
                    bool unique, std::vector<NtxEntry> entries) {
    const std::string file = path.string();
    if (key_size < 1 || key_size > ntx::kMaxKeySize)
        throw Error(ErrorKind::Format, file,
                    "key size " + std::to_string(key_size) + " out of range 1.." +
                        std::to_string(ntx::kMaxKeySize));
    if (expression.size() >= static_cast<size_t>(ntx::kExpressionSize) ||
        expression.find('\0') != std::string_view::npos)
        throw Error(ErrorKind::Format, file, "key expression longer than 255 characters");
    if (decimals < 0 || decimals > 0xFFFF)
        throw Error(ErrorKind::Format, file, "decimals out of range");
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
    write_file(path, Builder(h).image(entries));
}

}  // namespace xbase
