"""A tmux server of 80 x 25 panes for driving real tavemail copies like a person: wait until a
text is on screen, then type. Waits poll the pane a bounded number of times; nothing is timed.
"""
import subprocess
import sys
import time

TRIES = 800          # polls of a pane before giving up
POLL_PAUSE = 0.025   # between polls


class Failed(Exception):
    pass


class Server:
    def __init__(self, socket):
        self.socket = socket

    def tmux(self, *args, check=True):
        r = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                           capture_output=True, text=True)
        if check and r.returncode != 0:
            raise Failed("tmux %s: %s" % (" ".join(args[:2]), r.stderr.strip()))
        return r.stdout

    def pane(self, name, shell_command, home="/tmp"):
        """A new session running /bin/sh with a clean environment; shell_command is typed
        into it (so its exit status can be echoed). A server that dies while starting (tmux
        says "server exited unexpectedly" now and then on a loaded machine) is started again."""
        command = ["new-session", "-d", "-x", "80", "-y", "25", "-s", name,
                   "env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home,
                   "TERM=tmux-256color", "LANG=C.UTF-8", "PS1=$ ", "/bin/sh"]
        for _ in range(5):
            r = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *command],
                               capture_output=True, text=True)
            if r.returncode == 0:
                break
            self.tmux("kill-server", check=False)
        else:
            raise Failed("tmux new-session: " + r.stderr.strip())
        self.tmux("set-option", "-g", "escape-time", "0", check=False)
        p = Pane(self, name)
        p.typed(shell_command)
        p.keys("Enter")
        return p

    def stop(self):
        self.tmux("kill-server", check=False)


class Pane:
    def __init__(self, server, name):
        self.server = server
        self.name = name

    def screen(self):
        return self.server.tmux("capture-pane", "-p", "-t", self.name)

    def wait_for(self, text, what=None):
        for _ in range(TRIES):
            if text in self.screen():
                return
            time.sleep(POLL_PAUSE)
        raise Failed("%s: %s: %r never appeared; the pane shows:\n%s"
                     % (self.name, what or "waiting", text, self.screen()))

    def wait_gone(self, text):
        for _ in range(TRIES):
            if text not in self.screen():
                return
            time.sleep(POLL_PAUSE)
        raise Failed("%s: %r stays on screen:\n%s" % (self.name, text, self.screen()))

    def keys(self, *names):
        self.server.tmux("send-keys", "-t", self.name, *names)

    def typed(self, text):
        self.server.tmux("send-keys", "-t", self.name, "-l", text)

    def at(self, text, *keys, literal=None):
        """Waits for text, then types literal (if any) and presses keys."""
        self.wait_for(text)
        if literal:
            self.typed(literal)
        if keys:
            self.keys(*keys)

    # The sign-on and the way out of a tavemail copy.
    def sign_on(self, key, password):
        self.at("Enter Return to start TAV E-MAIL", "Enter")
        self.at(" Please enter your sign on name. ", "Enter", literal=key)
        self.at(" Please enter your password. ", "Enter", literal=password)
        self.at(" hi there ..... letting you in ... ", "Enter")
        self.wait_for("  MAIN EMAIL MENU  ", "main menu")

    def leave(self):
        """From the main menu: Exit, and the shell's report of the exit status."""
        self.wait_for("  MAIN EMAIL MENU  ")
        self.keys("Up", "Enter")
        self.wait_for("EXIT=0", "normal end")


def fail(message):
    sys.exit("FAIL: " + message)
