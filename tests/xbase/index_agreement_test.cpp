// compare_entries: each way an index can disagree with its table, counted and described in the
// order found (the entries in index order, then the missing records in key order).
#include "xbase/index_agreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xbase::NtxEntry;

// One table and one index over it. Because keys are one byte wide, a plain string stands for the
// whole table: in "BAC" record 1 has key B, record 2 A and record 3 C.
struct Case {
    const char* label;
    std::string keys;  // record r's one-byte key at r - 1
    bool unique;
    std::vector<NtxEntry> entries;
    // Empty means the index agrees; the loop derives the expected agrees() from that.
    std::string summary;
    std::vector<std::string> described;
};

// One fault can count under two headings: Z/3 is a stale entry, and record 3 is also missing
// because C/3 is not there. The second D/4 counts only as a repeat, not as another entry past the
// end. In a unique index only the first record of a key belongs, so for "AAB" A/2 is stale and its
// absence is no fault.
TEST(IndexAgreement, CountsAndDescribesEachDisagreement) {
    // Table "BAC": the index must hold A/2, B/1, C/3 in that order.
    const Case cases[] = {
        {"agrees", "BAC", false, {{"A", 2}, {"B", 1}, {"C", 3}}, "", {}},
        {"missing",
         "BAC",
         false,
         {{"A", 2}, {"C", 3}},
         "1 record missing",
         {"record 1 is missing"}},
        {"out of order",
         "BAC",
         false,
         {{"B", 1}, {"A", 2}, {"C", 3}},
         "1 entry out of order",
         {"keys out of order at record 2"}},
        {"twice",
         "BAC",
         false,
         {{"A", 2}, {"A", 2}, {"B", 1}, {"C", 3}},
         "1 record in it twice",
         {"record 2 is in the index twice"}},
        {"past the end, twice",
         "BAC",
         false,
         {{"A", 2}, {"B", 1}, {"C", 3}, {"D", 4}, {"D", 4}},
         "1 entry past the end of the table, 1 record in it twice",
         {"entry for record 4 past the end of the table", "record 4 is in the index twice"}},
        {"stale",
         "BAC",
         false,
         {{"A", 2}, {"B", 1}, {"Z", 3}},
         "1 record missing, 1 entry under a stale key",
         {"entry for record 3 has a stale key", "record 3 is missing"}},
        {"unique agrees", "AAB", true, {{"A", 1}, {"B", 3}}, "", {}},
        {"unique, a later record of a key",
         "AAB",
         true,
         {{"A", 1}, {"A", 2}, {"B", 3}},
         "1 entry under a stale key",
         {"entry for record 2 has a stale key"}},
        {"empty table",
         "",
         false,
         {{"A", 1}},
         "1 entry past the end of the table",
         {"entry for record 1 past the end of the table"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The limit of 5 exceeds the two descriptions a case expects at most, so none is cut off
        // here.
        const xbase::IndexAgreement a = xbase::compare_entries(c.entries, c.keys, 1, c.unique, 5);
        EXPECT_EQ(a.entries, c.entries.size());
        EXPECT_EQ(a.agrees(), c.summary.empty());
        EXPECT_EQ(a.summary(), c.summary);
        EXPECT_EQ(a.described, c.described);
    }
}

TEST(IndexAgreement, DescribesNoMoreThanAskedButCountsAll) {
    // In key order the missing records are 3 (A), 2 (B) and 1 (C); the limit of 2 drops record 1
    // from the descriptions, not from the count.
    const xbase::IndexAgreement a = xbase::compare_entries({}, "CBA", 1, false, 2);
    EXPECT_EQ(a.missing, 3u);
    EXPECT_EQ(a.described,
              (std::vector<std::string>{"record 3 is missing", "record 2 is missing"}));
}

}  // namespace
