// Helpers shared by the DBF, lock and file tests: a fresh temporary directory, whole-file
// byte access and a small table built in the test.
#pragma once

#include "support/files.h"
#include "support/temp_dir.h"

#include <cstdio>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/coding.h"
#include "xbase/dbf.h"

namespace xbase::testing {

namespace fs = std::filesystem;

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A descriptor of its own on a file, as another program would open it; closed at the end.
struct Fd {
    explicit Fd(const fs::path& p) : fd(::open(p.c_str(), O_RDWR)) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

inline unsigned u8_at(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}
inline unsigned u16_at(const std::string& s, size_t i) {
    return base::get_u16(s, i);
}
inline std::uint32_t u32_at(const std::string& s, size_t i) {
    return base::get_u32(s, i);
}

// The structure most tests use: every supported type once.
inline std::vector<FieldSpec> sample_fields() {
    return {{"NAME", FieldType::Character, 10},
            {"AMOUNT", FieldType::Numeric, 7, 2},
            {"WHEN", FieldType::Date, 8},
            {"OK", FieldType::Logical, 1}};
}

// The day every test clock shows.
inline Date test_day() {
    return Date(2026, 12, 20);
}

// Creates `name` in dir with sample_fields() and `records` records whose NAME is "R<n>".
inline fs::path make_sample(const TempDir& dir, const std::string& name, int records) {
    fs::path p = dir / name;
    DbfFile::create(p, sample_fields(), false, test_day());
    auto t = DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
    t->set_clock(test_day);
    for (int i = 1; i <= records; ++i) {
        std::string rec = t->blank_record();
        t->set(rec, *t->field("NAME"), Value::of_text("R" + std::to_string(i)));
        t->set(rec, *t->field("AMOUNT"), Value::of_number(i));
        std::uint32_t recno = t->append(rec);
        t->unlock_record(recno);
    }
    return p;
}

// Runs body in a child process; the child's exit status is body's result (0 = success).
// Children leave with _exit so that nothing of the test framework runs twice.
template <typename Body>
pid_t spawn(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()), e.what());
            rc = 2;
        } catch (...) {
            rc = 2;
        }
        ::_exit(rc);
    }
    return pid;
}

inline int wait_exit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A one-way signal between processes over a pipe. After fork, the receiving side calls
// receiver() and the sending side sender(), so that when the sender ends (or dies) without
// notifying, wait() returns false instead of blocking for ever.
class Signal {
  public:
    Signal() {
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
    }
    ~Signal() {
        close_end(0);
        close_end(1);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void receiver() { close_end(1); }
    void sender() { close_end(0); }
    void notify() {
        char c = 'x';
        if (::write(fds_[1], &c, 1) != 1) throw std::runtime_error("signal write failed");
    }
    bool wait() {
        char c;
        return ::read(fds_[0], &c, 1) == 1;
    }

  private:
    void close_end(int i) {
        if (fds_[i] >= 0) ::close(fds_[i]);
        fds_[i] = -1;
    }
    int fds_[2];
};

// Copies released at one instant: `copies` child processes that each wait on `go` and then
// run body(who) (0 to copies-1); a child whose parent ends before releasing them exits 3.
// release_all() lets every one of them go.
template <typename Body>
std::vector<pid_t> spawn_waiting(Signal& go, int copies, Body body) {
    std::vector<pid_t> kids;
    for (int who = 0; who < copies; ++who) {
        kids.push_back(spawn([&, who] {
            go.receiver();
            if (!go.wait()) return 3;
            return body(who);
        }));
    }
    return kids;
}

inline void release_all(Signal& go, int copies) {
    go.sender();
    for (int i = 0; i < copies; ++i) go.notify();
}

}  // namespace xbase::testing
