#!/usr/bin/python3
"""The keys and terminals a Unix user brings, through the real program in a tmux pane of 80 x 25:
Ctrl-C in a menu asks the quit question and picks nothing; Ctrl-Z gives the shell its terminal
back and `fg` draws the same screen; on a monochrome terminal (TERM=vt100) and under NO_COLOR the
light bar is reverse video and the other prompts are not, before and after Down, the status line
is reverse, and so is the body line being edited and no other; a terminal that cannot address
the cursor (TERM=dumb) is refused with one line, and so is a directory with no mail tables (and
nothing is written there). A bracketed paste (tmux paste-buffer -p) of 15 lines into a message
body fills the ten body lines and drops the rest with the bell, the form staying open and the
next prompt untouched; a paste at a menu picks nothing and rings the bell; after Ctrl-Z and at
the end the shell gets a paste without the brackets. Waits poll the pane with a bounded number
of tries; nothing is timed.

usage: tmux_keys_test.py TAVEMAIL TAVEMAIL-SETUP
"""
import os
import shutil
import sys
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
    tmux_pane.sign_on_boss(pane, before_sign_on)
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


def poll(pane, condition):
    """Polls until condition() holds; returns whether it did."""
    for _ in range(pane.tries):
        if condition():
            return True
        time.sleep(tmux_pane.POLL_PAUSE)
    return False


def reverse_rows(pane, rows):
    """Those of the screen rows given whose text holds reverse video."""
    lines = pane.text(escapes=True).splitlines()
    return [r for r in rows if r < len(lines) and REVERSE in lines[r]]


def bell_rung(pane):
    return pane.display("#{window_bell_flag}") == "1"


def paste(server, pane, text, line_end="\r"):
    """Pastes text as a terminal does: bracketed where the program asked for it, each line end
    sent as line_end (a terminal sends CR)."""
    server.run("set-buffer", "-b", "paste", text)
    server.run("paste-buffer", "-p", "-s", line_end, "-d", "-b", "paste", "-t", pane.name)


def open_body(pane, subject):
    """From the main menu with the light bar on Send Mail: a message to BOSS, at its body."""
    pane.keys("Enter")
    pane.wait_for("Send Mail to :", "Send Mail")
    pane.typed("boss")
    pane.keys("Enter")
    pane.wait_for("Subject        :", "the letter head")
    pane.typed(subject)
    pane.keys("Enter")
    pane.wait_for("\u2551>", "the body box")


def light_bar(server, work, mail, name, term, env, paste_at_menu=False):
    def title_bars(pane):
        """The sign-on screen's two title lines are reverse (as the status line is below)."""
        rows = [r for r, line in enumerate(pane.text().splitlines())
                if "S I G N - O N    P R O C E D U R E" in line]
        pane.check(len(rows) == 2 and reverse_rows(pane, rows) == rows,
                   "%s: the sign-on title lines are not reverse" % name)

    pane = start(server, name, work, mail, term, env, before_sign_on=title_bars)
    pane.check(lit_prompts(pane) == ["Read   Mail"], "%s: the light bar is not alone in reverse"
               % name)
    status = [r for r, line in enumerate(pane.text().splitlines()) if "Key Name : BOSS" in line]
    pane.check(reverse_rows(pane, status) == status, "%s: the status line is not reverse" % name)
    if paste_at_menu:
        # First letters and line ends that typed would pick Edit Mail and then Exit.
        pane.check(not bell_rung(pane), "%s: the bell rang before the paste" % name)
        paste(server, pane, "Edit\nExit\n", line_end="\n")
        pane.check(poll(pane, lambda: bell_rung(pane)), "%s: a paste at the menu rang no bell"
                   % name)
    pane.keys("Down")
    pane.check(poll(pane, lambda: lit_prompts(pane) == ["Send   Mail"]),
               "%s: the light bar did not move (or a paste picked a prompt)" % name)
    pane.check("EXIT=" not in pane.text(), "%s: a paste at the menu picked Exit" % name)
    # The body line being edited is reverse, the other nine are not; Down moves the mark.
    open_body(pane, "Mono")
    body = list(range(12, 22))
    pane.check(poll(pane, lambda: reverse_rows(pane, body) == [12]),
               "%s: the first body line is not alone in reverse" % name)
    pane.keys("Down")
    pane.check(poll(pane, lambda: reverse_rows(pane, body) == [13]),
               "%s: the mark did not follow the line being edited" % name)
    pane.keys("Escape")
    pane.wait_for("  MAIN EMAIL MENU  ", "%s: back from the body" % name)
    pane.keys("End", "Enter")  # Exit
    pane.wait_for("EXIT=0", "%s: normal end" % name)


