/*
 * Runs one benchmark side as a child process and turns what it prints into figures. The child
 * writes its output to a pipe and its errors to an in-memory file; the parent drains the pipe to
 * its end, then waits for the exit status, then reads the errors back. Status and error text
 * together decide between a refusal, an exception and parsed figures.
 */
#include "side_process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

// An interrupted read is tried again; any other read error ends the loop like end of file, so the
// caller gets the bytes read so far.
std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        text.append(buf, static_cast<size_t>(r));
    }
    return text;
}

}  // namespace

SideResult run_side_process(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, const std::string& label) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // A second pipe that nobody reads yet could fill up and block the child; a memory file takes
    // any amount while the parent reads only the output pipe.
    const int err = ::memfd_create("side-stderr", MFD_CLOEXEC);
    if (err < 0) throw std::runtime_error("memfd_create: " + std::string(std::strerror(errno)));
    std::vector<std::string> argv_text = {"tavemail-bench"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers lead into argv_text, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        ::close(err);
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::execv(program.c_str(), argv.data());
        // _Exit skips the exit handlers and stdio buffers inherited from the parent; the parent
        // sees 127 as an ordinary failure.
        std::_Exit(127);
    }
    ::close(out[1]);
    // End of file arrives only when every write end is closed, so the parent has closed its own.
    // Reading before waitpid lets a child with more output than the pipe holds finish.
    const std::string text = read_all(out[0]);
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::lseek(err, 0, SEEK_SET);
    const std::string said = read_all(err);
    ::close(err);

    SideResult result;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Status 2 alone is not a refusal: the error text must also begin with "usage:". A refusal
    // returns before that text is passed on.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2 && said.rfind("usage:", 0) == 0) {
        result.refused = true;
        return result;
    }
    std::fputs(said.c_str(), stderr);
    if (!ok)
        throw std::runtime_error("the " + label + " side failed (" +
                                 (WIFSIGNALED(status)
                                      ? "signal " + std::to_string(WTERMSIG(status))
                                      : "exit status " + std::to_string(WEXITSTATUS(status))) +
                                 ")");
    // Parsing stops at the first pair that is not a name and a number; a repeated name keeps its
    // last value.
    std::istringstream in(text);
    std::string name;
    double v;
    while (in >> name >> v) result.figures[name] = v;
    return result;
}

}  // namespace bench
