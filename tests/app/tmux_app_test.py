#!/usr/bin/python3
"""Drives the real tavemail binary in a tmux pane of 80 x 25: a fresh directory made by
tavemail-setup, the opening screen, the sign-on, a level menu, and the way out. Afterwards the
user's WONLINE in EMAILUSR.DBF (read with dbfread) is "N" and the work-table files are gone.
Waits poll the pane with a bounded number of tries; nothing is timed.

usage: tmux_app_test.py TAVEMAIL TAVEMAIL-SETUP
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbfread

TAVEMAIL = os.path.abspath(sys.argv[1])
SETUP = os.path.abspath(sys.argv[2])
SOCKET = "tavemail-app-%d" % os.getpid()
TARGET = "app"
TRIES = 800          # polls of the pane before giving up
POLL_PAUSE = 0.025   # between polls


def tmux(*args, check=True):
    r = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args], capture_output=True,
                       text=True)
    if check and r.returncode != 0:
        sys.exit("FAIL: tmux %s: %s" % (" ".join(args[:2]), r.stderr.strip()))
    return r.stdout


def pane():
    return tmux("capture-pane", "-p", "-t", TARGET)


def wait_for(text, what):
    for _ in range(TRIES):
        if text in pane():
            return
        time.sleep(POLL_PAUSE)
    sys.exit("FAIL: %s: %r never appeared; the pane shows:\n%s" % (what, text, pane()))


def keys(*names):
    tmux("send-keys", "-t", TARGET, *names)


def typed(text):
    tmux("send-keys", "-t", TARGET, "-l", text)


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message + "\n" + pane())


def start_session(work):
    """Starts the tmux server and its session; a server that dies while starting (tmux says
    "server exited unexpectedly" now and then on a loaded machine) is started again."""
    command = ["new-session", "-d", "-x", "80", "-y", "25", "-s", TARGET,
               "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + work, "TERM=tmux-256color",
               "LANG=C.UTF-8", "PS1=$ ", "/bin/sh"]
    for _ in range(5):
        r = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *command],
                           capture_output=True, text=True)
        if r.returncode == 0:
            return
        tmux("kill-server", check=False)
    sys.exit("FAIL: tmux new-session: " + r.stderr.strip())


def main():
    base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix="app-tmux-", dir=base)
    try:
        mail = os.path.join(work, "mail")
        r = subprocess.run([SETUP, "init", mail, "--admin", "boss", "--name", "The Boss",
                            "--password-stdin"], input="secret\n", capture_output=True, text=True)
        check(r.returncode == 0, "tavemail-setup init: " + r.stderr)
        for ext in (".dbf", ".ntx"):  # a work table left from an earlier run
            open(os.path.join(mail, "BOSS!!!!" + ext), "w").close()

        start_session(work)
        tmux("set-option", "-g", "-t", TARGET, "escape-time", "0", check=False)
        typed("cd '%s' && '%s'; echo EXIT=$?" % (mail, TAVEMAIL))
        keys("Enter")

        wait_for("Enter Return to start TAV E-MAIL", "opening screen")
        keys("Enter")
        wait_for(" Please enter your sign on name. ", "sign-on")
        typed("boss")
        keys("Enter")
        wait_for(" Please enter your password. ", "password")
        typed("secret")
        check("secret" not in pane().lower(), "the password shows while it is typed")
        keys("Enter")
        wait_for(" hi there ..... letting you in ... ", "welcome")
        keys("Enter")
        wait_for("  MAIN EMAIL MENU  ", "main menu")
        check("Key Name : BOSS" in pane(), "status line")

        keys("Down", "Down", "Down", "Down", "Enter")
        wait_for("LEVEL 1  EMAIL MENU", "level 1 menu")
        keys("Escape")
        for _ in range(TRIES):
            if "LEVEL 1  EMAIL MENU" not in pane():
                break
            time.sleep(POLL_PAUSE)
        wait_for("  MAIN EMAIL MENU  ", "back in the main menu")
        keys("Up", "Enter")  # Exit
        wait_for("EXIT=0", "normal end")

        users = {r["USERNAME"]: r for r in dbfread.DBF(os.path.join(mail, "EMAILUSR.DBF"))}
        check(users["BOSS"]["WONLINE"] == "N", "WONLINE is %r" % users["BOSS"]["WONLINE"])
        left = [f for f in os.listdir(mail) if f.upper().startswith("BOSS!!!!")]
        check(not left, "work-table files left: %r" % left)
        print("tmux app test passed")
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
