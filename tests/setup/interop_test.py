#!/usr/bin/python3
"""The installation's tables read by other Debian tools, and the mbox export read back.

- pgdbf turns EMAIL.DBF and EMAILUSR.DBF into PostgreSQL SQL with the tables' columns, types
  and rows (the SQL text is checked; no server is needed);
- Perl's DBD::XBase selects from the tables through SQL;
- `tavemail-setup export` writes an mbox file that Python's mailbox module reads back: one
  user's live mail (and with --archive the archive), never another user's whose key name
  begins alike, never a deleted record, with the body escaped and converted to UTF-8.

The mail records are written with dbf_tool (this project's engine) and indexed by
`tavemail-setup reindex`, as the program would leave them.

usage: interop_test.py TAVEMAIL-SETUP DBF-TOOL
"""
import email.header
import mailbox
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SETUP, DBF_TOOL = sys.argv.pop(1), sys.argv.pop(1)

MAIL_COLUMNS = (
    ["actnum VARCHAR(10)", "msgnum VARCHAR(6)", "sendname VARCHAR(10)",
     "sendnamex VARCHAR(35)", "bname VARCHAR(35)", "bstreet VARCHAR(35)",
     "bcity VARCHAR(20)", "bstate VARCHAR(2)", "bzip VARCHAR(10)", "attn1 VARCHAR(35)",
     "subject VARCHAR(35)"] + ["f%d VARCHAR(75)" % i for i in range(1, 11)] +
    ["edate DATE", "etime VARCHAR(8)", "rdate DATE", "rtime VARCHAR(8)", "flags VARCHAR(8)"] +
    ["fdesc%d VARCHAR(45)" % i for i in range(1, 12)])
USER_COLUMNS = [
    "username VARCHAR(10)", "uname VARCHAR(35)", "ustreet VARCHAR(35)", "ucity VARCHAR(20)",
    "ustate VARCHAR(2)", "uzip VARCHAR(10)", "password VARCHAR(10)", "sec_level VARCHAR(3)",
    "wonline VARCHAR(1)", "newmail VARCHAR(1)", "training VARCHAR(1)", "qmsg VARCHAR(70)",
    "qmsgsntby VARCHAR(35)", "attn VARCHAR(65)", "group1 VARCHAR(10)", "group2 VARCHAR(10)",
    "group3 VARCHAR(10)"]


def run(*args, **kw):
    r = subprocess.run(list(args), capture_output=True, timeout=60, **kw)
    if r.returncode != 0:
        raise AssertionError("%r: %s%s" % (args, r.stdout.decode(errors="replace"),
                                           r.stderr.decode(errors="replace")))
    return r.stdout


