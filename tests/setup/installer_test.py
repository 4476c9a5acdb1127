"""tavemail-setup init, check and reindex against independent readers and writers of DBF.

Run as: installer_test.py PATH-TO-tavemail-setup
"""
import os
import pty
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

import dbf
import dbfread

SETUP = sys.argv.pop(1)

MAIL = [("ACTNUM", "C", 10), ("MSGNUM", "C", 6), ("SENDNAME", "C", 10), ("SENDNAMEX", "C", 35),
        ("BNAME", "C", 35), ("BSTREET", "C", 35), ("BCITY", "C", 20), ("BSTATE", "C", 2),
        ("BZIP", "C", 10), ("ATTN1", "C", 35), ("SUBJECT", "C", 35)] + \
       [("F%d" % i, "C", 75) for i in range(1, 11)] + \
       [("EDATE", "D", 8), ("ETIME", "C", 8), ("RDATE", "D", 8), ("RTIME", "C", 8),
        ("FLAGS", "C", 8)] + [("FDESC%d" % i, "C", 45) for i in range(1, 12)]
USERS = [("USERNAME", "C", 10), ("UNAME", "C", 35), ("USTREET", "C", 35), ("UCITY", "C", 20),
         ("USTATE", "C", 2), ("UZIP", "C", 10), ("PASSWORD", "C", 10), ("SEC_LEVEL", "C", 3),
         ("WONLINE", "C", 1), ("NEWMAIL", "C", 1), ("TRAINING", "C", 1), ("QMSG", "C", 70),
         ("QMSGSNTBY", "C", 35), ("ATTN", "C", 65), ("GROUP1", "C", 10), ("GROUP2", "C", 10),
         ("GROUP3", "C", 10)]
TABLES = {
    "EMAIL.DBF": MAIL,
    "EARCHIVE.DBF": MAIL + [("ADATE1", "D", 8), ("ADATE2", "D", 8)],
    "EMAILUSR.DBF": USERS,
    "EMAILNUM.DBF": [("NXTMSGNUM", "N", 6)],
    "ESETUP.DBF": [("OK", "C", 2), ("NOVELL", "C", 2), ("BAILSPEED", "N", 1)],
    "EDEFAULT.DBF": [("ONE", "C", 70)],
}


def run(*args, stdin=""):
    return subprocess.run([SETUP, *args], input=stdin, capture_output=True, text=True, timeout=60)


