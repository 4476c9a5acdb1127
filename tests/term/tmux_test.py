#!/usr/bin/python3
"""Drives term_demo (the real curses backend) in a tmux pane of 80 x 25, once with
TERM=tmux-256color and once with TERM=screen-256color.

Checks that the screen with its frames, colours and form appears, that typed keys (F1, F10,
PgUp, Ctrl-PgUp, a non-ASCII letter ...) arrive as the program's key codes, and that the
terminal is back in its normal state (same stty settings, alternate screen left) after the
program ends normally, after it is ended with SIGTERM, and after a second SIGTERM ends a way
out that hangs. Waits poll the pane with a bounded
number of tries; nothing is timed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

DEMO = os.path.abspath(sys.argv[1])
SOCKET = "tavemail-term-%d" % os.getpid()
TARGET = "demo"
TRIES = 400          # polls of the pane before giving up
POLL_PAUSE = 0.025   # between polls


def tmux(*args, check=True):
    r = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args], capture_output=True,
                       text=True)
    if check and r.returncode != 0:
        sys.exit("FAIL: tmux %s: %s" % (" ".join(args[:2]), r.stderr.strip()))
    return r.stdout


def pane(escapes=False):
    args = ["capture-pane", "-p", "-t", TARGET]
    if escapes:
        args.insert(2, "-e")
    return tmux(*args)


def wait_for(texts, what=None):
    """Polls until every text is in the pane (a screen may be caught half drawn)."""
    if isinstance(texts, str):
        texts = [texts]
    for _ in range(TRIES):
        screen = pane()
        if all(t in screen for t in texts):
            return screen
        time.sleep(POLL_PAUSE)
    missing = [t for t in texts if t not in pane()]
    sys.exit("FAIL: %s: %r never appeared; the pane shows:\n%s" % (what or "wait", missing, pane()))


def shell(line):
    tmux("send-keys", "-t", TARGET, "-l", line)
    tmux("send-keys", "-t", TARGET, "Enter")


def keys(*names):
    tmux("send-keys", "-t", TARGET, *names)


def alternate_on():
    return tmux("display-message", "-p", "-t", TARGET, "#{alternate_on}").strip()


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message + "\n" + pane())


def main():
    for term in ("tmux-256color", "screen-256color"):
        scenario(term)
    print("tmux test passed")


def start_session(work, term):
    """Starts the tmux server and its session; a server that dies while starting (tmux says
    "server exited unexpectedly" now and then on a loaded machine) is started again."""
    command = ["new-session", "-d", "-x", "80", "-y", "25", "-s", TARGET,
               "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + work, "TERM=" + term,
               "LANG=C.UTF-8", "PS1=$ ", "/bin/sh"]
    for _ in range(5):
        r = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *command],
                           capture_output=True, text=True)
        if r.returncode == 0:
            return
        tmux("kill-server", check=False)
    sys.exit("FAIL: tmux new-session: " + r.stderr.strip())


def scenario(term):
    base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix="term-tmux-", dir=base)
    try:
        start_session(work, term)
        tmux("set-option", "-g", "-t", TARGET, "escape-time", "0", check=False)
        shell("cd '%s'" % work)
        shell("stty -g > before.txt; echo READY")
        wait_for("READY", "shell start")

        # 1. Normal run.
        shell("'%s' pid1; echo EXIT=$?; stty -g > after1.txt" % DEMO)
        # Title, double frame, border-string frame with fill, single frame, the form.
        wait_for(["TERM DEMO", "\u2554\u2550", "\u2550\u255d", "+-------", "|.filled box...",
                  "\u250c\u2500", "\u2502 \u2500 single \u2500", "NUMBER:"], "demo screen")
        coloured = pane(escapes=True)
        check("44m" in coloured or "48;5;4m" in coloured, "no blue background in the pane")
        check(alternate_on() == "1", "demo is not on the alternate screen")

        # The one-second tick draws the time of day into the model while the form waits.
        for _ in range(TRIES):
            clock_cells = pane().splitlines()[1][68:76]
            if re.fullmatch(r"\d\d:\d\d:\d\d", clock_cells):
                break
            time.sleep(POLL_PAUSE)
        else:
            sys.exit("FAIL: the tick never drew the time\n" + pane())

        # Both fields in one burst, with characters that are no text: a heart and an arrow
        # (the code page's pictures of PgDn and Esc) and a euro sign (no byte at all).
        keys("-l", "a\u2665b\u2190\u20acc\r1x2\r")
        wait_for("NAME=ABC        NUM=12  END=13", "form result (upper case, digits only)")

        keys("C-Space")  # NUL: refused, since code 0 stands for "no key"
        keys("F1", "F10", "PPage", "C-PPage", "C-NPage", "NPage", "Up", "Down", "Home", "End",
             "Escape")
        keys("-l", "\u00e9")
        keys("BSpace", "Tab")
        want = "KEYS: 28 -9 18 31 30 3 5 24 1 6 27 130 8 9"
        wait_for(want, "key codes")

        # A window too small for the screen asks to be made larger; back at 80 x 25 it redraws.
        tmux("resize-window", "-t", TARGET, "-x", "60", "-y", "20", check=False)
        resized = tmux("display-message", "-p", "-t", TARGET, "#{window_width}").strip() == "60"
        if resized:
            wait_for("Please make this window larger", "too-small notice")
            tmux("resize-window", "-t", TARGET, "-x", "80", "-y", "25")
            wait_for(want, "redraw after resize")

        keys("q")
        wait_for("EXIT=0", "normal end")
        check("DEMO DONE" in pane(), "demo did not end normally")
        check(alternate_on() == "0", "alternate screen not left after a normal end")
        shell("cmp before.txt after1.txt && echo SAME1")
        wait_for("SAME1", "terminal modes after a normal end")

        # 2. Killed with SIGTERM while it waits in the form.
        shell("clear; '%s' pid2; echo EXIT=$?; stty -g > after2.txt" % DEMO)
        wait_for("NUMBER:", "second demo screen")
        with open(os.path.join(work, "pid2")) as f:
            pid = int(f.read().strip())
        os.kill(pid, 15)
        wait_for("EXIT=143", "end by SIGTERM")
        check(alternate_on() == "0", "alternate screen not left after SIGTERM")
        shell("cmp before.txt after2.txt && echo SAME2")
        wait_for("SAME2", "terminal modes after SIGTERM")
        shell("echo TYPED-OK")
        wait_for("TYPED-OK", "shell usable after SIGTERM")

        # 3. A way out that hangs after SIGTERM: a second SIGTERM still ends it, and the
        #    terminal is given back.
        hang = os.path.join(work, "hang3")
        shell("clear; '%s' pid3 '%s'; echo EXIT=$?; stty -g > after3.txt" % (DEMO, hang))
        wait_for("NUMBER:", "third demo screen")
        with open(os.path.join(work, "pid3")) as f:
            pid = int(f.read().strip())
        os.kill(pid, 15)
        for _ in range(TRIES):
            if os.path.exists(hang):
                break
            time.sleep(POLL_PAUSE)
        check(os.path.exists(hang), "the demo never reached its way out after SIGTERM")
        os.kill(pid, 15)
        wait_for("EXIT=143", "end by a second SIGTERM")
        check(alternate_on() == "0", "alternate screen not left after a second SIGTERM")
        shell("cmp before.txt after3.txt && echo SAME3")
        wait_for("SAME3", "terminal modes after a second SIGTERM")
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
