/*
 * Delivers print bytes to a parallel device, a print queue or a file. open_system_printer picks
 * the port: a character device first, then the default queue, else a port that refuses writes. The
 * device and file ports write at once, while the queue port collects bytes and pipes them to a
 * child process at end_job. Child programs are started by spawn and reaped by wait_for. Failed
 * writes surface as PrinterError; status reports trouble in its byte instead.
 */
#include "term/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/full_io.h"

extern char** environ;

namespace term {

namespace {

// Status of a port that has no printer behind it: I/O error, not selected.
constexpr std::uint8_t kNoPrinter = 0x08;

std::string os_text(int err) {
    return std::strerror(err);
}

void write_all(int fd, std::string_view bytes, const std::string& device) {
    const base::Transfer t = base::write_full(fd, bytes.data(), bytes.size());
    if (t.done < bytes.size())
        throw PrinterError(device, "write failed: " + os_text(t.error), t.error);
}

// Runs argv[0] (looked up on PATH) without a shell, its stdin from in_fd (or /dev/null), its
// stdout into out_fd (or /dev/null), its stderr to /dev/null. Returns the pid, or -1.
pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so the child keeps this end while the O_CLOEXEC
    // originals vanish at exec.
    if (in_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers borrow from args, which must stay alive and unchanged until posix_spawnp
    // returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Gives the exit code, or 128 plus the signal number (SIGKILL, 9, gives 137), or -1 when waiting
// fails. An interrupted wait is repeated so the child does not stay a zombie.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The first parallel port, /dev/lp0 or the like.
class ParallelPrinter : public PrinterPort {
  public:
    explicit ParallelPrinter(std::string device) : device_(std::move(device)) {}
    ~ParallelPrinter() override { close_fd(); }

    std::uint8_t status() override {
        int fd = ::open(device_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return kNoPrinter;
        int reg = 0;
        int rc = ::ioctl(fd, LPGETSTATUS, &reg);
        ::close(fd);
        if (rc < 0) return kNoPrinter;
        return pc_status_from_register(reg);
    }

    void write(std::string_view bytes) override {
        // Opened by the first write and kept until end_job, so successive writes share one
        // descriptor; a write after end_job opens the device again.
        if (fd_ < 0) {
            fd_ = ::open(device_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) {
                // errno is copied first because building the message may change it.
                int err = errno;
                throw PrinterError(device_, "cannot open: " + os_text(err), err);
            }
        }
        write_all(fd_, bytes, device_);
    }

    void end_job() override { close_fd(); }

  private:
    void close_fd() {
        if (fd_ >= 0) ::close(fd_);
        // Resetting the field lets the destructor follow end_job without closing a number that may
        // since belong to another file.
        fd_ = -1;
    }
    std::string device_;
    int fd_ = -1;
};

// A print queue: the job is collected and handed to `lp` when it ends.
class QueuePrinter : public PrinterPort {
  public:
    QueuePrinter(std::string lp, std::string queue)
        : lp_(std::move(lp)), queue_(std::move(queue)) {}
    // A job not yet ended is submitted here. PrinterError is swallowed because an exception
    // leaving a destructor would end the program.
    ~QueuePrinter() override {
        try {
            end_job();
        } catch (const PrinterError&) {
        }
    }

    std::uint8_t status() override { return kPrinterReady; }
    void write(std::string_view bytes) override { job_.append(bytes); }

    void end_job() override {
        if (job_.empty()) return;
        std::string job;
        // The job is taken out before anything can fail, so a failed job is dropped and the
        // destructor does not send it again.
        job.swap(job_);
        const std::string name = "print queue " + queue_;
        int fds[2];
        // O_CLOEXEC keeps the write end out of the child; if it inherited that end, it would never
        // see end of file on its own input.
        if (::pipe2(fds, O_CLOEXEC) < 0) {
            int err = errno;
            throw PrinterError(name, "pipe failed: " + os_text(err), err);
        }
        // The parent's read end is closed right afterwards: while it stayed open, a child that
        // quit early would leave write_all blocked on a full pipe instead of failing with EPIPE.
        pid_t pid = spawn({lp_, "-s", "-d", queue_}, fds[0], -1);
        ::close(fds[0]);
        if (pid < 0) {
            ::close(fds[1]);
            throw PrinterError(name, "cannot run " + lp_);
        }
        // A print program that stops reading must not end this program through SIGPIPE:
        // block it on this thread, and take a pending one away before unblocking.
        sigset_t pipe_set, old_set;
        sigemptyset(&pipe_set);
        sigaddset(&pipe_set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
        std::string error;
        int err = 0;
        // The error is held, not passed on, so that the pipe is closed, the signal mask restored
        // and the child reaped before anything is thrown.
        try {
            write_all(fds[1], job, name);
        } catch (const PrinterError& e) {
            error = e.what();
            err = e.os_error();
        }
        ::close(fds[1]);
        if (err == EPIPE) {
            // A zero time-out only polls, so this cannot hang when no SIGPIPE is pending.
            timespec zero{0, 0};
            sigtimedwait(&pipe_set, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
        // Waiting comes after closing the write end, since end of file is what tells the child the
        // job is complete.
        int status = wait_for(pid);
        if (!error.empty()) throw PrinterError(name, lp_ + " did not take the job", err);
        if (status != 0)
            throw PrinterError(name, lp_ + " failed with status " + std::to_string(status));
    }

  private:
    std::string lp_, queue_;
    std::string job_;
};

// No printer at all: never ready.
class AbsentPrinter : public PrinterPort {
  public:
    explicit AbsentPrinter(std::string device) : device_(std::move(device)) {}
    std::uint8_t status() override { return kNoPrinter; }
    void write(std::string_view) override { throw PrinterError(device_, "no printer"); }
    void end_job() override {}

  private:
    std::string device_;
};

}  // namespace

std::uint8_t pc_status_from_register(int reg) {
    // 0xF8 keeps bits 3 to 7, and 0x48 inverts bits 6 and 3. A register of 0xD8 or 0xDF gives
    // 0x90, ready; bit 0 always comes out clear.
    return static_cast<std::uint8_t>((reg & 0xF8) ^ 0x48);
}

std::string default_print_queue(const std::string& lpstat) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) < 0) return "";
    pid_t pid = spawn({lpstat, "-d"}, -1, fds[1]);
    ::close(fds[1]);
    std::string out;
    if (pid >= 0) {
        char buf[512];
        for (;;) {
            // Output is read to end of file before the wait, so the child cannot block on a full
            // pipe. This relies on the parent's write end being closed already.
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    // The pid test must come first: waitpid with -1 would reap some other child.
    if (pid < 0 || wait_for(pid) != 0) return "";
    // "system default destination: NAME" (or "no system default destination").
    const std::string marker = "default destination:";
    auto at = out.find(marker);
    if (at == std::string::npos) return "";
    // "system default destination: laser" followed by a newline yields "laser"; a marker with only
    // blanks after it yields "".
    std::string name = out.substr(at + marker.size());
    auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    name = name.substr(first);
    auto end = name.find_first_of(" \t\r\n");
    if (end != std::string::npos) name.resize(end);
    return name;
}

std::unique_ptr<PrinterPort> open_system_printer(const SystemPrinterOptions& options) {
    struct stat st {};
    // Only the file type is checked, so a printer that is switched off is still chosen and reports
    // its state through status. lpstat runs only when this test fails.
    if (::stat(options.device.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
        return std::make_unique<ParallelPrinter>(options.device);
    std::string queue = default_print_queue(options.lpstat);
    if (!queue.empty()) return std::make_unique<QueuePrinter>(options.lp, queue);
    return std::make_unique<AbsentPrinter>(options.device);
}

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        int err = errno;
        throw PrinterError(path_, "cannot open: " + os_text(err), err);
    }
}

FilePrinter::~FilePrinter() {
    if (fd_ >= 0) ::close(fd_);
}

void FilePrinter::write(std::string_view bytes) {
    write_all(fd_, bytes, path_);
}

// Nothing is buffered here, so ending a job has nothing to send, and the file stays open for the
// next one.
void FilePrinter::end_job() {}

}  // namespace term
