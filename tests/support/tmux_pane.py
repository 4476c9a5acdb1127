"""A private tmux server for the terminal tests and its panes of 80 x 25.

Each test process gets a server of its own (socket "tavemail-<label>-<pid>", no
configuration file), and each pane runs /bin/sh in a clean environment (PATH, HOME, TERM,
LANG=C.UTF-8, PS1="$ "). Waits poll the pane with a bounded number of tries; nothing is timed.
"""
import os
import subprocess
import sys
import tempfile
import time

POLL_PAUSE = 0.025  # between polls


class Server:
    def __init__(self, label, pid):
        self.socket = "tavemail-%s-%d" % (label, pid)

    def run(self, *args, check=True):
        r = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                           capture_output=True, text=True)
        if check and r.returncode != 0:
            sys.exit("FAIL: tmux %s: %s" % (" ".join(args[:2]), r.stderr.strip()))
        return r.stdout

    def kill(self):
        self.run("kill-server", check=False)


class Pane:
    """A session named `name` with one pane; `tries` polls before a wait gives up."""

    def __init__(self, server, name, home, term="tmux-256color", tries=800):
        self.server = server
        self.name = name
        self.tries = tries
        command = ["new-session", "-d", "-x", "80", "-y", "25", "-s", name,
                   "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home, "TERM=" + term,
                   "LANG=C.UTF-8", "PS1=$ ", "/bin/sh"]
        # A server that dies while starting (tmux says "server exited unexpectedly" now and
        # then on a loaded machine) is started again.
        for _ in range(5):
            r = subprocess.run(["tmux", "-L", server.socket, "-f", "/dev/null", *command],
                               capture_output=True, text=True)
            if r.returncode == 0:
                break
            server.kill()
        else:
            sys.exit("FAIL: tmux new-session: " + r.stderr.strip())
        server.run("set-option", "-g", "-t", name, "escape-time", "0", check=False)

    def text(self, escapes=False):
        args = ["capture-pane", "-p", "-t", self.name]
        if escapes:
            args.insert(2, "-e")
        return self.server.run(*args, check=False)

    def wait_for(self, texts, what="wait"):
        """Polls until every text is in the pane (a screen may be caught half drawn)."""
        if isinstance(texts, str):
            texts = [texts]
        for _ in range(self.tries):
            screen = self.text()
            if all(t in screen for t in texts):
                return screen
            time.sleep(POLL_PAUSE)
        missing = [t for t in texts if t not in self.text()]
        sys.exit("FAIL: %s: %r never appeared; the pane shows:\n%s" % (what, missing,
                                                                       self.text()))

    def wait_gone(self, text):
        """Polls until `text` is no longer in the pane; returns whether it went."""
        for _ in range(self.tries):
            if text not in self.text():
                return True
            time.sleep(POLL_PAUSE)
        return False

    def keys(self, *names):
        self.server.run("send-keys", "-t", self.name, *names)

    def typed(self, text):
        self.server.run("send-keys", "-t", self.name, "-l", text)

    def shell(self, line):
        self.typed(line)
        self.keys("Enter")

    def display(self, fmt):
        return self.server.run("display-message", "-p", "-t", self.name, fmt).strip()

    def resize(self, width, height):
        self.server.run("resize-window", "-t", self.name, "-x", str(width), "-y", str(height),
                        check=False)

    def check(self, condition, message):
        if not condition:
            sys.exit("FAIL: " + message + "\n" + self.text())


def work_dir(prefix):
    """A new directory for one run of a test, under TAVEMAIL_TEST_TMP (else /tmp)."""
    base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
    os.makedirs(base, exist_ok=True)
    return tempfile.mkdtemp(prefix=prefix, dir=base)


def make_office(setup, mail):
    """A mail directory made by `tavemail-setup init`: the administrator BOSS, password secret."""
    r = subprocess.run([setup, "init", mail, "--admin", "boss", "--name", "The Boss",
                        "--password-stdin"], input="secret\n", capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("FAIL: tavemail-setup init: " + r.stderr)


def sign_on_boss(pane, before_sign_on=None, burst=False):
    """From the opening screen to the main menu as BOSS. before_sign_on(pane) runs at the
    key-name prompt; burst types the key name, password and the welcome's key in one write."""
    pane.wait_for("Enter Return to start TAV E-MAIL", "opening screen")
    pane.keys("Enter")
    pane.wait_for(" Please enter your sign on name. ", "sign-on")
    if before_sign_on:
        before_sign_on(pane)
    if burst:
        pane.typed("boss\rsecret\r\r")
    else:
        pane.typed("boss")
        pane.keys("Enter")
        pane.wait_for(" Please enter your password. ", "password")
        pane.typed("secret")
        pane.keys("Enter")
        pane.wait_for(" hi there ..... letting you in ... ", "welcome")
        pane.keys("Enter")
    pane.wait_for("  MAIN EMAIL MENU  ", "main menu")
