"""The command lines of tavemail and tavemail-setup: what each prints, where, and its exit status.

Run as: command_line_test.py PATH-TO-tavemail PATH-TO-tavemail-setup

Exit statuses: 0 done (help and version included), 1 a command that failed, 2 a command line not
understood or leaving out what its command needs. Help and version go to standard output and
name the program, not its path; an error is one line on standard error.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TAVEMAIL = sys.argv.pop(1)
SETUP = sys.argv.pop(1)
VERSION = os.environ["TAVEMAIL_VERSION"]


def run(program, *args, stdin="", cwd=None):
    return subprocess.run([program, *args], input=stdin, capture_output=True, text=True,
                          timeout=60, cwd=cwd)


class CommandLines(unittest.TestCase):
    def setUp(self):
        root = os.environ.get("TAVEMAIL_TEST_TMP", tempfile.gettempdir())
        os.makedirs(root, exist_ok=True)
        self.dir = tempfile.mkdtemp(dir=root)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_help_and_version_go_to_standard_output(self):
        usage = run(SETUP, "--help").stdout
        self.assertTrue(usage.startswith("usage: tavemail-setup init [DIR]"), usage)
        for command in ["init", "check", "reindex", "share", "export", "backup", "restore",
                        "help", "--version"]:
            self.assertIn("tavemail-setup " + command, usage)
        self.assertNotIn(os.path.dirname(SETUP), usage)
        restore = "usage: tavemail-setup restore FILE DIR [--group GROUP]\n"
        export = ("usage: tavemail-setup export KEY --mbox FILE [--archive] [--domain DOMAIN]"
                  " [DIR]\n")
        cases = [
            (SETUP, ["--help"], usage),
            (SETUP, ["-h"], usage),
            (SETUP, ["help"], usage),
            (SETUP, ["--version"], "tavemail-setup %s\n" % VERSION),
            (SETUP, ["help", "restore"], restore),
            (SETUP, ["restore", "--help"], restore),
            (SETUP, ["restore", "f.tar", "-h"], restore),  # before what it lacks is asked
            (SETUP, ["export", "--help", "boss"], export),
            (SETUP, ["check", self.dir, "--help"], "usage: tavemail-setup check [DIR] [--repair]\n"),
            (TAVEMAIL, ["--version"], "tavemail %s\n" % VERSION),
        ]
        for program, words, stdout in cases:
            r = run(program, *words, cwd=self.dir)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, stdout, ""), words)
        r = run(TAVEMAIL, "--help", cwd=self.dir)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("usage: tavemail\n"), r.stdout)
        self.assertNotIn(os.path.dirname(TAVEMAIL), r.stdout)
        self.assertEqual(os.listdir(self.dir), [])

    def test_a_command_line_not_understood_is_one_line_and_status_2(self):
        # (program, words, the one line on standard error). Each is refused before anything is
        # made or read: the directory stays empty, standard output too.
        d = self.dir
        see = lambda command: " (see 'tavemail-setup help %s')" % command
        top = " (see 'tavemail-setup --help')"
        cases = [
            (SETUP, [], "no command given" + top),
            (SETUP, ["frob"], "unknown command: frob" + top),
            (SETUP, ["frob", d, "x"], "unknown command: frob" + top),
            (SETUP, ["help", "frob"], "unknown command: frob" + top),
            (SETUP, ["help", "check", "x"], "unexpected argument: x" + top),
            (SETUP, ["--help", "x"], "unexpected argument: x" + top),
            (SETUP, ["--version", "x"], "unexpected argument: x" + top),
            (SETUP, ["check", d, "--group", "staff"], "unexpected argument: --group" + see("check")),
            (SETUP, ["share", "--mbox", "f", d], "unexpected argument: --mbox" + see("share")),
            (SETUP, ["init", d, "--archive"], "unexpected argument: --archive" + see("init")),
            (SETUP, ["export", "boss", "--mbox", "f", "--admin", "x", d],
             "unexpected argument: --admin" + see("export")),
            (SETUP, ["reindex", "--frob"], "unexpected argument: --frob" + see("reindex")),
            (SETUP, ["share", d, "--group"], "unexpected argument: --group" + see("share")),
            (SETUP, ["export", "boss", d, "--mbox"], "unexpected argument: --mbox" + see("export")),
            (SETUP, ["check", d, "extra"], "unexpected argument: extra" + see("check")),
            (SETUP, ["backup", d, "f.tar", "extra"], "unexpected argument: extra" + see("backup")),
            (SETUP, ["restore", "f.tar", d, "extra"], "unexpected argument: extra" + see("restore")),
            (SETUP, ["export", "boss", d, "extra"], "unexpected argument: extra" + see("export")),
            (SETUP, ["backup", d, "-"], "unexpected argument: -" + see("backup")),
            (SETUP, ["check", ""], "unexpected argument: " + see("check")),
            # What a command cannot do without.
            (SETUP, ["share", d], "share needs --group GROUP" + see("share")),
            (SETUP, ["export", "--mbox", "f"], "export needs the key name of a user" + see("export")),
            (SETUP, ["export", "boss", d], "export needs --mbox FILE" + see("export")),
            (SETUP, ["backup"], "backup needs the archive FILE" + see("backup")),
            (SETUP, ["restore", "f"], "restore needs the archive FILE and a new DIR" + see("restore")),
            (SETUP, ["send", "--to", "bob", "--subject", "x", d], "send needs --from KEY" + see("send")),
            (SETUP, ["send", "--from", "boss", "--subject", "x", d],
             "send needs one of --to KEY[,KEY...], --all and --group GROUP" + see("send")),
            (SETUP, ["unread"], "unread needs the key name of a user" + see("unread")),
            (TAVEMAIL, ["x"], "unexpected argument: x (see 'tavemail --help')"),
            (TAVEMAIL, ["--help", "x"], "unexpected argument: x (see 'tavemail --help')"),
        ]
        for program, words, line in cases:
            r = run(program, *words, cwd=d)
            name = os.path.basename(program)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (2, "", name + ": " + line + "\n"),
                             words)
            self.assertEqual(os.listdir(d), [], words)

    def test_export_of_an_unknown_key_fails_and_writes_nothing(self):
        d = self.dir
        r = run(SETUP, "init", d, "--admin", "boss", "--name", "Pat Boss", "--password-stdin",
                stdin="secret\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        before = sorted(os.listdir(d))
        mbox = os.path.join(d, "out.mbox")
        r = run(SETUP, "export", "nobody", "--mbox", mbox, d)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, "", "tavemail-setup: no user has the key name NOBODY\n"))
        self.assertEqual(sorted(os.listdir(d)), before)
        r = run(SETUP, "export", "boss", "--mbox", mbox, d)
        self.assertEqual((r.returncode, r.stderr), (0, "exported 0 messages of boss\n"))
        self.assertEqual(open(mbox).read(), "")

    def test_a_failed_system_call_names_the_file_what_was_tried_and_the_reason(self):
        # An engine error and the installer's own read alike: the reason once, in parentheses.
        d = self.dir
        missing = os.path.join(d, "no", "office")
        cases = [
            (["unread", "ann", d], "EMAILUSR.DBF: cannot open table (No such file or directory)"),
            (["init", missing], missing + ": cannot be created (No such file or directory)"),
        ]
        for words, line in cases:
            r = run(SETUP, *words, cwd=d)
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (1, "", "tavemail-setup: " + line + "\n"), words)
            self.assertEqual(os.listdir(d), [], words)


if __name__ == "__main__":
    unittest.main(verbosity=2)
