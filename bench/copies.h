// The many-copies steps, the same for every side; each runs on one office in one directory,
// every worker a process with a copy of its own (crowd.h):
//   7a  one process sends --concurrent-sends messages: the reference for 7b;
//   7b  --processes processes each send --concurrent-sends messages, all started at once;
//   8   --processes processes make --selections read-new-mail selections each, every one for
//       users of its own (user k, k + P, k + 2P, ...), while kMixedWriters processes send
//       until the readers are done.
// Each send is made as the one-process step makes it. After each step the office is checked:
// as many more records as sends were stored, the counter moved on by as many, the new
// records' numbers all different, and the side's own check of its index (check_records);
// a failed check is an exception.
//
// Figures, each in seconds per unit (so the best of several runs is the least):
//   copies1_send, copies_send (7a, 7b), mixed_select, mixed_send (8); with counts
//   copies1_sent, copies_sent, copies_retried, mixed_selected, mixed_sent, copies_checked.
//
// The durable side runs step 7b alone (its copies commit every send, SideOptions::durable),
// checked as above: durable_copies_send, with durable_copies_sent, durable_copies_retried and
// durable_copies_checked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "report.h"

namespace bench {

// The processes that send while the readers of step 8 select.
inline constexpr int kMixedWriters = 2;

// One copy of the program, opened in a worker process: its own files, locks or connection.
class Copy {
  public:
    virtual ~Copy() = default;
    // One send from `from` to `to` (user names as user_name gives them). Whether the message
    // was stored; false when the message number could not be had in time (nothing stored:
    // the send is made again). Any other failure is an exception.
    virtual bool send(const std::string& from, const std::string& to) = 0;
    virtual void select_new_mail(const std::string& user) = 0;
};

// One side's office, as the steps need it. Every call opens what it needs and closes it
// again, so that nothing is open when workers are started.
class CopiesOffice {
  public:
    virtual ~CopiesOffice() = default;
    virtual std::unique_ptr<Copy> open_copy() = 0;
    struct Census {
        std::uint64_t records = 0;      // mail records
        std::uint64_t next_number = 0;  // the counter: the number the next message gets
    };
    virtual Census census() = 0;
    // The records after the first `from` (those of the step) have numbers all different; every
    // index entry lies on a record whose key it is, every record has one; each record of the
    // step is found through its key. A description of the first fault, empty when none.
    virtual std::string check_records(std::uint64_t from) = 0;
};

// Runs the steps on `office` (`side` names it in a failed check) and emits their figures.
void run_copies(CopiesOffice& office, const SideOptions& o, const std::string& side);
// Runs step 7b alone on `office`, whose copies make durable sends, and emits its durable_
// figures.
void run_durable_copies(CopiesOffice& office, const SideOptions& o, const std::string& side);

}  // namespace bench
