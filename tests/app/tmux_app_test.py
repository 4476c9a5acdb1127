#!/usr/bin/python3
"""Drives the real tavemail binary in a tmux pane of 80 x 25: a fresh directory made by
tavemail-setup, the opening screen, the sign-on, a level menu, and the way out. Afterwards the
user's WONLINE in EMAILUSR.DBF (read with dbfread) is "N" and the work-table files are gone.
Waits poll the pane with a bounded number of tries; nothing is timed.

usage: tmux_app_test.py TAVEMAIL TAVEMAIL-SETUP
"""
import os
import shutil
import sys

import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tmux_pane  # noqa: E402

TAVEMAIL = os.path.abspath(sys.argv[1])
SETUP = os.path.abspath(sys.argv[2])


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


def main():
    work = tmux_pane.work_dir("app-tmux-")
    server = tmux_pane.Server("app", os.getpid())
    try:
        mail = os.path.join(work, "mail")
        tmux_pane.make_office(SETUP, mail)
        for ext in (".dbf", ".ntx"):  # a work table left from an earlier run
            open(os.path.join(mail, "BOSS!!!!" + ext), "w").close()

        pane = tmux_pane.Pane(server, "app", work)
        wait_for, keys, typed = pane.wait_for, pane.keys, pane.typed
        typed("cd '%s' && '%s'; echo EXIT=$?" % (mail, TAVEMAIL))
        keys("Enter")

        wait_for("Enter Return to start TAV E-MAIL", "opening screen")
        keys("Enter")
        wait_for(" Please enter your sign on name. ", "sign-on")
        typed("boss")
        keys("Enter")
        wait_for(" Please enter your password. ", "password")
        typed("secret")
        pane.check("secret" not in pane.text().lower(), "the password shows while it is typed")
        keys("Enter")
        wait_for(" hi there ..... letting you in ... ", "welcome")
        keys("Enter")
        wait_for("  MAIN EMAIL MENU  ", "main menu")
        pane.check("Key Name : BOSS" in pane.text(), "status line")

        keys("Down", "Down", "Down", "Down", "Enter")
        wait_for("LEVEL 1  EMAIL MENU", "level 1 menu")
        keys("Escape")
        pane.wait_gone("LEVEL 1  EMAIL MENU")
        wait_for("  MAIN EMAIL MENU  ", "back in the main menu")
        keys("Up", "Enter")  # Exit
        wait_for("EXIT=0", "normal end")

        users = {r["USERNAME"]: r for r in dbfread.DBF(os.path.join(mail, "EMAILUSR.DBF"))}
        check(users["BOSS"]["WONLINE"] == "N", "WONLINE is %r" % users["BOSS"]["WONLINE"])
        left = [f for f in os.listdir(mail) if f.upper().startswith("BOSS!!!!")]
        check(not left, "work-table files left: %r" % left)
        print("tmux app test passed")
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
