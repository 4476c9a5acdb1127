#!/usr/bin/python3
"""Two Unix users of one group on a directory made by `tavemail-setup init --group`.

As root: makes a group, two members and one outsider; checks the modes init gives and the
warnings of check (and that share repairs them); starts one copy of tavemail for each member
at once in tmux panes (through su), sends mail from one to the other and a reply back, checks
the modes of a file the program created, and that the outsider, and a member facing a table
the group may only read, are refused with a message that names the file and the cause. The users and the group are removed afterwards. Without root it is skipped (exit 77).

usage: two_users_test.py TAVEMAIL TAVEMAIL-SETUP
"""
import grp
import os
import pwd
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

import dbf

import tmux_pane as tp

SKIPPED = 77


def run(*args, stdin=None, check=True):
    r = subprocess.run(list(args), input=stdin, capture_output=True, text=True, timeout=120)
    if check and r.returncode != 0:
        tp.fail("%s: %s%s" % (" ".join(args), r.stdout, r.stderr))
    return r


def expect(condition, message):
    if not condition:
        tp.fail(message)


class Accounts:
    """A group, its members and other users, removed again by close()."""

    def __init__(self, tag):
        self.group = "tmo" + tag
        self.users = []
        run("groupadd", self.group)

    def add(self, name, member):
        args = ["useradd", "--no-create-home", "--shell", "/bin/sh", "--user-group", name]
        if member:
            args[1:1] = ["--groups", self.group]
        run(*args)
        self.users.append(name)
        return name

    def close(self):
        for u in self.users:
            # A copy left behind by a failed run still runs as the user; userdel refuses then.
            r = run("pgrep", "-u", u, check=False)
            for pid in r.stdout.split():
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass
            run("userdel", u, check=False)
        run("groupdel", self.group, check=False)


def mode_of(path):
    st = os.stat(path)
    return stat.S_IMODE(st.st_mode), grp.getgrgid(st.st_gid).gr_name


def check_init_modes(mail, group):
    expect(mode_of(mail) == (0o2770, group), "directory: %o %s" % mode_of(mail))
    for name in os.listdir(mail):
        want = 0o770 if name == "ul.bat" else 0o660
        expect(mode_of(os.path.join(mail, name)) == (want, group),
               "%s: %o %s" % ((name,) + mode_of(os.path.join(mail, name))))


def warnings(setup, mail):
    r = run(setup, "check", mail, check=False)
    expect(r.returncode == 0, "check: " + r.stdout + r.stderr)
    return [line for line in r.stdout.splitlines() if ": warning: " in line]


def check_the_warnings(setup, mail, group):
    expect(warnings(setup, mail) == [], "fresh directory: %r" % warnings(setup, mail))
    table = os.path.join(mail, "EMAIL.DBF")
    os.chmod(table, 0o640)
    os.chown(os.path.join(mail, "EUSR1.NTX"), -1, 0)
    os.chmod(mail, 0o775)
    os.chmod(os.path.join(mail, "ESETUP.DBF"), 0o664)
    got = "\n".join(warnings(setup, mail))
    for text in ["EMAIL.DBF: warning: mode 0640 is not group readable and writable",
                 "EUSR1.NTX: warning: belongs to group root, not " + group,
                 "warning: not setgid",
                 "ESETUP.DBF: warning: mode 0664 lets other users read or change the mail"]:
        expect(text in got, "check does not say %r:\n%s" % (text, got))
    run(setup, "share", "--group", group, mail)
    check_init_modes(mail, group)
    expect(warnings(setup, mail) == [], "after share: %r" % warnings(setup, mail))


def add_users(setup, mail, users):
    table = dbf.Table(os.path.join(mail, "EMAILUSR.DBF"))
    table.open(dbf.READ_WRITE)
    for key, name in users:
        table.append({"username": key, "uname": name, "password": key, "sec_level": "2",
                      "wonline": "N", "newmail": "N", "training": "N"})
    table.close()
    run(setup, "reindex", mail)  # in the setgid directory: the new indexes keep group modes


