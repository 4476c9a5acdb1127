#!/usr/bin/python3
"""Two client machines at their terminals on one mail directory: a copy of the real tavemail
in a tmux pane of 80 x 25 on each of two mounts of one network file system (gluster.py).

    two_clients_test.py TAVEMAIL TAVEMAIL-SETUP MOUNT1 MOUNT2

`tavemail-setup init` makes MOUNT1/mail with the administrator ANN; BOB is added to
EMAILUSR.DBF (python3-dbf) and the indexes are rebuilt. ANN signs on through MOUNT1 and BOB
through MOUNT2, step by step together; BOB's "Who is in Email" lists ANN. They send each other
mail, first in turn, then both at the same moment: every send shows its message number, and no
number is shown twice. Each then reads all the mail the other sent, with its number, subject
and body. Both leave; EMAIL.DBF, read through MOUNT2, holds each message sent once, and
`tavemail-setup check` is clean. A copy that shows a refusal (the message counter busy, a
forced sign-off) fails the test at once, naming the client. Waits poll the panes a bounded
number of times; nothing is timed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import dbf
import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tmux_pane  # noqa: E402

IN_TURN = 4   # sends one after the other, ANN and BOB taking turns
AT_ONCE = 3   # pairs of sends, ANN's and BOB's at the same moment
MAIN_MENU = "  MAIN EMAIL MENU  "
REFUSALS = (" message counter busy: this mail was NOT sent ",
            " YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! ")
NUMBER = re.compile(r"This is message number +(\d+)")
READING = re.compile(r"Message Number : +(\d+)")
if len(sys.argv) != 5:
    sys.exit("usage: two_clients_test.py TAVEMAIL TAVEMAIL-SETUP MOUNT1 MOUNT2")
TAVEMAIL, SETUP = (os.path.abspath(p) for p in sys.argv[1:3])


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


class Client:
    """One copy of tavemail in a pane of its own, working through one mount."""

    def __init__(self, server, n, key, name, password, mail, home):
        self.where = "%s (client %d, %s)" % (key, n, mail)
        self.key, self.name, self.password = key, name, password
        self.pane = tmux_pane.Pane(server, "client%d" % n, home)
        self.pane.shell("cd '%s' && '%s'; echo EXIT=$?" % (mail, TAVEMAIL))
        self.sent = {}  # number -> (addressee, subject, body)

    def wait(self, want, what):
        """Polls until the text (or pattern) `want` is on screen and returns the screen; a
        refusal on screen fails the test at once."""
        for _ in range(self.pane.tries):
            screen = self.pane.text()
            if want.search(screen) if hasattr(want, "search") else want in screen:
                return screen
            for refusal in REFUSALS:
                check(refusal not in screen, "%s, %s: the copy says %r:\n%s"
                      % (self.where, what, refusal.strip(), screen))
            time.sleep(tmux_pane.POLL_PAUSE)
        check(False, "%s, %s: %r never appeared; the pane shows:\n%s"
              % (self.where, what, getattr(want, "pattern", want), self.pane.text()))

    def at(self, want, what, *keys, typed=None):
        screen = self.wait(want, what)
        if typed:
            self.pane.typed(typed)
        if keys:
            self.pane.keys(*keys)
        return screen

    # -- sending, from the "Send Mail to :" prompt

    def write(self, to, subject, body):
        """Addresses and types a message: all but the PgDn that sends it."""
        self.at("Send Mail to : ", "send to " + to.key, "Enter", typed=to.key)
        self.at("Subject        : ", "subject of " + subject, "Enter", typed=subject)
        self.pane.typed(body)

    def acknowledged(self, to, subject, body):
        """After the PgDn: the number shown, and back at the "Send Mail to :" prompt."""
        screen = self.at(NUMBER, "sending " + subject, "Space")
        n = int(NUMBER.search(screen).group(1))
        check(n not in self.sent, "%s: the number %d is shown for a second message"
              % (self.where, n))
        self.sent[n] = (to.key, subject.upper(), body)
        self.at("Please enter return to continue", "after message %d" % n, "Enter")
        return n

    def send(self, to, subject, body):
        self.write(to, subject, body)
        self.pane.keys("NPage")
        return self.acknowledged(to, subject, body)

    # -- reading

    def read_all(self, sender):
        """Reads the new mail, which must be what `sender` sent: each message once, number,
        subject and body as sent. From the main menu back to it."""
        self.at(MAIN_MENU, "main menu", "Enter")  # Read Mail
        expected = {n: m for n, m in sender.sent.items() if m[0] == self.key}
        seen = set()
        while len(seen) < len(expected):
            listing = self.at("msg num", "the list of new mail", "Enter")
            for n, (_, subject, _) in expected.items():
                check(n in seen or subject in listing, "%s: message %d (%s) is not in the list "
                      "of new mail:\n%s" % (self.where, n, subject, listing))
            screen = self.wait("Do you wish to print this mail ?", "reading")
            n = int(READING.search(screen).group(1))
            check(n in expected and n not in seen, "%s: reads message %d; %s sent %s, "
                  "read so far %s" % (self.where, n, sender.key, sorted(expected), sorted(seen)))
            _, subject, body = expected[n]
            check(subject in screen and body in screen, "%s: message %d is not %r / %r:\n%s"
                  % (self.where, n, subject, body, screen))
            seen.add(n)
            self.pane.typed("N")
            self.pane.keys("Enter")
            self.at("Do you want to delete this mail?", "delete question", "Enter", typed="N")
            self.at("Do you want to respond to this mail?", "reply question", "Enter",
                    typed="N")
            self.at("Please enter return to continue", "message %d read" % n, "Enter")
        self.at("  sorry, you have no new mail to read.", "the end of the new mail", "Enter")
        self.at(" Bailing Out ... Sending you back .... ", "leaving Read Mail", "Enter")
        self.wait(MAIN_MENU, "main menu after reading")
        return len(seen)


def together(clients, step):
    """One step of each client's script, taken by each in turn before the next step."""
    for c in clients:
        step(c)


