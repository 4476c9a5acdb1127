#!/usr/bin/python3
"""The keys and terminals a Unix user brings, through the real program in a tmux pane of 80 x 25:
Ctrl-C in a menu asks the quit question and picks nothing; Ctrl-Z gives the shell its terminal
back and `fg` draws the same screen; on a monochrome terminal (TERM=vt100) and under NO_COLOR the
light bar is reverse video and the other prompts are not, before and after Down; a terminal that
cannot address the cursor (TERM=dumb) is refused with one line, and so is a directory with no
mail tables (and nothing is written there). Waits poll the pane with a
bounded number of tries; nothing is timed.

usage: tmux_keys_test.py TAVEMAIL TAVEMAIL-SETUP
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tmux_pane  # noqa: E402

TAVEMAIL = os.path.abspath(sys.argv[1])
SETUP = os.path.abspath(sys.argv[2])
REVERSE = "\033[7m"
PROMPTS = ["Read   Mail", "Send   Mail", "Edit   Mail", "Delete Mail", "Next   Menu", "Exit"]


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


def start(server, name, work, mail, term="tmux-256color", env="", then="; echo EXIT=$?",
          before_sign_on=None):
    """A pane with the program signed on as BOSS at the main menu."""
    pane = tmux_pane.Pane(server, name, work, term=term)
    pane.shell("cd '%s' && %s '%s'%s" % (mail, env, TAVEMAIL, then))
    pane.wait_for("Enter Return to start TAV E-MAIL", "opening screen")
    pane.keys("Enter")
    pane.wait_for(" Please enter your sign on name. ", "sign-on")
    if before_sign_on:
        before_sign_on(pane)
    pane.typed("boss")
    pane.keys("Enter")
    pane.wait_for(" Please enter your password. ", "password")
    pane.typed("secret")
    pane.keys("Enter")
    pane.wait_for(" hi there ..... letting you in ... ", "welcome")
    pane.keys("Enter")
    pane.wait_for("  MAIN EMAIL MENU  ", "main menu")
    return pane


def ctrl_c_at_sign_on(pane):
    """Ctrl-C in the sign-on name asks the quit question; N goes on with the name typed."""
    pane.typed("BO")
    pane.keys("C-c")
    pane.wait_for("Really Quit ? Y", "Ctrl-C at the sign-on")
    pane.typed("N")
    pane.keys("Enter")
    pane.check(pane.wait_gone("Really Quit ?"), "the quit question stays at the sign-on")
    pane.wait_for("right here =>    BO", "the name typed so far")
    pane.keys("BSpace", "BSpace")


def lit_prompts(pane):
    """The main menu's prompts whose row holds reverse video."""
    lines = pane.text(escapes=True).splitlines()
    return [p for p in PROMPTS for line in lines if p in line and REVERSE in line]


def light_bar(server, work, mail, name, term, env):
    pane = start(server, name, work, mail, term, env)
    pane.check(lit_prompts(pane) == ["Read   Mail"], "%s: the light bar is not alone in reverse"
               % name)
    pane.keys("Down")
    for _ in range(pane.tries):
        if lit_prompts(pane) == ["Send   Mail"]:
            break
        time.sleep(tmux_pane.POLL_PAUSE)
    pane.check(lit_prompts(pane) == ["Send   Mail"], "%s: the light bar did not move" % name)
    pane.keys("Up", "Up", "Enter")  # Exit
    pane.wait_for("EXIT=0", "%s: normal end" % name)


