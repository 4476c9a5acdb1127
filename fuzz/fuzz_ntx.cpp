// An index file made of the input.
//   codec: the first 1024 bytes decoded as the header page and every further 1024 bytes (the
//     last one zero-padded) as a key page; what decodes encodes back to bytes that decode to
//     the same header and page.
//   file: opened, walked (all_entries), verified. An index that verifies answers first/next,
//     last/prev and seek exactly as its in-order walk says, and stays sound through an insert
//     and a remove. One that does not verify may fail, but only with an xbase::Error (of a
//     damaged or foreign file, a failed read, or, for one that carries the "being updated"
//     mark, Unfinished), and a chain of next() calls still moves strictly forward and ends.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "ntx_checks.h"
#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/ntx_format.h"

namespace {

using namespace xbase;
namespace ntx = xbase::ntx;
using fuzz::backward;
using fuzz::check_sound;
using fuzz::forward;
using fuzz::forward_runs;

bool same_header(const ntx::Header& a, const ntx::Header& b) {
    return a.signature == b.signature && a.version == b.version && a.root == b.root &&
           a.free_page == b.free_page && a.item_size == b.item_size && a.key_size == b.key_size &&
           a.decimals == b.decimals && a.max_keys == b.max_keys && a.half == b.half &&
           a.expression == b.expression && a.unique == b.unique;
}

bool carries_mark(std::string_view in) {
    return in.size() >= ntx::kMarkOffset + ntx::kMarkTag.size() &&
           in.substr(ntx::kMarkOffset, ntx::kMarkTag.size()) == ntx::kMarkTag;
}

void codec(std::string_view in) {
    ntx::Header h;
    try {
        h = ntx::decode_header(in, "T.NTX");
    } catch (const Error& e) {
        FUZZ_CHECK(e.kind() == ErrorKind::Format);
        return;
    }
    FUZZ_CHECK(same_header(ntx::decode_header(ntx::encode_header(h), "T.NTX"), h));
    for (size_t at = ntx::kPageSize; at < in.size(); at += ntx::kPageSize) {
        std::string bytes(in.substr(at, ntx::kPageSize));
        bytes.resize(ntx::kPageSize, '\0');
        ntx::Page p;
        try {
            p = ntx::decode_page(bytes, h, static_cast<std::uint32_t>(at), "T.NTX");
        } catch (const Error& e) {
            FUZZ_CHECK(e.kind() == ErrorKind::Corrupt);
            continue;
        }
        FUZZ_CHECK(p.count() <= h.max_keys &&
                   p.children.size() == static_cast<size_t>(p.count()) + 1);
        for (int i = 0; i < p.count(); ++i)
            FUZZ_CHECK(p.key(i).size() == static_cast<size_t>(h.key_size));
        const std::string again = ntx::encode_page(p, h);
        FUZZ_CHECK(again.size() == static_cast<size_t>(ntx::kPageSize));
        ntx::Page q = ntx::decode_page(again, h, static_cast<std::uint32_t>(at), "T.NTX");
        FUZZ_CHECK(q == p);
    }
}

void file(std::string_view in) {
    const fs::path path = fuzz::write_file("T.NTX", in);
    std::unique_ptr<NtxFile> f;
    try {
        f = NtxFile::open(path, OpenMode::Shared, LockPolicy::once());
    } catch (const Error&) {
        return;
    }
    const size_t ks = static_cast<size_t>(f->key_size());
    std::vector<NtxEntry> all;
    bool sound = false;
    try {
        all = f->all_entries();
        f->verify();
        sound = true;
    } catch (const Error& e) {
        // An index that carries the "being updated" mark is refused as such: it is to be
        // rebuilt (a bare NtxFile has no repair hook), which is no failure of the reader.
        FUZZ_CHECK(e.kind() == ErrorKind::Corrupt || e.kind() == ErrorKind::Format ||
                   e.kind() == ErrorKind::Io ||
                   (e.kind() == ErrorKind::Unfinished && carries_mark(in)));
    }
    if (!sound) {
        // Whatever the damage: forward and ends (each step moves to a greater entry, and the
        // file holds at most this many).
        const size_t bound = (in.size() / ntx::kPageSize + 1) * 256;
        try {
            forward(*f, bound);
        } catch (const Error&) {
        }
        try {
            backward(*f, bound);
        } catch (const Error&) {
        }
        try {
            forward_runs(*f, bound, 7);
        } catch (const Error&) {
        }
        return;
    }
    for (const NtxEntry& e : all) FUZZ_CHECK(e.key.size() == ks);
    check_sound(*f, all);

    // An update keeps a sound index sound.
    const NtxEntry extra{std::string(ks, 'M'), 7};
    const bool present = std::any_of(all.begin(), all.end(), [&](const NtxEntry& e) {
        return f->unique() ? e.key == extra.key : e == extra;
    });
    std::vector<NtxEntry> more = all;
    if (!present)
        more.insert(std::upper_bound(more.begin(), more.end(), extra, ntx::entry_less), extra);
    f->insert(extra);
    f->verify();
    FUZZ_CHECK(f->all_entries() == more);
    check_sound(*f, more);
    if (!present) {
        FUZZ_CHECK(f->remove(extra));
        f->verify();
        FUZZ_CHECK(f->all_entries() == all);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    codec(in);
    file(in);
    return 0;
}
