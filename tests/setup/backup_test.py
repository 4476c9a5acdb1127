"""tavemail-setup backup and restore: archives read back by Python's tarfile and python3-dbfread.

Run as: backup_test.py PATH-TO-tavemail-setup
"""
import fcntl
import grp
import io
import os
import shutil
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


def run(*args, stdin=""):
    return subprocess.run([SETUP, *args], input=stdin, capture_output=True, text=True, timeout=60)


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
        for name in ("mail.tar", "mail.tar.gz", "mail.tar.zst"):
            with self.subTest(name):
                archive = os.path.join(self.dir, name)
                r = run("backup", self.mail, archive)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("EMAIL.DBF: 5 records", r.stdout)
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
                r = run("restore", archive, back)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(run("check", back).returncode, 0)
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
        cases = [(cut, os.path.join(self.dir, "new1"), "damaged"),
                 (foreign, os.path.join(self.dir, "new2"), "not a backup of a mail directory"),
                 (no_manifest, os.path.join(self.dir, "new3"), "incomplete"),
                 (archive, occupied, "not an empty directory"),
                 (archive, self.mail, "not an empty directory")]
        for source, target, why in cases:
            with self.subTest(os.path.basename(source) + " -> " + os.path.basename(target)):
                before = self.listing()
                r = run("restore", source, target)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(why, r.stderr)
                self.assertIn("nothing was restored", r.stderr)
                self.assertEqual(self.listing(), before)
        self.assertEqual(os.listdir(occupied), ["keep.txt"])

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