class Installer(unittest.TestCase):
    def setUp(self):
        root = os.environ.get("TAVEMAIL_TEST_TMP", tempfile.gettempdir())
        os.makedirs(root, exist_ok=True)
        self.dir = tempfile.mkdtemp(dir=root)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def init(self):
        r = run("init", self.dir, "--admin", "boss", "--name", "Pat Boss", "--password-stdin",
                stdin="secret\n")
        self.assertEqual(r.returncode, 0, r.stderr)

    def check(self):
        return run("check", self.dir)

    def set_counter(self, next_number):
        counter = dbf.Table(os.path.join(self.dir, "EMAILNUM.DBF"))
        counter.open(dbf.READ_WRITE)
        with counter[0] as record:
            record.nxtmsgnum = next_number
        counter.close()

    def test_init_writes_the_tables_that_other_readers_see(self):
        self.init()
        for name, fields in TABLES.items():
            table = dbfread.DBF(os.path.join(self.dir, name), load=True)
            got = [(f.name, f.type, f.length) for f in table.fields]
            self.assertEqual(got, fields, name)
        users = list(dbfread.DBF(os.path.join(self.dir, "EMAILUSR.DBF")))
        self.assertEqual(len(users), 1)
        self.assertEqual(users[0]["USERNAME"], "BOSS")
        self.assertEqual(users[0]["PASSWORD"], "SECRET")
        self.assertEqual(users[0]["SEC_LEVEL"], "9")
        self.assertEqual(users[0]["WONLINE"], "N")
        self.assertEqual([r["NXTMSGNUM"] for r in dbfread.DBF(os.path.join(self.dir, "EMAILNUM.DBF"))], [1])
        setup = list(dbfread.DBF(os.path.join(self.dir, "ESETUP.DBF")))[0]
        self.assertEqual((setup["OK"], setup["NOVELL"], setup["BAILSPEED"]), ("OK", "", 3))
        self.assertEqual(len(list(dbfread.DBF(os.path.join(self.dir, "EDEFAULT.DBF")))), 12)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "ul.bat")))
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("SECRET", r.stdout + r.stderr)

    def test_init_refuses_an_existing_installation_and_changes_nothing(self):
        self.init()
        before = {n: os.path.getmtime(os.path.join(self.dir, n)) for n in os.listdir(self.dir)}
        r = run("init", self.dir, "--admin", "other", "--password-stdin", stdin="x\n")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("already exists", r.stderr)
        after = {n: os.path.getmtime(os.path.join(self.dir, n)) for n in os.listdir(self.dir)}
        self.assertEqual(before, after)

    def test_bad_first_user_writes_nothing(self):
        for key, password in [("", "x"), ("much-too-long", "x"), ("a b", "x"), ("ok", "")]:
            r = run("init", self.dir, "--admin", key, "--password-stdin", stdin=password + "\n")
            self.assertNotEqual(r.returncode, 0, key)
            self.assertEqual(os.listdir(self.dir), [], key)

    def test_init_stores_the_full_name_in_code_page_437_for_its_owner_alone(self):
        d = os.path.join(self.dir, "office")
        r = run("init", d, "--admin", "zoe", "--name", "Zo\u00eb M\u00fcller", "--password-stdin",
                stdin="secret\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("for its owner alone (directory 0700, files 0600", r.stdout)
        users = list(dbfread.DBF(os.path.join(d, "EMAILUSR.DBF"), encoding="cp437"))
        self.assertEqual(users[0]["UNAME"], "Zo\u00eb M\u00fcller")
        with open(os.path.join(d, "EMAILUSR.DBF"), "rb") as f:
            self.assertIn(b"Zo\x89 M\x81ller", f.read())
        self.assertEqual(stat.S_IMODE(os.stat(d).st_mode), 0o700)
        modes = {n: stat.S_IMODE(os.stat(os.path.join(d, n)).st_mode) for n in os.listdir(d)}
        self.assertEqual(modes.pop("ul.bat"), 0o700)  # the one program among them
        self.assertEqual(set(modes.values()), {0o600}, modes)
        self.assertEqual(len(modes), 9)  # six tables, three indexes

    def test_a_failed_init_leaves_nothing_behind(self):
        # (words, standard input, what standard error says). Each in a directory init makes
        # (gone again afterwards) and in an empty one that was there (left empty, its mode
        # unchanged).
        cases = [
            (["--admin", "zoe", "--name", "Jo\u20ac", "--password-stdin"], "x\n",
             "the full name holds \"\u20ac\", which code page 437 cannot hold"),
            (["--admin", "zoe", "--name", "\u4e2d\u6587", "--password-stdin"], "x\n",
             "the full name holds \"\u4e2d\", which code page 437 cannot hold"),
            (["--admin", "a b", "--name", "Zoe", "--password-stdin"], "x\n",
             "the key name may hold only"),
            (["--admin", "zoe", "--name", "Zoe", "--password-stdin"], "two words\n",
             "the password may hold only"),
            (["--admin", "zoe", "--name", "Zoe", "--password-stdin"], "",
             "no password on standard input"),
            ([], "", "no answer given; nothing was changed"),
            (["--admin", "zoe", "--name", "Zoe"], "one\ntwo\nthree\nfour\nfive\nsix\n",
             "the two passwords differ; nothing was changed"),
        ]
        there = os.path.join(self.dir, "there")
        os.mkdir(there, 0o755)
        os.chmod(there, 0o755)
        for words, stdin, said in cases:
            made = os.path.join(self.dir, "made")
            r = run("init", made, *words, stdin=stdin)
            self.assertEqual(r.returncode, 1, words)
            self.assertIn(said, r.stderr, words)
            self.assertEqual(r.stdout, "", words)
            self.assertFalse(os.path.exists(made), words)
            r = run("init", there, *words, stdin=stdin)
            self.assertEqual(r.returncode, 1, words)
            self.assertEqual(os.listdir(there), [], words)
            self.assertEqual(stat.S_IMODE(os.stat(there).st_mode), 0o755, words)

    def test_two_different_passwords_are_asked_for_again(self):
        r = run("init", self.dir, "--admin", "zoe", "--name", "Zoe",
                stdin="first\nsecond\nright\nright\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("The two passwords differ; try again.", r.stderr)
        users = list(dbfread.DBF(os.path.join(self.dir, "EMAILUSR.DBF")))
        self.assertEqual(users[0]["PASSWORD"], "RIGHT")

    def test_at_a_terminal_the_passwords_are_not_shown_and_asked_for_again(self):
        # The answers are typed at a pseudo-terminal, each once its question is there (echo is
        # turned off with the input flushed, so typing ahead would be lost).
        master, slave = pty.openpty()
        p = subprocess.Popen([SETUP, "init", self.dir, "--admin", "zoe", "--name", "Zoe"],
                             stdin=slave, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        seen = b""

        def answer(question, line):
            nonlocal seen
            while not seen.endswith(question):
                ready, _, _ = select.select([master], [], [], 10)
                self.assertTrue(ready, seen)
                seen += os.read(master, 1024)
            os.write(master, line + b"\n")
            seen += b"|"

        try:
            for question, line in [(b"Password: ", b"first"), (b"Password again: ", b"second"),
                                   (b"Password: ", b"right"), (b"Password again: ", b"right")]:
                answer(question, line)
            out, _ = p.communicate(timeout=30)
        finally:
            p.kill()
            os.close(master)
        self.assertEqual(p.returncode, 0, seen)
        self.assertIn(b"The two passwords differ; try again.", seen)
        self.assertNotIn(b"first", seen)
        self.assertNotIn(b"right", seen)
        self.assertIn(b"with administrator ZOE", out)
        users = list(dbfread.DBF(os.path.join(self.dir, "EMAILUSR.DBF")))
        self.assertEqual(users[0]["PASSWORD"], "RIGHT")

    def test_a_record_added_by_another_tool_is_found_missing_then_reindexed(self):
        self.init()
        table = dbf.Table(os.path.join(self.dir, "EMAIL.DBF"))
        table.open(dbf.READ_WRITE)
        table.append({"actnum": "BOSS", "msgnum": "     1", "subject": "hello"})
        table.close()
        self.set_counter(2)
        r = self.check()
        self.assertEqual(r.returncode, 1)
        self.assertIn("EMAIL.NTX: record 1 is missing", r.stdout)
        r = run("reindex", self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stdout)
        mail = list(dbfread.DBF(os.path.join(self.dir, "EMAIL.DBF")))
        self.assertEqual(mail[0]["SUBJECT"], "hello")

    def test_a_number_given_twice_or_not_below_the_counter_is_reported(self):
        self.init()
        # (addressee, number): in the archive, 2 is on two messages, 1 is one message that
        # two runs archived.
        for name, rows in (("EMAIL.DBF", [("A", 1), ("B", 1), ("C", 3), ("D", None)]),
                           ("EARCHIVE.DBF", [("A", 2), ("B", 2), ("C", 1), ("C", 1)])):
            table = dbf.Table(os.path.join(self.dir, name))
            table.open(dbf.READ_WRITE)
            for to, number in rows:
                table.append({"actnum": to, "msgnum": "%6s" % (number or ""), "sendname": "BOSS"})
            table.close()
        self.set_counter(3)
        self.assertEqual(run("reindex", self.dir).returncode, 0)
        r = self.check()
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("EMAIL.DBF: message number 1 occurs 2 times (records 1, 2)", r.stdout)
        self.assertIn("EARCHIVE.DBF: message number 2 occurs 2 times (records 1, 2)\n", r.stdout)
        self.assertIn("EARCHIVE.DBF: warning: message number 1 occurs 2 times (records 3, 4), "
                      "copies of one message archived by two runs", r.stdout)
        self.assertIn("EMAIL.DBF: message number 3 is not below the counter (EMAILNUM.DBF gives "
                      "3 next)", r.stdout)
        self.assertNotIn("message number 1 is not below", r.stdout)
        self.assertIn("3 problems found", r.stdout)
        # The directory's locks were tried, and what the program does about them is said.
        self.assertIn(self.dir + ": ok, byte-range locks work", r.stdout)

    def test_what_a_stopped_copy_left_is_reported_and_left_alone(self):
        # An index marked as being updated, and a header count one behind the file.
        self.init()
        ntx = os.path.join(self.dir, "EMAIL.NTX")
        with open(ntx, "r+b") as f:
            f.seek(551)
            f.write(b"UPDATING" + (4242).to_bytes(4, "little"))
        users = os.path.join(self.dir, "EMAILUSR.DBF")
        with open(users, "r+b") as f:
            f.seek(4)
            f.write((0).to_bytes(4, "little"))
        before = {p: open(p, "rb").read() for p in (ntx, users)}
        r = self.check()
        self.assertEqual(r.returncode, 1)
        self.assertIn("EMAIL.NTX: left part-way through an update by process 4242", r.stdout)
        self.assertIn("EMAILUSR.DBF: the header says 0 records, the file holds 1", r.stdout)
        for p, content in before.items():  # a check changes nothing
            with open(p, "rb") as f:
                self.assertEqual(f.read(), content, p)
        self.assertEqual(run("reindex", self.dir).returncode, 0)  # its opens put both right
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stdout)

    def power_cut(self):
        """What a power cut leaves: two messages in EMAIL.DBF whose index entries never reached
        the disk, the counter behind them, EARCHIVE.DBF two records longer than its data (the
        old end mark, then NUL bytes), the administrator still marked online, and the in-use
        mark of the run still set."""
        table = dbf.Table(os.path.join(self.dir, "EMAIL.DBF"))
        table.open(dbf.READ_WRITE)
        for number in (11, 12):
            table.append({"actnum": "BOSS", "msgnum": "%6d" % number, "sendname": "BOSS"})
        table.close()
        self.set_counter(10)
        users = dbf.Table(os.path.join(self.dir, "EMAILUSR.DBF"))
        users.open(dbf.READ_WRITE)
        with users[0] as record:
            record.wonline = "Y"
        users.close()
        archive = os.path.join(self.dir, "EARCHIVE.DBF")
        with open(archive, "r+b") as f:
            record_length = int.from_bytes(f.read(12)[10:12], "little")
            f.seek(0, os.SEEK_END)
            f.write(b"\0" * (2 * record_length - 1))
        with open(os.path.join(self.dir, "ESETUP.DBF"), "r+b") as f:
            f.seek(12)
            f.write(b"\x01")

    def test_what_a_power_cut_leaves_is_named_and_repair_puts_it_right(self):
        self.init()
        self.power_cut()
        files = sorted(os.listdir(self.dir))
        before = {n: open(os.path.join(self.dir, n), "rb").read() for n in files}
        r = self.check()
        self.assertEqual(r.returncode, 1, r.stdout)
        for text in ["EARCHIVE.DBF: 2 trailing records starting with the old end-of-file mark\n",
                     "EMAIL.NTX: record 1 is missing\n",
                     "EMAIL.DBF: message number 11 is not below the counter (EMAILNUM.DBF gives "
                     "10 next)\n",
                     "EMAILUSR.DBF: BOSS is marked online, but no copy of the program is signed "
                     "on as BOSS\n",
                     "ESETUP.DBF: the last run of the program did not end cleanly"]:
            self.assertIn(text, r.stdout)
        after = {n: open(os.path.join(self.dir, n), "rb").read() for n in files}
        self.assertEqual(before, after, "a check changes nothing")

        r = run("check", self.dir, "--repair")
        self.assertEqual(r.returncode, 0, r.stdout)
        repaired = [line for line in r.stdout.splitlines() if line.startswith("Repaired: ")]
        self.assertEqual(repaired, [
            "Repaired: EMAIL.NTX: disagreed with EMAIL.DBF (2 records missing); rebuilt from "
            "EMAIL.DBF",
            "Repaired: EARCHIVE.DBF: 2 trailing records starting with the old end-of-file mark; "
            "cut back to its last whole record (none is left)",
            "Repaired: EMAILNUM.DBF: gave 10 next, not above message number 12 in EMAIL.DBF; "
            "raised to 13",
            "Repaired: EMAILUSR.DBF: BOSS was marked online, but no copy of the program is "
            "signed on as BOSS; marked not online",
            "Repaired: ESETUP.DBF: the last run of the program did not end cleanly; its tables "
            "are put right, and the mark that said so is cleared"], r.stdout)
        self.assertIn("all tables and indexes are sound", r.stdout)
        self.assertEqual(self.check().returncode, 0)
        self.assertEqual([m["MSGNUM"] for m in dbfread.DBF(os.path.join(self.dir, "EMAIL.DBF"))],
                         ["11", "12"])  # dbfread strips the blanks
        self.assertEqual(len(list(dbfread.DBF(os.path.join(self.dir, "EARCHIVE.DBF")))), 0)

    def test_repair_leaves_a_torn_end_alone_while_copies_run(self):
        import fcntl
        self.init()
        self.power_cut()
        with open(os.path.join(self.dir, "ESETUP.DBF"), "r+b") as running:
            fcntl.lockf(running, fcntl.LOCK_SH | fcntl.LOCK_NB, 1, 4000000002)  # a copy runs
            r = run("check", self.dir, "--repair")
            self.assertEqual(r.returncode, 1, r.stdout)
            self.assertIn("EARCHIVE.DBF: its end is torn, and is not cut back while copies of "
                          "the program run", r.stdout)
            # The other repairs need no copy gone; the counter waits for the archive.
            self.assertIn("Repaired: EMAIL.NTX: disagreed with EMAIL.DBF", r.stdout)
            self.assertIn("Repaired: EMAILUSR.DBF: BOSS was marked online", r.stdout)
            self.assertIn("EMAILNUM.DBF: not raised while EARCHIVE.DBF is not repaired", r.stdout)
            self.assertIn("ok, copies of the program are running", r.stdout)
            self.assertNotIn("did not end cleanly", r.stdout)
            self.assertIn("EARCHIVE.DBF: 2 trailing records starting with", r.stdout)
        r = run("check", self.dir, "--repair")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn("Repaired: EARCHIVE.DBF: 2 trailing records starting with", r.stdout)
        self.assertIn("Repaired: EMAILNUM.DBF: gave 10 next", r.stdout)

    def test_damage_is_reported_in_one_line_naming_the_file(self):
        self.init()
        ntx = os.path.join(self.dir, "EUSR1.NTX")
        with open(ntx, "r+b") as f:
            f.truncate(1024)  # the header page says there is a root page; it is gone
        r = self.check()
        self.assertEqual(r.returncode, 1)
        self.assertIn("EUSR1.NTX", r.stdout)
        self.assertEqual(run("reindex", self.dir).returncode, 0)
        self.assertEqual(self.check().returncode, 0)

        with open(os.path.join(self.dir, "ESETUP.DBF"), "wb") as f:
            f.write(b"this is not a table at all, just some text" * 3)
        r = self.check()
        self.assertEqual(r.returncode, 1)
        self.assertIn("ESETUP.DBF", r.stdout)

    def test_init_for_a_group_gives_group_modes_and_check_warns_of_lockouts(self):
        # The user's own primary group: anybody may give files to it, root not needed.
        import grp
        import stat
        group = grp.getgrgid(os.getegid()).gr_name
        mail = os.path.join(self.dir, "shared")
        r = run("init", "--group", group, mail, "--admin", "boss", "--name", "Pat Boss",
                "--password-stdin", stdin="secret\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        mode = lambda name: stat.S_IMODE(os.stat(os.path.join(mail, name)).st_mode)
        self.assertEqual(mode("."), 0o2770)
        for name in os.listdir(mail):
            self.assertEqual(mode(name), 0o770 if name == "ul.bat" else 0o660, name)
        self.assertEqual(run("reindex", mail).returncode, 0)  # rebuilt files keep the modes
        self.assertEqual(mode("EMAIL.NTX"), 0o660)
        r = run("check", mail)
        self.assertEqual((r.returncode, "warning" in r.stdout), (0, False), r.stdout)

        os.chmod(os.path.join(mail, "EMAILUSR.DBF"), 0o600)
        os.chmod(os.path.join(mail, "EMAIL.DBF"), 0o666)
        os.chmod(mail, 0o771)
        r = run("check", mail)
        self.assertEqual(r.returncode, 0, r.stdout)  # warnings only
        for text in ["EMAILUSR.DBF: warning: mode 0600 is not group readable and writable",
                     "EMAIL.DBF: warning: mode 0666 lets other users read or change the mail",
                     "warning: not setgid"]:
            self.assertIn(text, r.stdout)
        self.assertEqual(run("share", "--group", group, mail).returncode, 0)
        self.assertEqual((mode("."), mode("EMAILUSR.DBF")), (0o2770, 0o660))
        self.assertNotIn("warning", run("check", mail).stdout)

        r = run("init", "--group", "no-such-group-here", os.path.join(self.dir, "other"),
                "--admin", "x", "--password-stdin", stdin="x\n")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("no such group: no-such-group-here", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "other")))

    def test_missing_directory_and_missing_tables(self):
        r = run("check", os.path.join(self.dir, "nowhere"))
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(len(r.stderr.strip().splitlines()), 1)
        self.assertIn("nowhere", r.stderr)
        r = self.check()
        self.assertEqual(r.returncode, 1)
        self.assertIn("EMAIL.DBF: missing", r.stdout)
        r = run("reindex", self.dir)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("EMAIL.DBF", r.stderr)

    def test_check_by_a_user_who_may_not_use_the_files_says_permission_denied(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run check as another user")
        # Under /tmp, so that the other user can reach the directory's parent.
        place = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, place, True)
        self.dir = os.path.join(place, "mail")
        self.init()
        os.chmod(place, 0o755)
        os.chmod(self.dir, 0o755)
        for name in os.listdir(self.dir):
            os.chmod(os.path.join(self.dir, name), 0o600)
        os.chown(os.path.join(self.dir, "EMAILUSR.DBF"), 0, 65534)
        os.chmod(os.path.join(self.dir, "EMAILUSR.DBF"), 0o640)  # the group may read only

        def check_as_nobody():
            return subprocess.run([SETUP, "check", self.dir], capture_output=True, text=True,
                                  timeout=60, user=65534, group=65534, extra_groups=[])

        cure = "(run as a member of the group "
        r = check_as_nobody()
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertEqual(r.stderr, "")
        for name, group in (("EMAIL.DBF", "root"), ("EMAILUSR.DBF", "nogroup")):
            line = [l for l in r.stdout.splitlines() if l.startswith(name + ":")]
            self.assertEqual(len(line), 1, r.stdout)
            self.assertIn(": permission denied: mode 06", line[0])
            self.assertIn(", group " + group + ";", line[0])
            self.assertIn(cure + group, line[0])
        for wrong in ("missing", "shorter than", "filesystem error", "cannot open table"):
            self.assertNotIn(wrong, r.stdout + r.stderr)

        os.chmod(self.dir, 0o700)
        r = check_as_nobody()
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.splitlines(), [
            self.dir + ": permission denied: mode 0700, owner root, group root; it must be "
            "listed and entered " + cure + "root, e.g. after 'newgrp root', or as root give "
            "the directory to its users' group: tavemail-setup share --group GROUP)",
            "1 problem found"])
        self.assertEqual(r.stderr, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
