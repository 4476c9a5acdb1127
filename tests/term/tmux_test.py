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
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tmux_pane  # noqa: E402

DEMO = os.path.abspath(sys.argv[1])
TRIES = 400  # polls before giving up
POLL_PAUSE = tmux_pane.POLL_PAUSE


def main():
    for term in ("tmux-256color", "screen-256color"):
        scenario(term)
    print("tmux test passed")


def scenario(term):
    base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix="term-tmux-", dir=base)
    server = tmux_pane.Server("term", os.getpid())
    try:
        pane = tmux_pane.Pane(server, "demo", work, term, tries=TRIES)
        wait_for, keys, shell, check = pane.wait_for, pane.keys, pane.shell, pane.check

        def alternate_on():
            return pane.display("#{alternate_on}")

        shell("cd '%s'" % work)
        shell("stty -g > before.txt; echo READY")
        wait_for("READY", "shell start")

        # 1. Normal run.
        shell("'%s' pid1; echo EXIT=$?; stty -g > after1.txt" % DEMO)
        # Title, double frame, border-string frame with fill, single frame, the form.
        wait_for(["TERM DEMO", "\u2554\u2550", "\u2550\u255d", "+-------", "|.filled box...",
                  "\u250c\u2500", "\u2502 \u2500 single \u2500", "NUMBER:"], "demo screen")
        coloured = pane.text(escapes=True)
        check("44m" in coloured or "48;5;4m" in coloured, "no blue background in the pane")
        check(alternate_on() == "1", "demo is not on the alternate screen")

        # The one-second tick draws the time of day into the model while the form waits.
        for _ in range(TRIES):
            clock_cells = pane.text().splitlines()[1][68:76]
            if re.fullmatch(r"\d\d:\d\d:\d\d", clock_cells):
                break
            time.sleep(POLL_PAUSE)
        else:
            sys.exit("FAIL: the tick never drew the time\n" + pane.text())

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
        pane.resize(60, 20)
        resized = pane.display("#{window_width}") == "60"
        if resized:
            wait_for("Please make this window larger", "too-small notice")
            pane.resize(80, 25)
            wait_for(want, "redraw after resize")

        keys("q")
        wait_for("EXIT=0", "normal end")
        check("DEMO DONE" in pane.text(), "demo did not end normally")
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
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
