"""tavemail-setup backup and restore: archives read back by Python's tarfile and python3-dbfread.

Run as: backup_test.py PATH-TO-tavemail-setup
"""
import fcntl
import grp
import io
import os
import pty
import resource
import select
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest

import dbf
import dbfread

SETUP = sys.argv.pop(1)
TABLES = ["EMAIL.DBF", "EARCHIVE.DBF", "EMAILUSR.DBF", "ESETUP.DBF", "EDEFAULT.DBF",
          "EMAILNUM.DBF"]


def run(*args, stdin="", file_size_limit=None):
    def limit():
        # Past the limit a write fails with EFBIG instead of the process being stopped.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
    return subprocess.run([SETUP, *args], input=stdin, capture_output=True, text=True, timeout=60,
                          preexec_fn=limit if file_size_limit is not None else None)


def run_at_terminal(*args):
    """Runs with standard error on a pseudo-terminal: (exit status, stdout, what the terminal got)."""
    master, slave = pty.openpty()
    p = subprocess.Popen([SETUP, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=slave)
    os.close(slave)
    seen = b""
    try:
        while True:
            ready, _, _ = select.select([master], [], [], 30)
            if not ready:
                raise AssertionError("no end of output within 30 s: %r" % seen)
            try:
                got = os.read(master, 4096)
            except OSError:  # EIO: the last holder of the terminal is gone
                break
            if not got:
                break
            seen += got
        out, _ = p.communicate(timeout=30)
    finally:
        p.kill()
        p.wait()
        os.close(master)
    return p.returncode, out.decode(), seen.decode()


def modes(directory):
    return {name: stat.S_IMODE(os.stat(os.path.join(directory, name)).st_mode)
            for name in ["."] + os.listdir(directory)}


def owner_modes(directory):
    """The modes init gives a directory kept to its owner."""
    return {name: 0o700 if name in (".", "ul.bat") else 0o600 for name in
            ["."] + os.listdir(directory)}


def set_online(directory, keys):
    table = dbf.Table(os.path.join(directory, "EMAILUSR.DBF"))
    table.open(dbf.READ_WRITE)
    for record in table:
        if record.username.strip() in keys:
            with record:
                record.wonline = "Y"
    table.close()


def records(directory, name):
    table = dbfread.DBF(os.path.join(directory, name), load=False)
    return [dict(r) for r in table] + [dict(r) for r in table.deleted]


class Backup(unittest.TestCase):
    def setUp(self):
        root = os.environ.get("TAVEMAIL_TEST_TMP", tempfile.gettempdir())
        os.makedirs(root, exist_ok=True)
        self.dir = tempfile.mkdtemp(dir=root)
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.mail = os.path.join(self.dir, "mail")
        r = run("init", self.mail, "--admin", "boss", "--name", "Pat Boss", "--password-stdin",
                stdin="secret\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        table = dbf.Table(os.path.join(self.mail, "EMAIL.DBF"))
        table.open(dbf.READ_WRITE)
        for n in range(1, 6):
            table.append({"actnum": "BOSS", "msgnum": "%6d" % n, "sendname": "BOSS",
                          "subject": "note %d" % n})
        dbf.delete(table[2])  # a deleted message is backed up too
        table.close()
        counter = dbf.Table(os.path.join(self.mail, "EMAILNUM.DBF"))
        counter.open(dbf.READ_WRITE)
        with counter[0] as record:
            record.nxtmsgnum = 6
        counter.close()
        self.assertEqual(run("reindex", self.mail).returncode, 0)

    def listing(self):
        return sorted(os.listdir(self.dir))

    def test_a_backup_restores_to_the_same_tables_in_every_compression(self):
        # Quiet for cron unless asked; nothing on standard error when it is no terminal. The
        # files have modes another tool gave them: the restored ones get those of init.
        for name in os.listdir(self.mail):
            os.chmod(os.path.join(self.mail, name), 0o644)
        for name, verbose in (("mail.tar", False), ("mail.tar.gz", True), ("mail.tar.zst", False)):
            with self.subTest(name):
                archive = os.path.join(self.dir, name)
                r = run("backup", self.mail, archive, *(["--verbose"] if verbose else []))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                if verbose:
                    self.assertIn("EMAIL.DBF: 5 records", r.stdout)
                    self.assertIn("written to " + archive, r.stdout)
                else:
                    self.assertEqual(r.stdout, "")
                self.assertEqual(stat.S_IMODE(os.stat(archive).st_mode), 0o600)
                self.assertFalse([f for f in os.listdir(self.dir) if f.startswith(".")])
                if not name.endswith(".zst"):  # Python's tarfile has no zstd
                    with tarfile.open(archive) as tar:
                        names = tar.getnames()
                        manifest = tar.extractfile("BACKUP.TXT").read().decode()
                    self.assertEqual(names[-1], "BACKUP.TXT")
                    self.assertIn("EMAIL.NTX", names)
                    self.assertTrue(manifest.startswith("tavemail backup 1\ntaken "), manifest)
                    self.assertIn("table EMAIL.DBF 5\n", manifest)
                back = os.path.join(self.dir, "back-" + name.replace(".", "-"))
                if verbose:
                    os.mkdir(back)  # an empty directory is replaced
                r = run("restore", archive, back + ("/" if name.endswith(".zst") else ""))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertEqual(run("check", back).returncode, 0)
                self.assertEqual(modes(back), owner_modes(back))
                for table in TABLES:
                    self.assertEqual(records(back, table), records(self.mail, table), table)

    def test_a_record_held_locked_by_a_copy_does_not_stop_the_backup(self):
        # As a copy keeps a user's record locked while its user reads a training page: the
        # table lock is refused, and the records are read until two reads agree.
        F_OFD_SETLK = 37
        with open(os.path.join(self.mail, "EMAILUSR.DBF"), "r+b") as held:
            lock = struct.pack("hhqqi", fcntl.F_WRLCK, os.SEEK_SET, 1_000_000_001, 1, 0)
            fcntl.fcntl(held.fileno(), F_OFD_SETLK, lock)
            archive = os.path.join(self.dir, "held.tar")
            r = run("backup", self.mail, archive)
        self.assertEqual(r.returncode, 0, r.stderr)
        back = os.path.join(self.dir, "back-held")
        self.assertEqual(run("restore", archive, back).returncode, 0)
        self.assertEqual(records(back, "EMAILUSR.DBF"), records(self.mail, "EMAILUSR.DBF"))

    def test_restore_refuses_what_is_not_a_whole_backup_and_changes_nothing(self):
        archive = os.path.join(self.dir, "mail.tar")
        self.assertEqual(run("backup", self.mail, archive).returncode, 0)
        with open(archive, "rb") as f:
            whole = f.read()
        cut = os.path.join(self.dir, "cut.tar")
        with open(cut, "wb") as f:
            f.write(whole[:len(whole) // 2])
        foreign = os.path.join(self.dir, "foreign.tar")
        with tarfile.open(foreign, "w") as tar:
            data = b"hello"
            info = tarfile.TarInfo("notes.txt")
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
        no_manifest = os.path.join(self.dir, "nomanifest.tar")
        with tarfile.open(archive) as src, tarfile.open(no_manifest, "w") as dst:
            for member in src.getmembers():
                if member.name != "BACKUP.TXT":
                    dst.addfile(member, src.extractfile(member))
        occupied = os.path.join(self.dir, "occupied")
        os.mkdir(occupied)
        with open(os.path.join(occupied, "keep.txt"), "w") as f:
            f.write("mine")
        # Unsound tables: the counter below the numbers given, one number given twice.
        counter = dbf.Table(os.path.join(self.mail, "EMAILNUM.DBF"))
        counter.open(dbf.READ_WRITE)
        with counter[0] as record:
            record.nxtmsgnum = 3
        counter.close()
        table = dbf.Table(os.path.join(self.mail, "EMAIL.DBF"))
        table.open(dbf.READ_WRITE)
        table.append({"actnum": "BOSS", "msgnum": "     1", "sendname": "PAT", "subject": "again"})
        table.close()
        self.assertEqual(run("reindex", self.mail).returncode, 0)
        unsound = os.path.join(self.dir, "unsound.tar")
        self.assertEqual(run("backup", self.mail, unsound).returncode, 0)
        empty = os.path.join(self.dir, "empty")
        os.mkdir(empty)
        # (archive, target, what the line says, a limit on the size of a file written)
        cases = [(cut, os.path.join(self.dir, "new1"), "damaged", None),
                 (foreign, os.path.join(self.dir, "new2"), "not a backup of a mail directory",
                  None),
                 (no_manifest, os.path.join(self.dir, "new3"), "incomplete", None),
                 (archive, occupied, "not an empty directory", None),
                 (archive, self.mail, "not an empty directory", None),
                 (unsound, os.path.join(self.dir, "new4"),
                  "not a sound backup: EMAIL.DBF: message number 1 ", None),
                 (unsound, empty, "problems found", None),
                 # A write that fails part-way through the tables (a full disk).
                 (archive, os.path.join(self.dir, "new5"), "new5/EMAIL.DBF: cannot be written",
                  4096)]
        for source, target, why, file_size_limit in cases:
            with self.subTest(os.path.basename(source) + " -> " + os.path.basename(target)):
                before = self.listing()
                r = run("restore", source, target, file_size_limit=file_size_limit)
                self.assertEqual((r.returncode, r.stdout), (1, ""))
                self.assertIn(why, r.stderr)
                self.assertRegex(r.stderr, r"\Atavemail-setup: [^\n]*nothing was restored\)?\n\Z")
                self.assertNotIn(".restore", r.stderr)
                self.assertEqual(self.listing(), before)
        self.assertEqual(os.listdir(occupied), ["keep.txt"])
        self.assertEqual(os.listdir(empty), [])

    def test_nobody_is_online_in_a_restored_directory(self):
        # Taken while users were signed on: one of them holding the presence of a running
        # copy, as a copy does, and one whose user record was deleted since.
        users = dbf.Table(os.path.join(self.mail, "EMAILUSR.DBF"))
        users.open(dbf.READ_WRITE)
        for key in ("ANN", "CARL", "DORA"):
            users.append({"username": key, "uname": key.title(), "password": "PW",
                          "sec_level": "1", "wonline": "N", "newmail": "N", "training": "N"})
        dbf.delete(users[3])
        users.close()
        self.assertEqual(run("reindex", self.mail).returncode, 0)
        set_online(self.mail, {"BOSS", "CARL", "DORA"})
        archive = os.path.join(self.dir, "online.tar")
        F_OFD_SETLK = 37
        with open(os.path.join(self.mail, "ESETUP.DBF"), "r+b") as run_table:
            # The in-use mark of a run, and every name's presence held (doc/file-formats.md).
            run_table.seek(12)
            run_table.write(b"\x01")
            run_table.flush()
            lock = struct.pack("hhqqi", fcntl.F_RDLCK, os.SEEK_SET, 4_001_000_000, 1 << 24, 0)
            fcntl.fcntl(run_table.fileno(), F_OFD_SETLK, lock)
            r = run("backup", self.mail, archive)
            self.assertEqual(r.returncode, 0, r.stderr)
            back = os.path.join(self.dir, "back")
            r = run("restore", archive, back)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("EMAILUSR.DBF: 3 users signed on when the backup was taken marked not online",
                      r.stdout)
        online = {r["USERNAME"]: r["WONLINE"] for r in records(back, "EMAILUSR.DBF")}
        self.assertEqual(online, {"BOSS": "N", "ANN": "N", "CARL": "N", "DORA": "N"})
        with open(os.path.join(back, "ESETUP.DBF"), "rb") as f:
            self.assertEqual(f.read(13)[12], 0)
        r = run("check", back)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotIn("online", r.stdout)
        # The directory backed up is left as it was.
        self.assertEqual(records(self.mail, "EMAILUSR.DBF")[0]["WONLINE"], "Y")

    def test_progress_is_shown_at_a_terminal_only(self):
        archive = os.path.join(self.dir, "mail.tar.gz")
        back = os.path.join(self.dir, "back")
        for args, shown in ((["backup", self.mail, archive], ["backup of EMAIL.DBF: 5 of 5 records (100%)"]),
                            (["restore", archive, back], ["reading the archive: ",
                                                          "checking the tables: 100%"])):
            with self.subTest(args[0]):
                status, out, terminal = run_at_terminal(*args)
                self.assertEqual(status, 0, terminal)
                for text in shown:
                    self.assertIn(text, terminal)
                self.assertIn("\r", terminal)
                self.assertTrue(terminal.endswith("\n"), repr(terminal))
                self.assertEqual(terminal.count("\n"), 1, repr(terminal))
        self.assertEqual(run("check", back).returncode, 0)

    def test_a_shared_directory_gives_its_backup_to_the_group(self):
        group = grp.getgrgid(os.getegid()).gr_name
        self.assertEqual(run("share", "--group", group, self.mail).returncode, 0)
        archive = os.path.join(self.dir, "mail.tar.gz")
        self.assertEqual(run("backup", self.mail, archive).returncode, 0)
        st = os.stat(archive)
        self.assertEqual((stat.S_IMODE(st.st_mode), st.st_gid), (0o640, os.getegid()))
        back = os.path.join(self.dir, "back")
        r = run("restore", archive, back, "--group", group)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(back).st_mode), 0o2770)
        r = run("check", back)
        self.assertEqual((r.returncode, "warning:" in r.stdout), (0, False), r.stdout)


if __name__ == "__main__":
    unittest.main()
