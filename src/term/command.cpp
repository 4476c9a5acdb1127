/*
 * Runs a shell command synchronously while the terminal is suspended. The caller's interrupt and
 * quit handling is set aside before the spawn and put back after the wait, and only then is the
 * terminal resumed and the screen model shown again. The spawn-failure path goes through the same
 * restoring steps.
 */
#include "term/command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace term {

int ShellCommandProcessor::run(const std::string& command_line) {
    Terminal& terminal = console_.terminal();
    terminal.suspend();

    // Like system(): while the command runs, an interrupt from the keyboard is the command's,
    // not ours; the command itself starts with the default handling.
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    // Ignored signals stay ignored across exec, so without this reset the command could not be
    // interrupted from the keyboard.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::string sh = "sh", dash_c = "-c", line = command_line;
    char* argv[] = {sh.data(), dash_c.data(), line.data(), nullptr};
    pid_t pid = -1;
    int result = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ) == 0) {
        int status = 0;
        pid_t got;
        // A signal handled here can interrupt the wait; retrying keeps the child from being left
        // unreaped.
        while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        // An exit with 3 gives 3, and an end by signal 15 gives 143.
        if (got == pid) {
            if (WIFEXITED(status))
                result = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result = 128 + WTERMSIG(status);
        }
    }
    posix_spawnattr_destroy(&attr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);

    terminal.resume();
    console_.refresh();
    return result;
}

}  // namespace term