def add_user(setup, mail, key, name, password):
    table = dbf.Table(os.path.join(mail, "EMAILUSR.DBF"))
    table.open(dbf.READ_WRITE)
    table.append({"username": key, "uname": name, "password": password, "sec_level": "2",
                  "wonline": "N", "newmail": "N", "training": "N"})
    table.close()
    r = subprocess.run([setup, "reindex", mail], capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, "tavemail-setup reindex: " + r.stdout + r.stderr)


def main():
    mails = [os.path.join(m, "mail") for m in sys.argv[3:5]]
    base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
    os.makedirs(base, exist_ok=True)
    home = tempfile.mkdtemp(prefix="two-clients-", dir=base)
    server = tmux_pane.Server("netfs", os.getpid())
    try:
        r = subprocess.run([SETUP, "init", mails[0], "--admin", "ANN", "--name", "Ann Archer",
                            "--password-stdin"], input="apple\n", capture_output=True,
                           text=True, timeout=120)
        check(r.returncode == 0, "tavemail-setup init: " + r.stdout + r.stderr)
        add_user(SETUP, mails[0], "BOB", "Bob Brown", "PEAR")
        ann = Client(server, 1, "ANN", "Ann Archer", "apple", mails[0], home)
        bob = Client(server, 2, "BOB", "Bob Brown", "pear", mails[1], home)
        both = (ann, bob)

        together(both, lambda c: c.at("Enter Return to start TAV E-MAIL", "opening screen",
                                      "Enter"))
        together(both, lambda c: c.at(" Please enter your sign on name. ", "sign-on",
                                      "Enter", typed=c.key))
        together(both, lambda c: c.at(" Please enter your password. ", "password", "Enter",
                                      typed=c.password))
        together(both, lambda c: c.at(" hi there ..... letting you in ... ", "welcome",
                                      "Enter"))
        together(both, lambda c: c.wait("Key Name : " + c.key, "main menu after the sign-on"))

        bob.at(MAIN_MENU, "main menu", "Down", "Down", "Down", "Down", "Enter")
        bob.at("LEVEL 1  EMAIL MENU", "level 1 menu", "Down", "Down", "Down", "Enter")
        bob.wait("Key          Name", "Who is in Email")
        bob.wait("Ann Archer", "Who is in Email: ANN, signed on at the other client")
        bob.pane.keys("Enter")
        bob.at("LEVEL 1  EMAIL MENU", "back in level 1", "Escape")

        together(both, lambda c: c.at(MAIN_MENU, "main menu", "Down", "Enter"))  # Send Mail
        for i in range(IN_TURN):
            sender, addressee = both[i % 2], both[1 - i % 2]
            sender.send(addressee, "turn %d from %s" % (i + 1, sender.key),
                        "Message %d of the turns, typed by %s." % (i + 1, sender.name))
        for i in range(AT_ONCE):
            mail = [(c, other, "together %d from %s" % (i + 1, c.key),
                     "Sent at the same moment as %s's, round %d." % (other.name, i + 1))
                    for c, other in (both, both[::-1])]
            for c, to, subject, body in mail:
                c.write(to, subject, body)
            for c, to, subject, body in mail:
                c.wait(body, "the body of " + subject)  # each pane has it all
            for c, _, _, _ in mail:
                c.pane.keys("NPage")
            for c, to, subject, body in mail:
                c.acknowledged(to, subject, body)
        together(both, lambda c: c.at("Send Mail to : ", "the end of sending", "Escape"))
        together(both, lambda c: c.at(" Bailing Out ... Sending you back .... ",
                                      "leaving Send Mail", "Enter"))
        numbers = sorted(list(ann.sent) + list(bob.sent))
        check(len(set(numbers)) == len(numbers), "a message number shown twice: %r" % numbers)

        read = ann.read_all(bob) + bob.read_all(ann)
        together(both, lambda c: c.at(MAIN_MENU, "main menu", "Up", "Enter"))  # Exit
        together(both, lambda c: c.wait("EXIT=0", "the end of the program"))

        records = sorted((int(r["MSGNUM"]), r["ACTNUM"].strip(), r["SENDNAME"].strip(),
                          r["SUBJECT"].strip())
                         for r in dbfread.DBF(os.path.join(mails[1], "EMAIL.DBF")))
        sent = sorted((n, to, c.key, subject) for c in both
                      for n, (to, subject, _) in c.sent.items())
        check(records == sent, "EMAIL.DBF holds\n%r\nthe copies sent\n%r" % (records, sent))
        r = subprocess.run([SETUP, "check", mails[0]], capture_output=True, text=True,
                           timeout=120)
        check(r.returncode == 0, "tavemail-setup check:\n" + r.stdout + r.stderr)
        print("two clients test passed: %d sends (%d in turn, %d at the same moment), the "
              "numbers %s, %d messages read at the other client" % (
                  len(numbers), IN_TURN, 2 * AT_ONCE, numbers, read))
    finally:
        server.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
