// Whether an index agrees with its table: every record of the table (deleted ones too) stands
// in it once under the key its expression gives for the record now (in a unique index, only
// the first record of each key), and it holds no other entry: none past the end of the table,
// none under a key that the record no longer gives, none twice, all in order (key, then record
// number). After a power cut an index can disagree without any mark saying so (its pages and
// its table's records reached the disk at different times); `tavemail-setup check` names the
// faults, and the first copy after an unclean stop rebuilds an index that has any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/ntx.h"

namespace xbase {

struct IndexAgreement {
    std::size_t entries = 0;  // entries the index holds
    std::size_t out_of_order = 0, twice = 0, past_end = 0, stale = 0, missing = 0;
    // The first faults, one sentence each ("record 7 is missing"), in the order found: the
    // entries in index order, then the records missing in key order.
    std::vector<std::string> described;

    std::size_t faults() const { return out_of_order + twice + past_end + stale + missing; }
    bool agrees() const { return faults() == 0; }
    // The counts in one sentence ("3 records missing, 1 entry past the end of the table").
    std::string summary() const;
};

// Compares `entries` (every entry of an index, in the index's order) with the keys the table
// gives: `keys` holds record r's key at (r - 1) * width, for every record of the table.
// Describes at most `describe` faults.
IndexAgreement compare_entries(const std::vector<NtxEntry>& entries, std::string_view keys,
                               std::size_t width, bool unique, std::size_t describe);

}  // namespace xbase
