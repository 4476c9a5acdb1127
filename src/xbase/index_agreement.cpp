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

namespace {

// Key order of the index: by key, then by record number.
bool before(std::string_view ak, std::uint32_t ar, std::string_view bk, std::uint32_t br) {
    const int c = ak.compare(bk);
    return c < 0 || (c == 0 && ar < br);
}

// The entries the index must hold, in its order: the table's record numbers sorted by key, then
// number; with `unique`, only the first record of each key.
class ExpectedEntries {
  public:
    ExpectedEntries(std::string_view keys, std::size_t width, bool unique)
        : keys_(keys),
          width_(width),
          total_(static_cast<std::uint32_t>(width == 0 ? 0 : keys.size() / width)),
          order_(total_) {
        std::iota(order_.begin(), order_.end(), 1u);
        std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return before(key_of(a), a, key_of(b), b);
        });
        if (unique)
            order_.erase(std::unique(order_.begin(), order_.end(),
                                     [&](std::uint32_t a, std::uint32_t b) {
                                         return key_of(a) == key_of(b);
                                     }),
                         order_.end());
    }

    std::uint32_t total() const { return total_; }
    std::size_t size() const { return order_.size(); }
    std::uint32_t recno(std::size_t j) const { return order_[j]; }

    // The place of `e` among the expected entries; nullopt when the table does not give it.
    std::optional<std::size_t> find(const NtxEntry& e) const {
        const auto it = std::lower_bound(order_.begin(), order_.end(), e,
                                         [&](std::uint32_t r, const NtxEntry& x) {
                                             return before(key_of(r), r, x.key, x.recno);
                                         });
        if (it == order_.end() || *it != e.recno || key_of(*it) != e.key) return std::nullopt;
        return static_cast<std::size_t>(it - order_.begin());
    }

  private:
    std::string_view key_of(std::uint32_t recno) const {
        return keys_.substr(static_cast<std::size_t>(recno - 1) * width_, width_);
    }

    std::string_view keys_;
    std::size_t width_;
    std::uint32_t total_;
    std::vector<std::uint32_t> order_;
};

// Counts the index's entries against the expected ones, describing the first `describe`
// disagreements.
class Tally {
  public:
    Tally(const ExpectedEntries& expected, std::size_t describe)
        : expected_(expected), describe_(describe), hit_(expected.size(), 0) {}

    // One entry of the index; `previous` is the entry before it, if any.
    void entry(const NtxEntry& e, const NtxEntry* previous) {
        const std::string recno = std::to_string(e.recno);
        if (previous != nullptr && before(e.key, e.recno, previous->key, previous->recno)) {
            ++a_.out_of_order;
            say("keys out of order at record " + recno);
        }
        if (const std::optional<std::size_t> j = expected_.find(e)) {
            if (hit_[*j]) twice(recno);
            hit_[*j] = 1;
        } else if (!others_.insert({e.key, e.recno}).second) {
            twice(recno);
        } else if (e.recno > expected_.total()) {
            ++a_.past_end;
            say("entry for record " + recno + " past the end of the table");
        } else {
            ++a_.stale;
            say("entry for record " + recno + " has a stale key");
        }
    }

    // The result, once every entry was seen: the expected entries never met are missing.
    IndexAgreement finish(std::size_t entries) {
        a_.entries = entries;
        for (std::size_t j = 0; j < expected_.size(); ++j)
            if (!hit_[j]) {
                ++a_.missing;
                say("record " + std::to_string(expected_.recno(j)) + " is missing");
            }
        return std::move(a_);
    }

  private:
    void twice(const std::string& recno) {
        ++a_.twice;
        say("record " + recno + " is in the index twice");
    }
    void say(std::string what) {
        if (a_.described.size() < describe_) a_.described.push_back(std::move(what));
    }

    const ExpectedEntries& expected_;
    std::size_t describe_;
    IndexAgreement a_;
    std::vector<char> hit_;
    std::set<std::pair<std::string, std::uint32_t>> others_;  // entries the table does not give
};

}  // namespace

IndexAgreement compare_entries(const std::vector<NtxEntry>& entries, std::string_view keys,
                               std::size_t width, bool unique, std::size_t describe) {
    const ExpectedEntries expected(keys, width, unique);
    Tally tally(expected, describe);
    for (std::size_t i = 0; i < entries.size(); ++i)
        tally.entry(entries[i], i > 0 ? &entries[i - 1] : nullptr);
    return tally.finish(entries.size());
}

}  // namespace xbase
