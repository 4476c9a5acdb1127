// Checks shared by the index fuzzers: the navigation of an index against its in-order walk.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "xbase/ntx.h"
#include "xbase/ntx_format.h"

namespace fuzz {

using xbase::NtxEntry;
using xbase::NtxFile;

// next() from first() until the end: strictly forward, never more steps than `bound`.
inline std::vector<NtxEntry> forward(NtxFile& f, size_t bound) {
    std::vector<NtxEntry> out;
    for (auto e = f.first(); e; e = f.next(*e)) {
        if (!out.empty()) FUZZ_CHECK(xbase::ntx::entry_less(out.back(), *e));
        out.push_back(*e);
        FUZZ_CHECK(out.size() <= bound);
    }
    return out;
}

// The same walk by runs of `length` entries (next_run): as strictly forward and as bounded.
inline std::vector<NtxEntry> forward_runs(NtxFile& f, size_t bound, size_t length) {
    std::vector<NtxEntry> out;
    auto e = f.first();
    if (!e) return out;
    out.push_back(*e);
    for (;;) {
        const std::vector<NtxEntry> run = f.next_run(out.back(), length);
        FUZZ_CHECK(run.size() <= length);
        if (run.empty()) return out;
        for (const NtxEntry& r : run) {
            FUZZ_CHECK(xbase::ntx::entry_less(out.back(), r));
            out.push_back(r);
            FUZZ_CHECK(out.size() <= bound);
        }
    }
}

inline std::vector<NtxEntry> backward(NtxFile& f, size_t bound) {
    std::vector<NtxEntry> out;
    for (auto e = f.last(); e; e = f.prev(*e)) {
        if (!out.empty()) FUZZ_CHECK(xbase::ntx::entry_less(*e, out.back()));
        out.push_back(*e);
        FUZZ_CHECK(out.size() <= bound);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

inline void check_sound(NtxFile& f, const std::vector<NtxEntry>& all) {
    const size_t bound = all.size() + 1;
    FUZZ_CHECK(forward(f, bound) == all);
    FUZZ_CHECK(backward(f, bound) == all);
    FUZZ_CHECK(forward_runs(f, bound, 5) == all);
    for (size_t i = 0; i < all.size() && i < 32; ++i) {
        const std::string& k = all[i].key;
        auto want =
            std::find_if(all.begin(), all.end(), [&](const NtxEntry& e) { return e.key >= k; });
        auto got = f.seek(k);
        FUZZ_CHECK(got && *got == *want);
    }
}

}  // namespace fuzz