def main():
    base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix="app-keys-", dir=base)
    server = tmux_pane.Server("keys", os.getpid())
    try:
        mail = os.path.join(work, "mail")
        r = subprocess.run([SETUP, "init", mail, "--admin", "boss", "--name", "The Boss",
                            "--password-stdin"], input="secret\n", capture_output=True, text=True)
        check(r.returncode == 0, "tavemail-setup init: " + r.stderr)

        # A terminal without cursor addressing: one line and exit status 1.
        dumb = tmux_pane.Pane(server, "dumb", work, term="dumb")
        dumb.shell("cd '%s' && '%s'; echo EXIT=$?" % (mail, TAVEMAIL))
        screen = dumb.wait_for("EXIT=1", "TERM=dumb refused")
        said = [line for line in screen.splitlines() if line.startswith("tavemail:")]
        dumb.check(len(said) == 1 and "cannot address the cursor" in said[0],
                   "TERM=dumb: no one-line refusal")

        # Started where there are no mail tables: one line naming the directory and the cure,
        # exit status 1, nothing written there.
        elsewhere = os.path.join(work, "elsewhere")
        os.mkdir(elsewhere)
        stray = tmux_pane.Pane(server, "stray", work)
        stray.shell("cd '%s' && '%s'; echo EXIT=$?" % (elsewhere, TAVEMAIL))
        screen = stray.wait_for("EXIT=1", "not a mail directory")
        said = [line for line in screen.splitlines() if line.startswith("tavemail:")]
        stray.check(len(said) == 1, "not a mail directory: not one line")
        stray.check(elsewhere in screen.replace("\n", "") and "tavemail-setup init" in
                    screen.replace("\n", ""), "not a mail directory: no directory or cure")
        check(os.listdir(elsewhere) == [], "written outside a mail directory: %r"
              % os.listdir(elsewhere))

        light_bar(server, work, mail, "vt100", "vt100", "")
        light_bar(server, work, mail, "nocolor", "tmux-256color", "NO_COLOR=1")

        # The shell runs nothing after the program: a stopped job goes on with the next command.
        pane = start(server, "keys", work, mail, then="", before_sign_on=ctrl_c_at_sign_on)
        # Ctrl-C in a menu: the quit question, not the highlighted entry.
        pane.keys("C-c")
        pane.wait_for("Really Quit ?", "Ctrl-C in the main menu")
        pane.typed("N")
        pane.keys("Enter")
        pane.check(pane.wait_gone("Really Quit ?"), "the quit question stays")
        pane.wait_for("  MAIN EMAIL MENU  ", "back in the main menu")
        pane.check("LEVEL" not in pane.text() and "EXIT=" not in pane.text(),
                   "Ctrl-C picked an entry")

        # Ctrl-C in a half-written body abandons the message as Esc does: nothing is sent.
        pane.keys("Down", "Enter")
        pane.wait_for("Send Mail to :", "Send Mail")
        pane.typed("boss")
        pane.keys("Enter")
        pane.wait_for("Subject        :", "the letter head")
        pane.typed("Half")
        pane.keys("Enter")
        pane.typed("half a body")
        pane.wait_for("half a body", "the body typed")
        pane.keys("C-c")
        pane.wait_for("  MAIN EMAIL MENU  ", "Ctrl-C in the body")
        pane.check("This is message number" not in pane.text(), "Ctrl-C sent the message")
        mails = list(dbfread.DBF(os.path.join(mail, "EMAIL.DBF")))
        check(not mails, "Ctrl-C in the body left mail: %r" % mails)

        # Ctrl-Z: the shell gets the terminal back; fg draws the same screen.
        pane.keys("C-z")
        pane.check(pane.wait_gone("  MAIN EMAIL MENU  "), "Ctrl-Z did not give the terminal back")
        pane.wait_for("$ ", "shell prompt after Ctrl-Z")
        pane.shell("fg")
        pane.wait_for(["  MAIN EMAIL MENU  ", "Key Name : BOSS"], "fg redraws the menu")
        pane.keys("Up", "Enter")  # Exit
        pane.check(pane.wait_gone("  MAIN EMAIL MENU  "), "no end after fg")
        pane.shell("echo END=$?")  # the status of fg is the program's
        pane.wait_for("END=0", "normal end after fg")
        print("tmux keys test passed")
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
