/*
 * Forks teams of worker processes, starts them together and gathers their counts and times. Two
 * pipes and a shared memory board connect the caller with its children: a byte on the ready pipe
 * says a worker is set, closing the release pipe opens the gate, and the board carries results,
 * error texts and the stop mark. All three must exist before the first fork, so that the children
 * inherit them. The caller reads a worker's slot only after waitpid has reported its exit, so the
 * slots need no lock.
 */
#include "crowd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "report.h"

namespace bench {

namespace {

// An atomic that is not lock-free may rely on a lock private to one process, and a store by the
// caller would then not be ordered with the loads in the workers.
static_assert(std::atomic<int>::is_always_lock_free, "the stop mark is shared between processes");

// How long the workers may take to open their copies before the start counts as failed.
constexpr int kReadyTimeoutMs = 120'000;

// Memory shared by the caller and its workers: the stop mark and one slot per worker.
struct Board {
    std::atomic<int> stop{0};
    struct Slot {
        std::uint64_t done = 0;
        std::uint64_t retried = 0;
        char error[512] = {};
    } slots[kMaxWorkers];
};

class SharedBoard {
  public:
    SharedBoard() {
        void* m = ::mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                         -1, 0);
        if (m == MAP_FAILED) throw std::runtime_error("mmap: " + std::string(std::strerror(errno)));
        board_ = new (m) Board();
    }
    // Runs in the caller alone: workers leave through _exit, which skips destructors.
    ~SharedBoard() {
        board_->~Board();
        ::munmap(board_, sizeof(Board));
    }
    SharedBoard(const SharedBoard&) = delete;
    SharedBoard& operator=(const SharedBoard&) = delete;
    Board& operator*() const { return *board_; }
    Board* operator->() const { return board_; }

