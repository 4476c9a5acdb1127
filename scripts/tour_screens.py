#!/usr/bin/python3
"""Captures the text screens of the README's guided tour from the real program: a demo
directory in /tmp with three users, two copies under tmux, the screens written to DIR as
NAME.txt (trailing blanks removed).

usage: scripts/tour_screens.py BUILD-DIR OUT-DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "package"))
import tmux_pane as tp  # noqa: E402

import dbf  # noqa: E402

build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
os.makedirs(out, exist_ok=True)
work = tempfile.mkdtemp(prefix="tavemail-tour-")
mail = os.path.join(work, "mail")
setup = os.path.join(build, "tavemail-setup")
subprocess.run([setup, "init", mail, "--admin", "boss", "--name", "Pat Boss",
                "--password-stdin"], input="secret\n", text=True, check=True,
               capture_output=True)
users = dbf.Table(os.path.join(mail, "EMAILUSR.DBF"))
users.open(dbf.READ_WRITE)
for key, name, level in [("ANN", "Ann Archer", "3"), ("BOB", "Bob Brown", "2")]:
    users.append({"username": key, "uname": name, "password": key, "sec_level": level,
                  "wonline": "N", "newmail": "N", "training": "N",
                  "ustreet": "1 Main Street", "ucity": "Springfield", "ustate": "IL",
                  "uzip": "62701"})
users.close()
subprocess.run([setup, "reindex", mail], check=True, capture_output=True)

server = tp.Server("tavemail-tour")


def shot(pane, name):
    text = "\n".join(line.rstrip() for line in pane.screen().splitlines()).rstrip() + "\n"
    with open(os.path.join(out, name + ".txt"), "w") as f:
        f.write(text)


try:
    command = "cd %s && %s/tavemail; echo EXIT=$?" % (mail, build)
    a = server.pane("ann", command)
    a.wait_for("Enter Return to start TAV E-MAIL")
    shot(a, "opening")
    a.keys("Enter")
    a.at(" Please enter your sign on name. ", literal="ann")
    shot(a, "signon")
    a.keys("Enter")
    a.at(" Please enter your password. ", "Enter", literal="ann")
    a.at(" hi there ..... letting you in ... ", "Enter")
    a.wait_for("  MAIN EMAIL MENU  ")
    shot(a, "main")
    a.keys("Down", "Enter")
    a.at("Send Mail to : ", "Enter", literal="BOB")
    a.at("Subject        : ", "Enter", literal="Lunch on Friday")
    a.typed("Shall we try the new place on Main Street?")
    a.keys("Enter")
    a.typed("From noon, if that suits you.")
    shot(a, "send")
    a.keys("NPage")
    a.at("This is message number", "Space")
    a.at("Please enter return to continue", "Enter")
    a.at("Send Mail to : ", "Escape")
    a.at(" Bailing Out ... Sending you back .... ", "Enter")
    a.wait_for("  MAIN EMAIL MENU  ")
    a.keys("Down", "Down", "Down", "Down", "Enter")
    a.wait_for("LEVEL 1  EMAIL MENU")
    shot(a, "level1")
    a.keys("Escape")
    a.wait_gone("LEVEL 1  EMAIL MENU")

    b = server.pane("bob", command)
    b.sign_on("bob", "bob")
    b.keys("Enter")
    b.wait_for("LUNCH ON FRIDAY")
    shot(b, "pick")
    b.keys("Enter")
    b.wait_for("Do you wish to print this mail ?")
    shot(b, "read")
    b.keys("Enter")
    b.at("Do you want to delete this mail?", "Enter")
    b.at("Do you want to respond to this mail?", "Enter")
    b.at("Please enter return to continue", "Enter")
    b.at("  sorry, you have no new mail to read.", "Enter")
    b.at(" Bailing Out ... Sending you back .... ", "Enter")
    b.keys("F1")
    b.wait_for("F1 = This Window")
    shot(b, "help")
    b.keys("Enter")
    b.wait_gone("F1 = This Window")
    b.leave()
    a.leave()
finally:
    server.stop()
    shutil.rmtree(work, ignore_errors=True)
