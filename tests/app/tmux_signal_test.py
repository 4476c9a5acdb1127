#!/usr/bin/python3
"""Drives the real tavemail binary in a tmux pane of 80 x 25 and takes the terminal away from
under it, three ways: SIGHUP in the main menu (signed on by keys typed ahead in one burst,
and the window made too small and large again first),
SIGTERM inside a function (after a quick note with an accented letter, a heart and a euro
sign, of which only the letter is stored, as its code page byte), and the pane killed (the
terminal really hangs up). Each time the copy must sign off (WONLINE "N" in EMAILUSR.DBF,
read with dbfread), erase its work-table files, leave tables that `tavemail-setup check`
finds sound, and (where the pane is still there) give the terminal back and end by the signal.
Waits poll with a bounded number of tries; nothing is timed.

usage: tmux_signal_test.py TAVEMAIL TAVEMAIL-SETUP
"""
import os
import shutil
import signal
import subprocess
import sys
import time

import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tmux_pane  # noqa: E402

TAVEMAIL = os.path.abspath(sys.argv[1])
SETUP = os.path.abspath(sys.argv[2])
SERVER = tmux_pane.Server("signal", os.getpid())
TRIES = 800  # polls before giving up
POLL_PAUSE = tmux_pane.POLL_PAUSE


def Pane(name, work):
    return tmux_pane.Pane(SERVER, name, work, tries=TRIES)


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


def ended(pid):
    """True once the process is gone (or only a zombie nobody reaps)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def wonline(mail):
    users = {r["USERNAME"]: r for r in dbfread.DBF(os.path.join(mail, "EMAILUSR.DBF"),
                                                   encoding="cp437")}
    return users["BOSS"]["WONLINE"]


def make_office(work, name):
    mail = os.path.join(work, name)
    tmux_pane.make_office(SETUP, mail)
    for ext in (".dbf", ".ntx"):  # a work table, as a reading function leaves it
        open(os.path.join(mail, "BOSS!!!!" + ext), "w").close()
    return mail


def start_and_sign_on(pane, work, mail, burst=False):
    pidfile = os.path.join(work, pane.name + ".pid")
    pane.typed("cd '%s' && sh -c 'echo $$ > %s; exec %s'; echo EXIT=$?"
               % (mail, pidfile, TAVEMAIL))
    pane.keys("Enter")
    tmux_pane.sign_on_boss(pane, burst=burst)
    with open(pidfile) as f:
        pid = int(f.read().strip())
    check(wonline(mail) == "Y", "%s: WONLINE is not Y while signed on" % pane.name)
    return pid


def check_closed_down(what, mail, pid):
    for _ in range(TRIES):
        if ended(pid):
            break
        time.sleep(POLL_PAUSE)
    check(ended(pid), "%s: the program did not end" % what)
    check(wonline(mail) == "N", "%s: WONLINE is %r" % (what, wonline(mail)))
    left = [f for f in os.listdir(mail) if f.upper().startswith("BOSS!!!!")]
    check(not left, "%s: work-table files left: %r" % (what, left))
    r = subprocess.run([SETUP, "check", mail], capture_output=True, text=True)
    check(r.returncode == 0, "%s: tavemail-setup check: %s%s" % (what, r.stdout, r.stderr))


def main():
    work = tmux_pane.work_dir("app-signal-")
    try:
        # SIGHUP while the main menu waits.
        mail = make_office(work, "hup")
        pane = Pane("hup", work)
        pid = start_and_sign_on(pane, work, mail, burst=True)
        # The window made too small and large again: the request for a larger window, then
        # the main menu redrawn as it was.
        pane.resize(60, 20)
        if pane.display("#{window_width}") == "60":
            pane.wait_for("Please make this window larger", "too-small notice")
            pane.resize(80, 25)
            pane.wait_for("Key Name : BOSS", "main menu redrawn after the resize")
            print("resize checked")
        os.kill(pid, signal.SIGHUP)
        pane.wait_for("EXIT=%d" % (128 + signal.SIGHUP), "end by SIGHUP")
        check_closed_down("SIGHUP", mail, pid)
        pane.typed("echo BACK-$((1+1))")
        pane.keys("Enter")
        pane.wait_for("BACK-2", "shell usable after SIGHUP")

        # SIGTERM inside a function, after a quick note with text that is partly no text:
        # the accented letter is stored as its code page byte, the heart and the euro sign
        # are refused.
        mail = make_office(work, "term")
        pane = Pane("term", work)
        pid = start_and_sign_on(pane, work, mail)
        pane.keys("Down", "Down", "Down", "Down", "Enter")
        pane.wait_for("LEVEL 1  EMAIL MENU", "level 1 menu")
        pane.keys("Down", "Enter")
        pane.wait_for("Send Quick Mail to : ", "quick note")
        pane.typed("boss\r")
        pane.wait_for("Send Quick Mail to   : BOSS", "quick note text")
        pane.typed("caf\u00e9 \u2665\u20acok\r")
        pane.wait_for("Peases enter return to continue", "quick note sent")
        pane.keys("Enter")
        pane.wait_for("Send Quick Mail to : ", "the next quick note")
        users = {r["USERNAME"]: r for r in dbfread.DBF(os.path.join(mail, "EMAILUSR.DBF"),
                                                       raw=True)}
        note = users[b"BOSS      "]["QMSG"].rstrip(b" ")
        check(note == b"caf\x82 ok", "quick note stored as %r" % note)
        os.kill(pid, signal.SIGTERM)
        pane.wait_for("EXIT=%d" % (128 + signal.SIGTERM), "end by SIGTERM")
        check_closed_down("SIGTERM", mail, pid)

        # The terminal itself goes away.
        mail = make_office(work, "gone")
        pane = Pane("gone", work)
        pid = start_and_sign_on(pane, work, mail)
        SERVER.run("kill-session", "-t", "gone")
        check_closed_down("terminal gone", mail, pid)
        print("tmux signal test passed")
    finally:
        SERVER.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