def exchange_mail(server, tavemail, mail, ann, bob, group):
    def copy(unix_user, pane):
        command = "su -s /bin/sh %s -c 'cd %s && exec %s'; echo EXIT=$?" % (
            unix_user, mail, tavemail)
        return server.pane(pane, command)

    a = copy(ann, "ann")
    b = copy(bob, "bob")
    a.sign_on("ann", "ann")
    b.sign_on("bob", "bob")  # both signed on at once

    a.keys("Down", "Enter")  # Send Mail
    a.at("Send Mail to : ", "Enter", literal="BOB")
    a.at("Subject        : ", "Enter", literal="Lunch on Friday")
    a.typed("From noon, if that suits you.")
    a.keys("NPage")
    a.at("This is message number", "Space")
    a.at("Please enter return to continue", "Enter")
    a.at("Send Mail to : ", "Escape")
    a.at(" Bailing Out ... Sending you back .... ", "Enter")

    b.wait_for("  MAIN EMAIL MENU  ")
    b.keys("Enter")  # Read Mail
    b.at("LUNCH ON FRIDAY", "Enter")
    b.at("From noon, if that suits you.")
    # The "marked as received" box closes by itself; the print question follows it.
    b.at("Do you wish to print this mail ?", "Enter", literal="N")
    b.at("Do you want to delete this mail?", "Enter", literal="N")
    b.at("Do you want to respond to this mail?", "Enter", literal="Y")
    b.wait_for("Sent By user   :  ANN")
    b.typed("Friday suits me.")
    b.keys("NPage")
    b.at("This is message number", "Space")
    b.at("Please enter return to continue", "Enter")
    b.wait_for("  sorry, you have no new mail to read.")

    # A file the program made: the reader's work table, owned by the reader, the group's.
    work = os.path.join(mail, "BOB!!!!!.DBF")
    st = os.stat(work)
    expect(pwd.getpwuid(st.st_uid).pw_name == bob, "work table owner %d" % st.st_uid)
    expect(mode_of(work) == (0o660, group), "work table: %o %s" % mode_of(work))
    b.keys("Enter")
    b.at(" Bailing Out ... Sending you back .... ", "Enter")

    a.wait_for("  MAIN EMAIL MENU  ")
    a.keys("Enter")  # Read Mail: the reply is there
    a.wait_for("[R] LUNCH ON FRIDAY")
    a.keys("Escape")
    a.at(" Bailing Out ... Sending you back .... ", "Enter")

    a.leave()
    b.leave()
    records = [(r.actnum.strip(), r.sendname.strip(), r.subject.strip())
               for r in dbf.Table(os.path.join(mail, "EMAIL.DBF")).open(dbf.READ_ONLY)]
    expect(records == [("BOB", "ANN", "LUNCH ON FRIDAY"),
                       ("ANN", "BOB", "[R] LUNCH ON FRIDAY")], "mail: %r" % records)


def check_the_outsider(tavemail, mail, outsider, group):
    r = run("su", "-s", "/bin/sh", outsider, "-c", "cd %s && %s" % (mail, tavemail),
            check=False)
    expect(r.returncode != 0 and "can't cd" in r.stderr, "outsider entered: " + r.stderr)
    os.chmod(mail, 0o2771)  # may enter, not list: the tables' own modes keep the outsider out
    try:
        r = run("su", "-s", "/bin/sh", outsider, "-c", "cd %s && %s" % (mail, tavemail),
                check=False)
    finally:
        os.chmod(mail, 0o2770)
    want = "permission denied; the mail tables here belong to the group " + group
    expect(r.returncode == 1 and want in r.stderr, "outsider: %d %r" % (r.returncode, r.stderr))


def check_a_read_only_table(tavemail, mail, member, group):
    table = os.path.join(mail, "EMAILUSR.DBF")
    os.chmod(table, 0o640)  # the group may only read it
    try:
        r = run("su", "-s", "/bin/sh", member, "-c", "cd %s && %s" % (mail, tavemail),
                check=False)
    finally:
        os.chmod(table, 0o660)
    want = "tavemail: EMAILUSR.DBF: read-only for the group %s (mode 0640)" % group
    expect(r.returncode == 1 and want in r.stderr, "member: %d %r" % (r.returncode, r.stderr))


def main():
    if os.geteuid() != 0:
        print("SKIP: adding Unix users and a group needs root")
        sys.exit(SKIPPED)
    missing = [t for t in ("useradd", "userdel", "groupadd", "groupdel", "su", "tmux", "pgrep")
               if not shutil.which(t, path="/usr/sbin:/usr/bin:/sbin:/bin")]
    if missing:
        print("SKIP: missing " + " ".join(missing))
        sys.exit(SKIPPED)
    tag = str(os.getpid())
    base = tempfile.mkdtemp(prefix="tavemail-group-", dir="/tmp")
    accounts = Accounts(tag)
    server = tp.Server("tavemail-group-" + tag)
    try:
        os.chmod(base, 0o755)
        programs = []
        for p in sys.argv[1:3]:  # copies that every user may run, wherever the build is
            target = os.path.join(base, os.path.basename(p))
            shutil.copy(p, target)
            os.chmod(target, 0o755)
            programs.append(target)
        tavemail, setup = programs
        ann = accounts.add("tma" + tag, True)
        bob = accounts.add("tmb" + tag, True)
        outsider = accounts.add("tmc" + tag, False)
        mail = os.path.join(base, "mail")
        run(setup, "init", "--group", accounts.group, mail, "--admin", "boss", "--name",
            "Pat Boss", "--password-stdin", stdin="secret\n")
        check_init_modes(mail, accounts.group)
        check_the_warnings(setup, mail, accounts.group)
        add_users(setup, mail, [("ANN", "Ann Archer"), ("BOB", "Bob Brown")])
        check_init_modes(mail, accounts.group)
        exchange_mail(server, tavemail, mail, ann, bob, accounts.group)
        check_the_outsider(tavemail, mail, outsider, accounts.group)
        check_a_read_only_table(tavemail, mail, ann, accounts.group)
        print("two users of one group test passed")
    except tp.Failed as e:
        tp.fail(str(e))
    finally:
        server.stop()
        accounts.close()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
