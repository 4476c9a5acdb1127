/*
 * Replaces an open index's content in place, ordering its writes and syncs so that the mark covers
 * every moment when old and new pages are mixed.
 */
#include "xbase/ntx_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/coding.h"
#include "base/unique_fd.h"
#include "xbase/error.h"
#include "xbase/io.h"
#include "xbase/ntx_format.h"

namespace xbase::ntx {

namespace {

constexpr size_t kCopyPages = 64;  // pages moved per system call

}  // namespace

std::uint16_t version_of(int fd, const std::string& file) {
    char b[4] = {};
    if (read_at(fd, b, sizeof b, 0, file) < sizeof b) return 0;
    return base::get_u16(std::string_view(b, sizeof b), 2);
}

// The built file's header is read whole before the first write, so a failure up to there leaves
// the live index untouched.
void rewrite_from(base::FileOps& ops, int fd, const std::string& file,
                  const std::filesystem::path& built, std::uint16_t version) {
    const base::UniqueFd opened(::open(built.c_str(), O_RDONLY | O_CLOEXEC));
    if (!opened.valid())
        throw os_failure(ErrorKind::Open, file, "cannot read the rebuilt index", errno);
    const int in = opened.get();
    std::string page(kPageSize, '\0');
    if (read_at(in, page.data(), page.size(), 0, file) != page.size())
        throw Error(ErrorKind::Io, file, "the rebuilt index is shorter than its header");
    base::put_u16(page, 2, version);
    const std::string marked = encode_mark(true, static_cast<std::uint32_t>(::getpid()));
    std::string header = page;
    header.replace(kMarkOffset, marked.size(), marked);
    write_at(ops, fd, header.data(), header.size(), 0, file);
    sync_file(ops, fd, file);

    std::string block(kCopyPages * kPageSize, '\0');
    // Page 0 is already written, so copying starts at the second page. A built file of 66 pages
    // moves 65536 bytes, then 1024, and ends with `at` at 67584, its size.
    off_t at = kPageSize;
    for (;;) {
        const size_t got = read_at(in, block.data(), block.size(), at, file);
        if (got == 0) break;
        write_at(ops, fd, block.data(), got, at, file);
        at += static_cast<off_t>(got);
    }
    cut_at(ops, fd, at, file);
    // The pages must be on the disk before the mark goes, or a power cut could leave an unmarked,
    // half-copied index.
    sync_file(ops, fd, file);
    const std::string cleared = encode_mark(false, 0);
    write_at(ops, fd, cleared.data(), cleared.size(), kMarkOffset, file);
    sync_file(ops, fd, file);
}

}  // namespace xbase::ntx
