// Fields found by their exact name in a table of the names packed into two words each.
//
// A field is looked up by name for every field of every record a caller reads or writes, so
// the lookup is a hash of two machine words and one probe or two, not a string hash. Names
// are at most 11 bytes in a DBF header; a name longer than 16 bytes is never in the table.
// Invariant: the table holds each field once, under its name as stored, and always has an
// empty slot, so a probe ends.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "xbase/record.h"

namespace xbase {

class FieldNames {
  public:
    void build(const std::vector<Field>& fields) {
        size_t size = 8;
        while (size < fields.size() * 2 + 1) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (const Field& f : fields) {
            Slot s;
            if (!pack(f.name, s.lo, s.hi)) continue;
            s.field = &f;
            size_t at = hash(s.lo, s.hi) & mask_;
            while (slots_[at].field) {
                if (slots_[at].lo == s.lo && slots_[at].hi == s.hi) break;  // the first keeps it
                at = (at + 1) & mask_;
            }
            if (!slots_[at].field) slots_[at] = s;
        }
    }

    // The field stored under exactly this name, or nullptr.
    const Field* find(std::string_view name) const {
        std::uint64_t lo, hi;
        if (slots_.empty() || !pack(name, lo, hi)) return nullptr;
        for (size_t at = hash(lo, hi) & mask_;; at = (at + 1) & mask_) {
            const Slot& s = slots_[at];
            if (!s.field) return nullptr;
            if (s.lo == lo && s.hi == hi) return s.field;
        }
    }

  private:
    struct Slot {
        std::uint64_t lo = 0, hi = 0;
        const Field* field = nullptr;
    };

    static bool pack(std::string_view name, std::uint64_t& lo, std::uint64_t& hi) {
        if (name.size() > 16 || name.find('\0') != std::string_view::npos) return false;
        char b[16] = {};
        std::memcpy(b, name.data(), name.size());
        std::memcpy(&lo, b, 8);
        std::memcpy(&hi, b + 8, 8);
        return true;
    }
    static size_t hash(std::uint64_t lo, std::uint64_t hi) {
        const std::uint64_t h = (lo ^ (hi * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
        return static_cast<size_t>(h >> 32);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

}  // namespace xbase
