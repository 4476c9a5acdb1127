// What the tests of the maintenance functions share: their office (ANN and BOB at level 1 and
// the administrator BOSS), the mail they add to it (to ANN from BOB, by number and read date),
// and the mail index key of such a message.
#pragma once

#include <cstdint>
#include <string>

#include "support/copy.h"
#include "support/office.h"

namespace maint_test {

using testing_support::Copy;
using testing_support::Office;
using testing_support::Record;

inline const testing_support::OfficeOptions kStaff{
    .users = {{.key = "ANN", .name = "Ann Able", .level = "1"},
              {.key = "BOB", .name = "Bob Baker", .level = "1"},
              testing_support::kBoss}};

// A message to ANN from BOB with number `number`, future mail delivered on 01/05/26, read on
// `rdate` ("" = unread).
inline std::uint32_t add_ann_mail(const Office& office, int number, const std::string& rdate,
                                  bool deleted = false) {
    testing_support::Fields f = {{"SENDNAMEX", "Bob Baker"},
                                 {"BNAME", "Ann Able"},
                                 {"F10", "line ten of " + std::to_string(number)},
                                 {"EDATE", "20260105"},
                                 {"FLAGS", "       F"},
                                 {"ATTN1", "future mail"},
                                 {"FDESC11", "date record created : 01/05/26 08:00:00"}};
    if (!rdate.empty()) {
        f.push_back({"RDATE", rdate});
        f.push_back({"RTIME", "09:00:00"});
    }
    return office.add_mail("ANN", "BOB", number, f, deleted);
}

// The key of ANN's message `number` in the mail and archive indexes.
inline std::string mail_key(int number) {
    return testing_support::mail_key("ANN", number);
}

}  // namespace maint_test