def paste_into_body(server, work, mail):
    """Fifteen lines pasted into a body: ten lines filled, five dropped with the bell, the form
    still open; sent afterwards, the message holds the ten lines and the next prompt is empty."""
    lines = ["line %02d of the paste" % n for n in range(1, 16)]
    pane = start(server, "paste", work, mail)
    pane.keys("Down")
    open_body(pane, "Pasted")
    pane.check(reverse_rows(pane, range(12, 22)) == [], "colours: a body line shows reverse")
    pane.check(not bell_rung(pane), "the bell rang before the paste")
    paste(server, pane, "\n".join(lines) + "\n")
    screen = pane.wait_for(lines[9], "the pasted body")
    pane.check(poll(pane, lambda: bell_rung(pane)), "the lines that did not fit rang no bell")
    rows = screen.splitlines()
    pane.check([rows[r][3:3 + len(lines[0])] for r in range(12, 22)] == lines[:10],
               "the ten body lines do not hold the first ten pasted lines")
    pane.check(not any(line in screen for line in lines[10:]), "lines 11-15 reached the screen")
    pane.check("This is message number" not in screen, "the paste sent the message")
    check(not list(dbfread.DBF(os.path.join(mail, "EMAIL.DBF"))), "the paste wrote mail")
    # The form is still open, the cursor at the end of line 10.
    pane.typed("!")
    pane.wait_for(lines[9] + "!", "typing after the paste")
    pane.keys("NPage")
    pane.wait_for("Please enter return to continue", "the message sent")
    pane.keys("Enter")
    screen = pane.wait_for("Send Mail to :", "the next message")
    said = [line for line in screen.splitlines() if "Send Mail to :" in line]
    pane.check(len(said) == 1 and said[0][:58].split("Send Mail to :")[1].strip() == "",
               "the next prompt is not empty")
    mails = list(dbfread.DBF(os.path.join(mail, "EMAIL.DBF")))
    check(len(mails) == 1, "not one message: %r" % mails)
    body = [mails[0]["F%d" % n].rstrip() for n in range(1, 11)]
    check(body == lines[:9] + [lines[9] + "!"], "the message body: %r" % body)
    pane.keys("Escape")
    pane.wait_for("  MAIN EMAIL MENU  ", "back from Send Mail")
    pane.keys("End", "Enter")  # Exit
    pane.wait_for("EXIT=0", "paste: normal end")
    shell_takes_plain_paste(server, pane, "AFTER-END")


def shell_takes_plain_paste(server, pane, word):
    """The program has given the terminal back: bracketed paste is off again, so a paste
    reaches the shell without the brackets (which it would echo as ^[[200~)."""
    paste(server, pane, "echo %s-$((6*7))\n" % word)
    pane.wait_for(word + "-42", "%s: the shell runs the pasted line" % word)
    pane.check("200~" not in pane.text(), "%s: bracketed paste left on" % word)


def main():
    work = tmux_pane.work_dir("app-keys-")
    server = tmux_pane.Server("keys", os.getpid())
    try:
        mail = os.path.join(work, "mail")
        tmux_pane.make_office(SETUP, mail)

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
        light_bar(server, work, mail, "nocolor", "tmux-256color", "NO_COLOR=1",
                  paste_at_menu=True)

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
        shell_takes_plain_paste(server, pane, "STOPPED")
        pane.shell("fg")
        pane.wait_for(["  MAIN EMAIL MENU  ", "Key Name : BOSS"], "fg redraws the menu")
        pane.keys("Up", "Enter")  # Exit
        pane.check(pane.wait_gone("  MAIN EMAIL MENU  "), "no end after fg")
        pane.shell("echo END=$?")  # the status of fg is the program's
        pane.wait_for("END=0", "normal end after fg")

        paste_into_body(server, work, mail)
        print("tmux keys test passed")
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