  private:
    Board* board_ = nullptr;
};

// Owns both ends of a pipe; -1 marks an end as closed, so closing early and again in the
// destructor does no harm.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fd[2];
        if (::pipe2(fd, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        read = fd[0];
        write = fd[1];
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// The life of one worker process; never returns.
[[noreturn]] void be_worker(const Team& team, int k, Board::Slot& slot, const Board& board,
                            Pipe& ready, Pipe& release) {
    // Each worker inherits all four pipe ends. It must drop its write end of the release pipe, or
    // its own read at the gate would never see end of file.
    ready.close_read();
    release.close_write();
    int code = 0;
    Gate gate(ready.write, release.read, board.stop);
    try {
        Tally t = team.work(k, gate);
        // Work that returned without waiting still reports ready and waits here, so it does not
        // exit before the clock starts.
        if (!gate.waited()) gate.wait();
        slot.done = t.done;
        slot.retried = t.retried;
    } catch (const std::exception& e) {
        std::snprintf(slot.error, sizeof slot.error, "%s", e.what());
        code = 1;
    }
    // The caller counts bytes and does not look at their value, so "!" stands in for the "r" that
    // was never sent. After a completed wait() a second byte would be counted for a worker that is
    // not ready yet.
    if (!gate.waited()) (void)!::write(ready.write, "!", 1);  // counts as ready: it ends now
    ::_exit(code);
}

}  // namespace

// To be called once per worker, since each call adds a byte to the caller's count.
void Gate::wait() {
    if (::write(ready_fd_, "r", 1) != 1) throw std::runtime_error("worker: cannot say ready");
    char c;
    // No byte is ever written to this pipe: read blocks until the last write end is closed and
    // then returns 0. Only an interrupting signal repeats it.
    while (::read(release_fd_, &c, 1) < 0 && errno == EINTR) {
    }
    waited_ = true;
}

bool Gate::stopped() const {
    return stop_.load(std::memory_order_acquire) != 0;
}

std::vector<TeamResult> run_together(const std::vector<Team>& teams) {
    int total = 0;
    bool any_leading = false;
    for (const Team& t : teams) {
        total += t.processes;
        any_leading = any_leading || !t.until_stopped;
    }
    if (total < 1 || total > kMaxWorkers) throw std::runtime_error("run_together: team sizes");
    // Without a team that ends by itself the stop mark would never be set and the wait for the
    // workers would not end.
    if (!any_leading) throw std::runtime_error("run_together: every team waits for another");

    SharedBoard board;
    Pipe ready, release;
    struct Worker {
        pid_t pid;
        size_t team;
        int slot;
    };
    std::vector<Worker> workers;
    std::string failure;
    std::fflush(nullptr);  // nothing buffered is written twice by the workers
    // A failed fork leaves the inner loop by break and the outer one through `failure`; the
    // workers already started are still released and reaped below.
    for (size_t t = 0; t < teams.size() && failure.empty(); ++t)
        for (int k = 0; k < teams[t].processes; ++k) {
            const int slot = static_cast<int>(workers.size());
            pid_t pid = ::fork();
            if (pid < 0) {
                failure = "fork: " + std::string(std::strerror(errno));
                break;
            }
            if (pid == 0) be_worker(teams[t], k, board->slots[slot], *board, ready, release);
            workers.push_back({pid, t, slot});
        }
    // With the caller's own write end gone, a read returns 0 once the workers have all ended,
    // instead of blocking.
    ready.close_write();
    release.close_read();
    // The teams that end by themselves, as far as they were started; a start cut short stops
    // the others at once.
    int leading = 0;
    for (const Worker& w : workers) leading += teams[w.team].until_stopped ? 0 : 1;
    if (!failure.empty() || leading == 0) board->stop.store(1, std::memory_order_release);

    // Every worker started says it is ready (or that it failed) before the gate opens.
    size_t heard = 0;
    while (heard < workers.size() && failure.empty()) {
        pollfd p{ready.read, POLLIN, 0};
        // The limit applies to each wait for more bytes, so it begins anew whenever a worker
        // reports.
        int r = ::poll(&p, 1, kReadyTimeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            failure = "the workers did not get ready within " +
                      std::to_string(kReadyTimeoutMs / 1000) + " s";
            for (const Worker& w : workers) ::kill(w.pid, SIGKILL);
            break;
        }
        char buf[kMaxWorkers];
        ssize_t n = ::read(ready.read, buf, sizeof buf);
        if (n <= 0) break;  // every worker has ended
        // One read can collect several workers' bytes: 5 bytes raise the count by 5.
        heard += static_cast<size_t>(n);
    }
    // Started before the gate opens, so no work escapes the measurement.
    Stopwatch clock;
    release.close_write();

    std::vector<TeamResult> results(teams.size());
    std::vector<int> left(teams.size());
    for (size_t t = 0; t < teams.size(); ++t) left[t] = teams[t].processes;
    for (size_t remaining = workers.size(); remaining > 0;) {
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
        }
        const Worker* w = nullptr;
        for (const Worker& c : workers)
            if (c.pid == pid) w = &c;
        // waitpid(-1) also reaps children of the caller that are not workers; these are passed
        // over.
        if (!w) continue;
        --remaining;
        const Board::Slot& slot = board->slots[w->slot];
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::string why = slot.error[0] ? slot.error
                              : WIFSIGNALED(status)
                                  ? "killed by signal " + std::to_string(WTERMSIG(status))
                                  : "exit status " + std::to_string(WEXITSTATUS(status));
            if (failure.empty()) failure = "worker " + std::to_string(w->slot) + ": " + why;
        }
        TeamResult& r = results[w->team];
        r.total.done += slot.done;
        r.total.retried += slot.retried;
        if (--left[w->team] == 0) r.seconds = clock.seconds();
        // `leading` counts workers, not teams. Failed ones lower it too, so a failure does not
        // leave the other teams running forever.
        if (!teams[w->team].until_stopped && --leading == 0)
            board->stop.store(1, std::memory_order_release);
    }
    if (!failure.empty()) throw std::runtime_error(failure);
    return results;
}

}  // namespace bench
