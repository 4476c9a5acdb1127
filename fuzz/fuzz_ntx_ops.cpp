// The index's updates against a model. The input chooses a layout (key size 250, 120, 60 or
// 10 bytes: 2, 6, 12 or 46 keys a page; unique or not), a bulk build from its first entries,
// then a sequence of inserts, removes and replaces of entries drawn from a small key space,
// so that pages split, borrow, merge and go onto the free list and come back. The same steps
// run on a sorted set; after every few steps the index must verify and hold exactly the set,
// and at the end first/next, last/prev and seek must agree with it.
//   byte 0    layout          byte 1   entries built in bulk (mod 64)
//   then 2 bytes a step: op (low 3 bits: 0-2 insert, made inside an update bracket when bit 3
//   is set; 3-4 remove, 5-6 replace to the entry of the high bits, 7 check) and the entry
//   (key and record number)
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "ntx_checks.h"
#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/ntx_format.h"

namespace {

using namespace xbase;

struct Less {
    bool operator()(const NtxEntry& a, const NtxEntry& b) const { return ntx::entry_less(a, b); }
};

class Model {
  public:
    explicit Model(bool unique) : unique_(unique) {}
    void insert(const NtxEntry& e) {
        if (unique_ && has_key(e.key)) return;
        set_.insert(e);
    }
    bool remove(const NtxEntry& e) { return set_.erase(e) != 0; }
    std::vector<NtxEntry> all() const { return {set_.begin(), set_.end()}; }
    // Whether `entries` are exactly the set, in its order (without a copy of the set).
    bool holds_exactly(const std::vector<NtxEntry>& entries) const {
        return std::equal(entries.begin(), entries.end(), set_.begin(), set_.end());
    }

  private:
    bool has_key(const std::string& k) const {
        auto it = set_.lower_bound(NtxEntry{k, 0});
        return it != set_.end() && it->key == k;
    }
    bool unique_;
    std::set<NtxEntry, Less> set_;
};

// 64 keys (first byte and a tail that sorts the same way) and 4 record numbers.
NtxEntry entry_of(std::uint8_t b, size_t ks) {
    std::string key(ks, ' ');
    key[0] = static_cast<char>('A' + (b & 0x3F) / 4);
    if (ks > 1) key[ks - 1] = static_cast<char>('0' + (b & 3));
    return {key, static_cast<std::uint32_t>(1 + (b >> 6))};
}

void check(NtxFile& f, const Model& m) {
    f.verify();
    FUZZ_CHECK(m.holds_exactly(f.all_entries()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static constexpr size_t kKeySizes[] = {250, 120, 60, 10};
    const size_t ks = kKeySizes[data[0] % 4];
    const bool unique = (data[0] & 4) != 0;
    size_t at = 2;
    std::vector<NtxEntry> bulk;
    Model model(unique);
    for (size_t n = data[1] % 64; n > 0 && at < size; --n, ++at)
        bulk.push_back(entry_of(data[at], ks));
    // A bulk build of a unique index keeps the lowest record number of each key.
    std::vector<NtxEntry> sorted = bulk;
    std::sort(sorted.begin(), sorted.end(), ntx::entry_less);
    for (const NtxEntry& e : sorted) model.insert(e);
    const fs::path path = fuzz::scratch().path() / "OPS.NTX";
    fs::remove(path);
    NtxFile::build(path, "KEY", static_cast<int>(ks), 0, unique, bulk);
    auto f = NtxFile::open(path, OpenMode::Shared, LockPolicy::once());
    check(*f, model);
    for (; at + 1 < size; at += 2) {
        const NtxEntry e = entry_of(data[at + 1], ks);
        switch (data[at] & 7) {
            case 0:
            case 1:
            case 2:
                if (data[at] & 8) {
                    NtxFile::Updating u(*f);  // the mark set, the lock held across the insert
                    f->insert(e);
                    u.finish();
                } else {
                    f->insert(e);
                }
                model.insert(e);
                break;
            case 3:
            case 4:
                FUZZ_CHECK(f->remove(e) == model.remove(e));
                break;
            case 5:
            case 6: {
                const NtxEntry to = entry_of(static_cast<std::uint8_t>(data[at] >> 3), ks);
                f->replace(e, to);
                if (!(e == to)) {
                    model.remove(e);
                    model.insert(to);
                }
                break;
            }
            default:
                check(*f, model);
                break;
        }
    }
    check(*f, model);
    fuzz::check_sound(*f, model.all());
    return 0;
}
