// Teams of worker processes started at one moment, for the many-copies steps.
//
// Every worker is a process of its own, forked from the caller, which must hold no open table,
// index or database then: each worker opens its own copy (its own files, descriptors and
// locks), says it is ready, and waits at the gate. When every worker of every team is ready,
// the gate opens for all at once (the write end of a pipe they all read is closed) and the
// clock starts. A team's time runs from that moment to the exit of its last worker.
//
// A team that works "until stopped" goes on until every worker of the other teams has exited
// (the stop mark lives in memory shared by the workers); a team that does not decides its own
// end. A worker that fails (an exception) makes run_together fail, after every worker ended,
// with the worker's own message.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// What a worker did: the units of work it finished and the tries it had to make again.
struct Tally {
    std::uint64_t done = 0;
    std::uint64_t retried = 0;
};

// A worker's view of the start: wait() once its copy is open; stopped() for a team that works
// until the other teams are done.
class Gate {
  public:
    Gate(int ready_fd, int release_fd, const std::atomic<int>& stop) noexcept
        : ready_fd_(ready_fd), release_fd_(release_fd), stop_(stop) {}
    void wait();
    bool waited() const { return waited_; }
    bool stopped() const;

  private:
    int ready_fd_;
    int release_fd_;
    const std::atomic<int>& stop_;
    bool waited_ = false;
};

struct Team {
    int processes = 1;
    bool until_stopped = false;
    // Runs in worker `k` (0-based within the team): opens its copy, calls gate.wait(), works.
    std::function<Tally(int k, Gate& gate)> work;
};

struct TeamResult {
    double seconds = 0;  // from the release to the exit of the team's last worker
    Tally total;         // summed over the team's workers
};

inline constexpr int kMaxWorkers = 64;

// Throws std::runtime_error when a worker failed or could not be started.
std::vector<TeamResult> run_together(const std::vector<Team>& teams);

}  // namespace bench
