/*
 * Measures several processes working on one office at the same time and proves that nothing they
 * stored was lost. Each step goes through the same sequence: a census, settle_writes, run_together
 * on one or two teams, check against that census, then the figures. A team is built as a function
 * object whose body runs later inside each worker, which opens its own Copy, waits at the gate and
 * returns a Tally. The steps share the office and leave their messages in it, so the census has to
 * be taken afresh before each one. Figures are emitted after the check, so a failed step reports
 * none.
 */
#include "copies.h"

#include <random>
#include <stdexcept>
#include <vector>

#include "crowd.h"
#include "office.h"

namespace bench {

namespace {

// Tries at a send whose number is refused before the worker gives up (each try already waits
// as long as the lock policy lets it).
constexpr int kSendTries = 100;

// A team of senders: each worker `sends` messages, or with `until_stopped` at least one and
// then on until the other teams are done.
Team senders(CopiesOffice& office, const SideOptions& o, int processes, std::uint32_t sends,
             bool until_stopped, std::uint64_t seed) {
    // The numbers are captured by value because senders returns before the work runs; office and o
    // are captured by reference and must outlive run_together.
    return {processes, until_stopped, [&office, &o, sends, until_stopped, seed](int k, Gate& gate) {
                std::unique_ptr<Copy> copy = office.open_copy();
                // Worker k draws from seed + k, so workers differ from each other but repeat their
                // choices from run to run. The callers' seeds lie 1000 apart, which keeps the
                // teams' streams distinct.
                std::mt19937_64 rng(seed + static_cast<std::uint64_t>(k));
                auto someone = [&] {
                    return user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users)));
                };
                gate.wait();
                Tally t;
                // The test i == 0 comes first, so a worker sends one message even if the readers
                // finished before it looked. With until_stopped the value of sends is ignored.
                for (std::uint32_t i = 0; until_stopped ? i == 0 || !gate.stopped() : i < sends;
                     ++i) {
                    const std::string from = someone();
                    const std::string to = someone();
                    // A refused send is repeated with the same two names. Two refusals and then a
                    // success add 2 to retried and 1 to done; the hundredth refusal in a row
                    // throws instead.
                    for (int tries = 1; !copy->send(from, to); ++tries) {
                        ++t.retried;
                        if (tries == kSendTries)
                            throw std::runtime_error("the message number was refused " +
                                                     std::to_string(tries) + " times in a row");
                    }
                    ++t.done;
                }
                return t;
            }};
}

// A team of readers, worker k selecting for the users k, k + P, k + 2P, ...
Team readers(CopiesOffice& office, const SideOptions& o, int processes, std::uint64_t seed) {
    return {processes, false, [&office, &o, processes, seed](int k, Gate& gate) {
                std::unique_ptr<Copy> copy = office.open_copy();
                std::mt19937_64 rng(seed + static_cast<std::uint64_t>(k));
                // How many users fall to worker k, which is (users - k) / processes rounded up.
                // With 10 users and 4 processes, worker 1 gets (10 - 1 + 3) / 4 = 3 (users 1, 5,
                // 9) and worker 3 gets 10 / 4 = 2 (users 3, 7). There must be at least as many
                // users as workers, since own is a divisor below.
                const auto own = static_cast<unsigned>((o.users - k + processes - 1) / processes);
                gate.wait();
                Tally t;
                for (int i = 0; i < o.selections; ++i) {
                    const int user = k + processes * static_cast<int>(rng() % own);
                    copy->select_new_mail(user_name(user));
                    ++t.done;
                }
                return t;
            }};
}

// The checks after a step that stored `sent` messages on an office that was `before`.
void check(CopiesOffice& office, const CopiesOffice::Census& before, std::uint64_t sent,
           const std::string& side, const std::string& step) {
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("CHECK FAILED on the " + side + " side after step " + step + ": " +
                                 what);
    };
    const CopiesOffice::Census after = office.census();
    // Compared exactly, so a lost record and a doubled one both fail. The message uses signed
    // numbers so that a shrunken table reads as, say, -2 rather than a huge count.
    if (after.records != before.records + sent)
        fail(std::to_string(static_cast<long long>(after.records) -
                            static_cast<long long>(before.records)) +
             " records were added for " + std::to_string(sent) + " messages sent");
    // Catches what the record count cannot: two senders given the same number leave the counter
    // short, and a number taken without a stored message leaves it too far on.
    if (after.next_number != before.next_number + sent)
        fail("the counter moved from " + std::to_string(before.next_number) + " to " +
             std::to_string(after.next_number) + " for " + std::to_string(sent) + " messages sent");
    const std::string fault = office.check_records(before.records);
    if (!fault.empty()) fail(fault);
}

// Team time divided by the units of the whole team, not of one worker: 4 workers with 100 sends
// each in 8 seconds give 0.02. A team that finished nothing gives 0 instead of dividing by zero.
double per(const TeamResult& r) {
    return r.total.done ? r.seconds / static_cast<double>(r.total.done) : 0;
}

// Step 7b: --processes processes sending at once, checked; the figures under `prefix`.
void processes_at_once(CopiesOffice& office, const SideOptions& o, const std::string& side,
                       const std::string& prefix) {
    const CopiesOffice::Census before = office.census();
    settle_writes();
    const auto r = run_together({senders(office, o, o.processes, o.concurrent_sends, false, 2000)});
    check(office, before, r[0].total.done, side, "7b");
    emit(prefix + "copies_send", per(r[0]));
    emit(prefix + "copies_sent", static_cast<double>(r[0].total.done));
    emit(prefix + "copies_retried", static_cast<double>(r[0].total.retried));
}

}  // namespace

void run_copies(CopiesOffice& office, const SideOptions& o, const std::string& side) {
    {
        const CopiesOffice::Census before = office.census();
        settle_writes();
        // One process makes as many sends as each process of 7b does, so the two per-send figures
        // differ only by the company the sender has.
        const auto r = run_together({senders(office, o, 1, o.concurrent_sends, false, 1000)});
        check(office, before, r[0].total.done, side, "7a");
        emit("copies1_send", per(r[0]));
        emit("copies1_sent", static_cast<double>(r[0].total.done));
    }
    processes_at_once(office, o, side, "");
    {
        const CopiesOffice::Census before = office.census();
        settle_writes();
        // The order of the teams fixes the results: r[0] belongs to the readers and r[1] to the
        // senders. Only the senders run until stopped; the readers' end is what stops them.
        const auto r = run_together({readers(office, o, o.processes, 3000),
                                     senders(office, o, kMixedWriters, 0, true, 4000)});
        // Only the senders' count goes into the check, because selections add no mail records.
        check(office, before, r[1].total.done, side, "8");
        emit("mixed_select", per(r[0]));
        emit("mixed_selected", static_cast<double>(r[0].total.done));
        emit("mixed_send", per(r[1]));
        emit("mixed_sent", static_cast<double>(r[1].total.done));
        emit("copies_checked", static_cast<double>(office.census().records));
    }
}

// Only the names of the figures are changed here; the sends are durable because the caller passes
// an office whose copies were set up that way.
void run_durable_copies(CopiesOffice& office, const SideOptions& o, const std::string& side) {
    processes_at_once(office, o, side, "durable_");
    emit("durable_copies_checked", static_cast<double>(office.census().records));
}

}  // namespace bench