class Office(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        root = os.environ.get("TAVEMAIL_TEST_TMP", tempfile.gettempdir())
        os.makedirs(root, exist_ok=True)
        cls.base = tempfile.mkdtemp(dir=root)
        cls.dir = os.path.join(cls.base, "mail")
        run(SETUP, "init", cls.dir, "--admin", "boss", "--name", "Pat Boss",
            "--password-stdin", input=b"secret\n")
        table = lambda name: os.path.join(cls.dir, name)
        for key, name in [("AB", "Al Brown"), ("ABC", "Alice Cole")]:
            run(DBF_TOOL, "append", table("EMAILUSR.DBF"), "USERNAME=" + key, "UNAME=" + name,
                "PASSWORD=" + key, "SEC_LEVEL=2", "WONLINE=N", "NEWMAIL=N", "TRAINING=N")

        def mail(file, to, number, subject, lines, date="20261214", read=""):
            fields = [b"ACTNUM=" + to, b"MSGNUM=%6d" % number, b"SENDNAME=BOSS",
                      b"SENDNAMEX=Pat Boss", b"BNAME=Someone", b"SUBJECT=" + subject,
                      b"EDATE=" + date.encode(), b"ETIME=09:30:15", b"RDATE=" + read.encode()]
            fields += [b"F%d=%s" % (i + 1, line) for i, line in enumerate(lines)]
            return run(DBF_TOOL, "append", table(file).encode(), *fields).strip()

        mail("EMAIL.DBF", b"AB", 1, b"Caf\x82 at noon",
             [b"From the desk of the boss:   ", b">From earlier", b"", b"Bring the r\x82sum\x82",
              b"", b""], read="20261215")
        mail("EMAIL.DBF", b"ABC", 2, b"Not for AB", [b"only ABC"])
        gone = mail("EMAIL.DBF", b"AB", 3, b"Deleted one", [b"never exported"])
        run(DBF_TOOL, "delete", table("EMAIL.DBF"), gone)
        mail("EMAIL.DBF", b"AB", 4, b"Second", [b"two"], date="20261216")
        mail("EARCHIVE.DBF", b"AB", 0, b"Old news", [b"archived"], date="20250101")
        run(SETUP, "reindex", cls.dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, True)

    def pgdbf(self, name):
        sql = run("pgdbf", "-s", "cp437", os.path.join(self.dir, name)).decode("utf-8")
        create = next(l for l in sql.splitlines() if l.startswith("CREATE TABLE"))
        lines = sql.splitlines()
        start = lines.index(next(l for l in lines if l.startswith("\\COPY")))
        rows = [l.split("\t") for l in lines[start + 1:lines.index("\\.")]]
        return create, rows

    def test_pgdbf_gives_the_columns_and_rows(self):
        create, rows = self.pgdbf("EMAIL.DBF")
        self.assertEqual(create, "CREATE TABLE email (%s);" % ", ".join(MAIL_COLUMNS))
        live = [(r[0], r[1].strip(), r[10]) for r in rows]
        self.assertEqual(live, [("AB", "1", "Café at noon"), ("ABC", "2", "Not for AB"),
                                ("AB", "4", "Second")])  # the deleted record is left out
        first = rows[0]
        self.assertEqual((first[11], first[21], first[22], first[23]),
                         ("From the desk of the boss:", "2026-12-14", "09:30:15", "2026-12-15"))
        self.assertEqual(rows[1][23], "\\N")  # unread: no date

        create, rows = self.pgdbf("EMAILUSR.DBF")
        self.assertEqual(create, "CREATE TABLE emailusr (%s);" % ", ".join(USER_COLUMNS))
        self.assertEqual([(r[0], r[1], r[7]) for r in rows],
                         [("BOSS", "Pat Boss", "9"), ("AB", "Al Brown", "2"),
                          ("ABC", "Alice Cole", "2")])

    def test_dbd_xbase_selects_through_sql(self):
        script = r'''
            use strict; use DBI;
            my $db = DBI->connect("dbi:XBase:$ARGV[0]", undef, undef, {RaiseError => 1});
            my $s = $db->prepare(
                "SELECT MSGNUM, SUBJECT, EDATE FROM EMAIL WHERE ACTNUM = ?");
            $s->execute("AB");
            while (my @r = $s->fetchrow_array) { print join("|", @r), "\n" }
            my $u = $db->selectall_arrayref(
                "SELECT USERNAME, UNAME, SEC_LEVEL FROM EMAILUSR WHERE SEC_LEVEL = '9'");
            print join("|", @$_), "\n" for @$u;
        '''
        out = run("perl", "-e", script, self.dir).decode("latin-1").splitlines()
        self.assertEqual(out, ["     1|Caf\x82 at noon|20261214", "     4|Second|20261216",
                               "BOSS|Pat Boss|9"])

    def export(self, *extra):
        path = os.path.join(self.base, "out-%d.mbox" % len(extra))
        run(SETUP, "export", "ab", "--mbox", path, "--domain", "office.example", *extra,
            self.dir)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)
        box = mailbox.mbox(path, create=False)
        messages = list(box)
        box.close()
        return messages

    def test_export_reads_back_as_mbox(self):
        messages = self.export()
        self.assertEqual([m["Message-ID"] for m in messages],
                         ["<tavemail.1.ab@office.example>", "<tavemail.4.ab@office.example>"])
        m = messages[0]
        self.assertEqual(m["From"], '"Pat Boss" <boss@office.example>')
        self.assertEqual(m["To"], '"Someone" <ab@office.example>')
        subject = str(email.header.make_header(email.header.decode_header(m["Subject"])))
        self.assertEqual(subject, "Café at noon")
        self.assertEqual(m["Date"][:25], "Mon, 14 Dec 2026 09:30:15")
        self.assertEqual(m.get_content_type(), "text/plain")
        self.assertEqual(m.get_content_charset(), "utf-8")
        self.assertIn("R", m.get_flags())  # read
        self.assertEqual(messages[1].get_flags(), "")
        body = m.get_payload(decode=True).decode("utf-8")
        self.assertEqual(body, ">From the desk of the boss:\n>>From earlier\n\n"
                               "Bring the résumé\n")  # the separating blank line is mbox's
        self.assertTrue(m.get_from().startswith("boss@office.example Mon Dec 14 09:30:15 2026"))

    def test_export_with_the_archive(self):
        subjects = [m["Subject"] for m in self.export("--archive")]
        self.assertEqual(subjects[1:], ["Second", "Old news"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
