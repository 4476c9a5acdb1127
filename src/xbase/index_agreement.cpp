#include "xbase/index_agreement.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

namespace xbase {

namespace {

std::string counted(std::size_t n, const char* one, const char* many, const char* what) {
    return std::to_string(n) + " " + (n == 1 ? one : many) + what;
}

}  // namespace

std::string IndexAgreement::summary() const {
    std::vector<std::string> parts;
    if (missing) parts.push_back(counted(missing, "record", "records", " missing"));
    if (past_end)
        parts.push_back(counted(past_end, "entry", "entries", " past the end of the table"));
    if (stale) parts.push_back(counted(stale, "entry", "entries", " under a stale key"));
    if (twice) parts.push_back(counted(twice, "record", "records", " in it twice"));
    if (out_of_order) parts.push_back(counted(out_of_order, "entry", "entries", " out of order"));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

IndexAgreement compare_entries(const std::vector<NtxEntry>& entries, std::string_view keys,
                               std::size_t width, bool unique, std::size_t describe) {
    const auto total = static_cast<std::uint32_t>(width == 0 ? 0 : keys.size() / width);
    auto key_of = [&](std::uint32_t recno) {
        return keys.substr(static_cast<std::size_t>(recno - 1) * width, width);
    };
    auto before = [](std::string_view ak, std::uint32_t ar, std::string_view bk, std::uint32_t br) {
        const int c = ak.compare(bk);
        return c < 0 || (c == 0 && ar < br);
    };
    // The entries the index must hold, in its order: record numbers sorted by key, then number.
    std::vector<std::uint32_t> expected(total);
    std::iota(expected.begin(), expected.end(), 1u);
    std::sort(expected.begin(), expected.end(),
              [&](std::uint32_t a, std::uint32_t b) { return before(key_of(a), a, key_of(b), b); });
    if (unique)
        expected.erase(
            std::unique(expected.begin(), expected.end(),
                        [&](std::uint32_t a, std::uint32_t b) { return key_of(a) == key_of(b); }),
            expected.end());
    auto find = [&](const NtxEntry& e) -> std::optional<std::size_t> {
        const auto it = std::lower_bound(expected.begin(), expected.end(), e,
                                         [&](std::uint32_t r, const NtxEntry& x) {
                                             return before(key_of(r), r, x.key, x.recno);
                                         });
        if (it == expected.end() || *it != e.recno || key_of(*it) != e.key) return std::nullopt;
        return static_cast<std::size_t>(it - expected.begin());
    };

    IndexAgreement a;
    a.entries = entries.size();
    auto say = [&](std::string what) {
        if (a.described.size() < describe) a.described.push_back(std::move(what));
    };
    std::vector<char> hit(expected.size(), 0);
    std::set<std::pair<std::string, std::uint32_t>> others;  // entries the table does not give
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NtxEntry& e = entries[i];
        const std::string recno = std::to_string(e.recno);
        if (i > 0 && before(e.key, e.recno, entries[i - 1].key, entries[i - 1].recno)) {
            ++a.out_of_order;
            say("keys out of order at record " + recno);
        }
        if (const std::optional<std::size_t> j = find(e)) {
            if (hit[*j]) {
                ++a.twice;
                say("record " + recno + " is in the index twice");
            }
            hit[*j] = 1;
        } else if (!others.insert({e.key, e.recno}).second) {
            ++a.twice;
            say("record " + recno + " is in the index twice");
        } else if (e.recno > total) {
            ++a.past_end;
            say("entry for record " + recno + " past the end of the table");
        } else {
            ++a.stale;
            say("entry for record " + recno + " has a stale key");
        }
    }
    for (std::size_t j = 0; j < expected.size(); ++j)
        if (!hit[j]) {
            ++a.missing;
            say("record " + std::to_string(expected[j]) + " is missing");
        }
    return a;
}

}  // namespace xbase
