#!/usr/bin/python3
"""Power cuts under copies of the mail program, on a real ext4 file system of a loop device.

    powercut.py --driver SOAK_DRIVER --setup TAVEMAIL_SETUP [--cuts 20] [--seed 1] [--copies 8]
                [--seconds 40] [--restart-copies N] [--restart-ops 10]
                [--writeback machine|stock|harsh|all] [--size-mb 256] [--keep]
                [--time-limit SECONDS] [--sync-at-cut]

One cut:
1. A sparse backing file in a temp dir, attached to a loop device (losetup --find --show),
   mkfs.ext4 on it (its inode tables and journal written at once, not by the kernel in the
   background later) and mounted with the default options (data=ordered). The kernel's writeback
   is set for the cut: the machine's own, the kernel's stock (dirty pages written back after
   30 s, the flusher woken every 5 s) or a harsh one (1 s, 0.5 s); --writeback all takes them
   in turn.
2. A mail directory on it (soak_driver prepare; then synced, as an office set up long before
   the day's work is on its disk), then rounds of copies of the soak driver
   (tests/soak/driver.cpp), each working through its seeded random mix of send, send to all,
   read with reply and delete, quick note, forward, archive and pack: all the copies at once
   in every other round, one copy alone in the rounds between, so that its packs are not
   refused for tables in use. Each copy journals what its user was told, on the temp dir's
   disk, not on the one that is cut.
3. The cut, at a random instant (seeded): in every other cut anywhere between 1 s and
   --seconds of work; in the others within 1.5 s after a pack that a copy alone began after
   such an instant. Every copy is stopped with SIGSTOP, and then the file system is shut down
   without flushing its journal (EXT4_IOC_SHUTDOWN with NOLOGFLUSH, as xfstests cuts the power
   under ext4): from then on no dirty page and no journal block of it reaches the device.
   Once the loop device has no write in flight, the backing file is copied. The loop device
   writes into the backing file's page cache and the copy reads that cache, so the copy holds
   exactly what the device had been given: what a disk without a write cache holds when the
   power goes. No sync comes before the copy (--sync-at-cut puts one there, as a check of
   this script: then nothing may be lost).
4. The copies are killed, the file system unmounted and the device detached. The copy of the
   disk is checked with e2fsck -fy (its journal replayed as at a boot; what else it fixed is
   printed), attached to a new loop device and mounted, and checked against the journals with
   tests/soak/check.py: every message a user was shown the number of is in EMAIL or EARCHIVE
   (or was deleted, archived or packed away as the journals say), every deletion a user was
   told of holds, every quick note stored is there or was shown, and no number is in EMAIL
   twice. Records the users were never told of may or may not be there.
5. `tavemail-setup check` runs on it and what it names is recorded; then one round of new
   copies works on it for --restart-ops operations each, for the first --restart-copies users
   (half of them unless told): the others' copies never come back, so whoever of them was
   signed on at the cut is a ghost that the start-up has to clear. The new copies must put
   right by themselves what the cut left (each repair a "Repaired: " entry in error.txt,
   counted). Afterwards `tavemail-setup check` must be clean and check.py must hold on every
   journal, before the cut and after, without exception (no record half written, the counter
   above every number, nobody left online); no number the users were told before the cut may
   be told again.

Prints a line per cut and a table at the end. Exit status 0 when no cut lost anything
acknowledged, no number was given twice and every office was sound after the restart round;
1 otherwise; 77 (with a line saying why) where the machine cannot run it: not root, no loop
device, no ext4, no mkfs.ext4 or e2fsck, no python3-dbfread, or writeback that cannot be set.

Everything is torn down at the end, also after a failure, Ctrl-C, SIGTERM, SIGHUP or
--time-limit: the copies, the mounts, the loop devices, the temp dir (unless --keep, which
keeps each cut's disk image as cut and as checked, and the journals), and the writeback
settings, which are put back as they were. One run at a time holds the machine (a lock file);
what a run killed outright left behind (mounts, loop devices, temp dirs, changed writeback) is
put right by the next run. Every command has a time limit.
"""
import argparse
import collections
import contextlib
import errno
import fcntl
import glob
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "soak"))
from soak import journal_lines  # noqa: E402  (tests/soak/soak.py)

SKIPPED = 77
PREFIX = "tavemail-powercut-"
SBIN = "/usr/sbin:/usr/bin:/sbin:/bin"
STEP_LIMIT = 120  # seconds for one command: mkfs, cp, e2fsck, mount, a check
ROUND_LIMIT = 240  # seconds for one round of copies
POLL = 0.005  # between looks at the copies and their journals while they work
ROUND_OPS = {"together": 30, "alone": 40}  # operations of each copy in a round
PACK_DELAY = 1.5  # a cut "after a pack" comes within this many seconds of its beginning

VM = "/proc/sys/vm/"
EXPIRE, WAKEUP = "dirty_expire_centisecs", "dirty_writeback_centisecs"
SETTINGS = {"stock": (3000, 500), "harsh": (100, 50)}  # centiseconds: expire, flusher wake-up
ORDER = ("machine", "stock", "harsh")

EXT4_IOC_SHUTDOWN = 0x8004587D  # _IOR('X', 125, __u32)
EXT4_GOING_FLAGS_NOLOGFLUSH = 2


class Interrupted(BaseException):
    """Ctrl-C, SIGTERM, SIGHUP or the time limit: the finally blocks tear down."""


class Skip(Exception):
    pass


def skip(why):
    raise Skip(why)


def tool(name):
    return shutil.which(name, path=SBIN + ":" + os.environ.get("PATH", ""))


def run(args, what, limit=STEP_LIMIT, check=True):
    """Runs a command with a time limit and its output captured."""
    try:
        r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           errors="replace", timeout=limit)
    except subprocess.TimeoutExpired:
        raise RuntimeError("%s: no answer within %d s: %s" % (what, limit, " ".join(args)))
    if check and r.returncode != 0:
        raise RuntimeError("%s: exit %d: %s\n%s" % (what, r.returncode, " ".join(args),
                                                    (r.stdout + r.stderr).strip()))
    return r


def quietly(action, *args):
    """A teardown step: tried, never raising, so that the steps after it run too."""
    try:
        action(*args)
    except Exception as e:
        print("teardown: %s" % e, file=sys.stderr)


def wait_for(condition, limit):
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(POLL)
    return True


# ---- the machine: its writeback settings, the lock, what a killed run left behind

def state_dir():
    return "/run" if os.access("/run", os.W_OK) else tempfile.gettempdir()


def read_vm(name):
    with open(VM + name) as f:
        return int(f.read().split()[0])


def write_vm(name, value):
    with open(VM + name, "w") as f:
        f.write("%d\n" % value)


class Writeback:
    """The kernel's writeback settings. The machine's own are saved to a file before the first
    change and put back at the end; a saved file found at the start was left by a run killed
    outright, and is put back first."""

    def __init__(self):
        self.saved = os.path.join(state_dir(), PREFIX + "writeback")
        if os.path.exists(self.saved):
            with open(self.saved) as f:
                expire, wakeup = (int(w) for w in f.read().split())
            write_vm(EXPIRE, expire)
            write_vm(WAKEUP, wakeup)
            os.unlink(self.saved)
            print("put back the writeback settings a killed run left: %d / %d" % (expire, wakeup))
        self.machine = (read_vm(EXPIRE), read_vm(WAKEUP))
        self.changed = False

    def values(self, setting):
        return self.machine if setting == "machine" else SETTINGS[setting]

    def describe(self, setting):
        expire, wakeup = self.values(setting)
        return "%s (%g s / %g s)" % (setting, expire / 100, wakeup / 100)

    def use(self, setting):
        expire, wakeup = self.values(setting)
        if (read_vm(EXPIRE), read_vm(WAKEUP)) == (expire, wakeup):
            return
        if not self.changed:
            with open(self.saved, "w") as f:
                f.write("%d %d\n" % self.machine)
            self.changed = True
        write_vm(EXPIRE, expire)
        write_vm(WAKEUP, wakeup)

    def restore(self):
        if self.changed:
            write_vm(EXPIRE, self.machine[0])
            write_vm(WAKEUP, self.machine[1])
            os.unlink(self.saved)
            self.changed = False


def take_lock():
    """One run at a time: the writeback settings are the machine's. Waits a while for another
    run to end."""
    f = open(os.path.join(state_dir(), PREFIX + "lock"), "w")
    deadline = time.monotonic() + 60
    while True:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return f
        except BlockingIOError:
            if time.monotonic() > deadline:
                f.close()
                skip("another power-cut run holds this machine's writeback settings")
            time.sleep(0.1)


def clear_leftovers(base):
    """With the lock held no other run is alive: every mount, loop device and temp dir of this
    script is a leftover of a run killed outright."""
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                words = f.read().decode("utf-8", "replace").split("\0")
        except (OSError, ValueError):
            continue
        if entry.isdigit() and int(entry) != os.getpid() and any("/" + PREFIX in w and
                                                                 "/cut-" in w for w in words):
            quietly(os.kill, int(entry), signal.SIGKILL)  # a copy of the driver
    with open("/proc/mounts") as f:
        points = [line.split()[1] for line in f if "/" + PREFIX in line.split()[1]]
    for point in sorted(points, reverse=True):
        run([tool("umount"), "-l", point], "umount a leftover", check=False)
    listed = run([tool("losetup"), "--list", "--noheadings", "--output", "NAME,BACK-FILE"],
                 "losetup --list", check=False)
    for line in listed.stdout.splitlines():
        words = line.split(None, 1)
        if len(words) == 2 and "/" + PREFIX in words[1]:
            run([tool("losetup"), "-d", words[0]], "detach a leftover", check=False)
    for d in glob.glob(os.path.join(base, PREFIX + "*")):
        if os.path.isdir(d) and not os.path.exists(os.path.join(d, "keep")):
            shutil.rmtree(d, ignore_errors=True)


# ---- a disk on a loop device

def attach(stack, backing):
    r = run([tool("losetup"), "--find", "--show", backing], "losetup", check=False)
    if r.returncode != 0:
        raise OSError("losetup --find --show failed: " + (r.stdout + r.stderr).strip())
    device = r.stdout.strip()
    stack.callback(quietly, run, [tool("losetup"), "-d", device], "losetup -d")
    return device


def mount(stack, device, point):
    os.makedirs(point, exist_ok=True)
    run([tool("mount"), "-t", "ext4", device, point], "mount")
    stack.callback(quietly, unmount, point)


def unmount(point):
    if run([tool("umount"), point], "umount", check=False).returncode != 0:
        run([tool("umount"), "-l", point], "umount -l")


def mount_options(point):
    with open("/proc/mounts") as f:
        for line in f:
            words = line.split()
            if words[1] == point:
                return words[3]
    return "?"


def writes_in_flight(device):
    with open("/sys/block/%s/inflight" % os.path.basename(device)) as f:
        return int(f.read().split()[1])


def shut_down(point):
    """Stops the file system from giving the device anything more: its dirty pages and its
    journal stay where they are, as the power going would leave them."""
    fd = os.open(point, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.ioctl(fd, EXT4_IOC_SHUTDOWN, struct.pack("I", EXT4_GOING_FLAGS_NOLOGFLUSH))
    except OSError as e:
        if e.errno in (errno.ENOTTY, errno.EOPNOTSUPP, errno.EINVAL):
            skip("the kernel cannot shut an ext4 file system down (%s)" % e.strerror)
        raise
    finally:
        os.close(fd)


# ---- the copies

class Round:
    """Copies of the driver started together, one process each, each in a session of its own
    (a Ctrl-C at the terminal reaches this script, which ends them)."""

    def __init__(self, args, mail, users, ops, journals, rng):
        self.procs = {}
        self.errors = {}
        for user in users:
            open(journals[user], "a").close()  # there even if the copy never gets to write it
            err = open(journals[user] + ".stderr", "ab")
            self.errors[user] = journals[user] + ".stderr"
            self.procs[user] = subprocess.Popen(
                [args.driver, "run", mail, user, str(ops), str(rng.randrange(1, 2 ** 31)),
                 journals[user]], stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                start_new_session=True)
            err.close()
        self.started = time.monotonic()

    def running(self):
        return [u for u, p in self.procs.items() if p.poll() is None]

    def failures(self):
        out = []
        for user, p in self.procs.items():
            if p.returncode not in (None, 0):
                with open(self.errors[user], encoding="cp437", errors="replace") as f:
                    tail = "".join(f.readlines()[-12:])
                out.append("%s exit %s:\n%s" % (user, p.returncode, tail))
        return out

    def stop(self):
        """SIGSTOP to every copy still running, in one tight loop; returns them once every
        thread of each has stopped."""
        users = self.running()
        for u in users:
            os.kill(self.procs[u].pid, signal.SIGSTOP)
        for u in users:
            if not wait_for(lambda: stopped(self.procs[u].pid), 10):
                raise RuntimeError("%s did not stop within 10 s" % u)
        return users

    def wait(self, limit):
        deadline = time.monotonic() + limit
        for user, p in self.procs.items():
            try:
                p.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=STEP_LIMIT)
                p.returncode = "timeout (killed after %d s)" % limit

    def kill(self):
        for p in self.procs.values():
            if p.poll() is None:
                quietly(p.kill)
        for p in self.procs.values():
            quietly(p.wait, STEP_LIMIT)


def stopped(pid):
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                if f.read().rsplit(")", 1)[1].split()[0] not in "TtZX":
                    return False
    except FileNotFoundError:
        pass  # it ended, or a thread did
    return True


class JournalWatch:
    """The lines journals gained since the last look."""

    def __init__(self):
        self.offsets = {}

    def new_lines(self, path):
        try:
            with open(path, "rb") as f:
                f.seek(self.offsets.get(path, 0))
                data = f.read()
        except FileNotFoundError:
            return []
        whole = data[:data.rfind(b"\n") + 1]
        self.offsets[path] = self.offsets.get(path, 0) + len(whole)
        return whole.decode("latin-1").split("\n")[:-1]


def work_until_cut(args, stack, mail, users, journals, rng, after_pack, figures):
    """Rounds of copies on the mail directory until the instant of the cut; returns the round
    running then. Every round's copies are killed when `stack` closes."""
    start = time.monotonic()
    if after_pack:
        look_from = start + rng.uniform(1, args.seconds)
        cut_at = look_from + args.seconds  # if no pack begins in time
    else:
        cut_at = start + rng.uniform(1, args.seconds)
        look_from = None
    watch = JournalWatch()
    number = 0
    current = None
    alone = None
    packs = []  # when each pack of a copy alone began
    while True:
        now = time.monotonic()
        if now >= cut_at:
            break
        if current is None or not current.running():
            if current is not None:
                current.wait(STEP_LIMIT)
                figures["failures"] += current.failures()
                if figures["failures"]:
                    break  # cut at once: what follows is not the test any more
            alone = rng.choice(users) if number % 2 == 1 else None
            if alone:
                watch.new_lines(journals[alone])  # what it did in the rounds before
            kind = "alone" if alone else "together"
            current = Round(args, mail, [alone] if alone else users, ROUND_OPS[kind], journals,
                            rng)
            stack.callback(current.kill)
            number += 1
        elif now - current.started > ROUND_LIMIT:
            figures["failures"].append("a round of copies ran for more than %d s" % ROUND_LIMIT)
            break
        if alone:
            for line in watch.new_lines(journals[alone]):
                if line == "begin pack":
                    packs.append(now)
                    if look_from and now >= look_from and cut_at > now + PACK_DELAY:
                        cut_at = now + rng.uniform(0, PACK_DELAY)
        time.sleep(min(POLL, max(0.0, cut_at - now)))
    figures["at"] = time.monotonic() - start
    figures["rounds"] = number
    figures["packs"] = len(packs)
    figures["since_pack"] = time.monotonic() - packs[-1] if packs else None
    if after_pack:
        figures["trigger"] = "after a pack" if packs and packs[-1] >= look_from else "no pack came"
    else:
        figures["trigger"] = "anywhere"
    return current


# ---- what the journals and the tables say

def told_numbers(journals):
    """Every message number a user was shown (sent, replied, forwarded), with how often."""
    told = collections.Counter()
    for path in journals:
        for line in journal_lines(path):
            word, _, rest = line.partition(" ")
            if word in ("sent", "forwarded"):
                told[int(rest.split(" ", 1)[0])] += 1
    return told


LOST = {
    "message": re.compile(r"^(?:message|forwarded copy) (\d+) is lost$"),
    "deletion": re.compile(r"^message (\d+) was deleted at a copy but is live$"),
    "note": re.compile(r"^quick note '(.*)' to (\S+) was neither shown nor is waiting$"),
    "damaged": re.compile(r"^(?:message|forwarded copy) (\d+) (?:has the body|is addressed to)"),
}
TWICE = re.compile(r"^message number (\d+) is in EMAIL \d+ times$")


def classify(faults):
    """check.py's faults: what an acknowledged change lost, numbers twice, and the rest (the
    state of the office: records half written, the counter, users online, unreadable tables)."""
    lost = {k: set() for k in LOST}
    twice, rest = set(), []
    for fault in faults:
        for kind, pattern in LOST.items():
            m = pattern.match(fault)
            if m:
                lost[kind].add(m.groups())
                break
        else:
            m = TWICE.match(fault)
            if m:
                twice.add(int(m.group(1)))
            else:
                rest.append(fault)
    return lost, twice, rest


def problems(report):
    from soak import is_problem  # tests/soak/soak.py
    return [line for line in report.splitlines() if is_problem(line)]


def setup_check(args, mail):
    r = run([args.setup, "check", mail], "tavemail-setup check", check=False)
    return r.returncode == 0, r.stdout + r.stderr


def shape(line):
    """A finding with its numbers taken out, to count findings of one kind together."""
    return re.sub(r"\d+", "#", line.split("Date: ")[0].strip())[:110]


def error_log(mail):
    try:
        with open(os.path.join(mail, "error.txt"), encoding="latin-1") as f:
            return [line.rstrip() for line in f]
    except FileNotFoundError:
        return []


def fsck_summary(output):
    """What e2fsck did besides its passes: whether it replayed the journal, and each fix (a
    question answered yes joined to what it asked about). The free block and inode counts of
    the superblock are left out: ext4 does not keep them in its journal, so they are wrong
    after every unclean stop."""
    replayed, fixes = False, []
    for line in output.splitlines():
        line = re.sub(r"^/\S*: ", "", line.strip())
        if line == "recovering journal":
            replayed = True
        elif re.match(r"^\w+\? yes$", line) and fixes:
            fixes[-1] += " " + line
        elif line and not re.match(r"^(Pass \d|e2fsck \d|\d+/\d+ files |\*+ FILE SYSTEM)", line):
            fixes.append(line)
    told = [f for f in fixes if not re.match(r"^Free (blocks|inodes) count wrong \(", f)]
    return ("journal replayed" if replayed else "no journal to replay") + (
        ", %d fix(es): %s" % (len(told), "; ".join(told[:4]) + ("; ..." if len(told) > 4 else ""))
        if told else ", nothing else fixed")


def examine(mail, journals, told):
    """check.py on the tables; a table it cannot even find loses every message."""
    import check  # tests/soak/check.py
    try:
        return classify(check.examine(mail, journals)[1])
    except SystemExit as e:
        lost, twice, rest = classify([])
        lost["message"] = {(str(n),) for n in told}
        return lost, twice, [str(e)]


# ---- one cut

def restart_on(args, image, here, users, before, rng, figures):
    """Mounts the checked copy of the disk, checks it against the journals, runs one round of
    new copies on it and checks again. Returns what was lost and the numbers given twice."""
    after = {u: os.path.join(here, u + ".after.journal") for u in users[:args.restart_copies]}
    journals = list(before.values())
    told = told_numbers(journals)
    with contextlib.ExitStack() as stack:
        device = attach(stack, image)
        point = os.path.join(here, "mnt-after")
        mount(stack, device, point)
        mail = os.path.join(point, "mail")
        lost_at_cut, twice_at_cut, state_at_cut = examine(mail, journals, told)
        figures["state_at_cut"] = collections.Counter(shape(f) for f in state_at_cut)
        sound, report = setup_check(args, mail)
        figures["named"] = problems(report)
        if not sound and not figures["named"]:
            figures["named"] = ["tavemail-setup check failed: " + report.strip()[-300:]]
        log_before = len(error_log(mail))

        restart = Round(args, mail, list(after), args.restart_ops, after, rng)
        stack.callback(restart.kill)
        restart.wait(ROUND_LIMIT)
        figures["failures"] += ["after the cut: " + f for f in restart.failures()]
        new_log = error_log(mail)[log_before:]
        figures["repaired"] = [l[len("Repaired: "):] for l in new_log if l.startswith("Repaired: ")]
        errors = [l for l in new_log if l.startswith("System Error: ")]
        if errors:
            figures["failures"].append("the copies after the cut logged %d system error(s): %s"
                                       % (len(errors), "; ".join(errors[:3])))
        sound, report = setup_check(args, mail)
        if not sound:
            figures["failures"].append("tavemail-setup check after the restart round:\n" +
                                       "\n".join(problems(report) or [report.strip()]))
        journals += list(after.values())
        lost_after, twice_after, state_after = examine(mail, journals, told)
        if state_after:
            figures["failures"].append("check.py after the restart round: " +
                                       "; ".join(state_after[:8]) +
                                       ("; and %d more" % (len(state_after) - 8)
                                        if len(state_after) > 8 else ""))
    told_twice = {n for n, count in told_numbers(journals).items() if count > 1}
    lost = {k: lost_at_cut[k] | lost_after[k] for k in LOST}
    return lost, twice_at_cut | twice_after | told_twice


def one_cut(args, wb, n, setting, work):
    rng = random.Random(args.seed * 1000 + n)
    after_pack = n % 2 == 0
    here = os.path.join(work, "cut-%d" % n)
    os.makedirs(here)
    users = ["U%d" % (i + 1) for i in range(args.copies)]
    before = {u: os.path.join(here, u + ".journal") for u in users}
    image = os.path.join(here, "disk-as-cut.img")
    figures = {"cut": n, "setting": setting, "failures": []}

    with contextlib.ExitStack() as stack:
        backing = os.path.join(here, "disk.img")
        with open(backing, "wb") as f:
            f.truncate(args.size_mb << 20)
        stack.callback(quietly, os.unlink, backing)
        device = attach(stack, backing)
        run([tool("mkfs.ext4"), "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0",
             device], "mkfs.ext4")
        point = os.path.join(here, "mnt")
        mount(stack, device, point)
        if n == 1:
            print("ext4 on %s, mounted with %s" % (device, mount_options(point)))
        wb.use(setting)
        mail = os.path.join(point, "mail")
        run([args.driver, "prepare", mail, str(args.copies)], "soak_driver prepare")
        # The office was set up long before the day's work: on the disk before any copy starts.
        run(["sync", "--file-system", mail], "sync of the prepared office")
        with contextlib.ExitStack() as copies:
            current = work_until_cut(args, copies, mail, users, before, rng, after_pack, figures)
            cut = current.stop()
            if args.sync_at_cut:
                run(["sync", "--file-system", mail], "sync at the cut")
            shut_down(point)
            if not wait_for(lambda: writes_in_flight(device) == 0, 30):
                raise RuntimeError("the loop device still had writes in flight after 30 s")
            run(["cp", "--sparse=always", backing, image], "copy of the disk")
        for u in cut:
            with open(before[u], "a", encoding="latin-1") as f:
                f.write("\nkilled\n")  # ends a line the stop may have left without its end
        figures["stopped"] = len(cut)
    wb.use("machine")

    journals = list(before.values())
    told = told_numbers(journals)
    figures["acknowledged"] = sum(told.values())
    checked = image
    if args.keep:
        checked = os.path.join(here, "disk-checked.img")
        run(["cp", "--sparse=always", image, checked], "copy of the disk image")
    fsck = run([tool("e2fsck"), "-fy", checked], "e2fsck", check=False)
    figures["fsck"] = "exit %d, %s" % (fsck.returncode, fsck_summary(fsck.stdout + fsck.stderr))
    if fsck.returncode >= 4:
        figures["failures"].append("e2fsck left errors (exit %d):\n%s" %
                                   (fsck.returncode, fsck.stdout[-2000:]))

    figures.update(named=[], repaired=[], state_at_cut=collections.Counter())
    lost = {k: set() for k in LOST}
    twice = {n for n, count in told.items() if count > 1}
    try:
        lost, twice = restart_on(args, checked, here, users, before, rng, figures)
    except (RuntimeError, OSError) as e:  # the copy of the disk could not even be mounted
        figures["failures"].append("after the cut: %s" % e)
        lost["message"] = {(str(n),) for n in told}
    figures["lost"] = sum(len(v) for v in lost.values())
    figures["lost_kinds"] = {k: len(v) for k, v in lost.items() if v}
    figures["lost_examples"] = sorted(int(n) for (n,) in lost["message"])[:5]
    figures["twice"] = len(twice)
    figures["sound"] = not figures["failures"]
    if args.keep:
        with open(os.path.join(work, "keep"), "w"):
            pass
    else:
        os.unlink(image)
    return figures


def print_cut(f, args, wb):
    since = (", the last pack began %.1f s before" % f["since_pack"]
             if f["since_pack"] is not None else "")
    print("cut %d/%d  writeback %s  cut %s at %.1f s (rounds %d, packs by a copy alone %d%s; "
          "copies stopped %d)" % (f["cut"], args.cuts, wb.describe(f["setting"]), f["trigger"],
                                  f["at"], f["rounds"], f["packs"], since, f["stopped"]))
    print("  acknowledged %d, lost %d%s, numbers given twice %d, check named %d, repaired %d, "
          "sound after: %s" % (
              f["acknowledged"], f["lost"],
              " (%s)" % ", ".join("%s %d" % kv for kv in sorted(f["lost_kinds"].items()))
              if f["lost_kinds"] else "", f["twice"], len(f["named"]), len(f["repaired"]),
              "yes" if f["sound"] else "NO"))
    print("  e2fsck: " + f["fsck"])
    if f["lost_examples"]:
        print("  lost messages, the first: " + ", ".join(str(n) for n in f["lost_examples"]))
    for what, items in (("the tables at the cut", f["state_at_cut"]),
                        ("check named", collections.Counter(shape(l) for l in f["named"])),
                        ("repaired", collections.Counter(shape(l) for l in f["repaired"]))):
        for line, count in sorted(items.items())[:8]:
            print("  %s: %s%s" % (what, line, " (%d times)" % count if count > 1 else ""))
    for failure in f["failures"]:
        print("  FAILED: " + failure.rstrip().replace("\n", "\n    "))
    sys.stdout.flush()


def print_table(results, wb):
    print("\n cut  writeback  at (s)  packs  acknowledged   lost  twice  named  repaired  sound")
    for f in results:
        print("%4d  %-9s  %6.1f  %5d  %12d  %5d  %5d  %5d  %8d  %5s" % (
            f["cut"], f["setting"], f["at"], f["packs"], f["acknowledged"], f["lost"],
            f["twice"], len(f["named"]), len(f["repaired"]), "yes" if f["sound"] else "NO"))
    groups = [(s, [f for f in results if f["setting"] == s]) for s in ORDER]
    for name, group in [(s, g) for s, g in groups if g] + [("all", results)]:
        print("%4s  %-9s  %6s  %5d  %12d  %5d  %5d  %5d  %8d  %5s" % (
            "", name, "", sum(f["packs"] for f in group),
            sum(f["acknowledged"] for f in group), sum(f["lost"] for f in group),
            sum(f["twice"] for f in group), sum(len(f["named"]) for f in group),
            sum(len(f["repaired"]) for f in group),
            "%d/%d" % (sum(f["sound"] for f in group), len(group))))


# ---- the run

def preconditions(args):
    if os.geteuid() != 0:
        skip("not root: a loop device and a mount need root")
    if not os.path.exists("/dev/loop-control"):
        skip("no /dev/loop-control: the kernel gives no loop devices here")
    for name in ("losetup", "mkfs.ext4", "e2fsck", "mount", "umount"):
        if not tool(name):
            skip("no %s on this machine" % name)
    with open("/proc/filesystems") as f:
        if "ext4" not in f.read().split():
            skip("the kernel has no ext4")
    try:
        import dbfread  # noqa: F401  (check.py reads the tables with it)
    except ImportError:
        skip("no python3-dbfread to read the tables with")
    if args.writeback != "machine" and not os.access(VM + EXPIRE, os.W_OK):
        skip("the writeback settings in /proc/sys/vm cannot be changed here")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--driver", required=True)
    parser.add_argument("--setup", required=True)
    parser.add_argument("--cuts", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=40,
                        help="the cut comes within this many seconds of work (at least 1)")
    parser.add_argument("--restart-copies", type=int, default=0,
                        help="copies in the round after the cut (default: half of --copies)")
    parser.add_argument("--restart-ops", type=int, default=10,
                        help="operations of each copy in the round after the cut")
    parser.add_argument("--writeback", choices=ORDER + ("all",), default="all")
    parser.add_argument("--size-mb", type=int, default=256)
    parser.add_argument("--keep", action="store_true",
                        help="keep each cut's disk image, as cut and as checked, and journals")
    parser.add_argument("--sync-at-cut", action="store_true",
                        help="a check of this script: sync between the stop and the cut, so "
                             "that nothing may be lost")
    parser.add_argument("--time-limit", type=int, default=0,
                        help="seconds for the whole run; 0 for none")
    args = parser.parse_args()
    args.seconds = max(args.seconds, 1.01)
    args.restart_copies = min(args.restart_copies or max(1, args.copies // 2), args.copies)
    args.driver, args.setup = os.path.abspath(args.driver), os.path.abspath(args.setup)

    def interrupted(signum, frame):
        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(s, signal.SIG_IGN)  # the teardown runs to its end
        raise Interrupted(signal.Signals(signum).name)

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGALRM):
        signal.signal(s, interrupted)
    if args.time_limit:
        signal.alarm(args.time_limit)

    results, failures, wb, lock, work = [], [], None, None, None
    try:
        preconditions(args)
        base = os.environ.get("TAVEMAIL_TEST_TMP") or tempfile.gettempdir()
        os.makedirs(base, exist_ok=True)
        lock = take_lock()
        clear_leftovers(base)
        wb = Writeback()
        work = tempfile.mkdtemp(prefix=PREFIX, dir=base)
        settings = ORDER if args.writeback == "all" else (args.writeback,)
        for n in range(1, args.cuts + 1):
            try:
                f = one_cut(args, wb, n, settings[(n - 1) % len(settings)], work)
            except OSError as e:
                if n == 1 and "losetup" in str(e):
                    skip(str(e))
                raise
            results.append(f)
            print_cut(f, args, wb)
    except Skip as e:
        print("SKIP: %s" % e)
        return SKIPPED
    except Interrupted as e:
        failures.append("interrupted (%s) after %d cuts" % (
            "the time limit" if str(e) == "SIGALRM" else e, len(results)))
    except (RuntimeError, OSError) as e:
        failures.append("%s (in cut %d)" % (e, len(results) + 1))
    finally:
        signal.alarm(0)
        for s in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(s, signal.SIG_IGN)  # the teardown runs to its end
        if wb:
            quietly(wb.restore)
        if work:
            if args.keep:
                print("kept: " + work)
            else:
                shutil.rmtree(work, ignore_errors=True)
        if lock:
            lock.close()
    if results:
        print_table(results, wb)
    for f in failures:
        print("FAILED: " + f)
    bad = [f for f in results if f["lost"] or f["twice"] or not f["sound"]]
    if bad:
        print("FAILED: %d of %d cuts lost acknowledged changes, gave numbers twice or left an "
              "office that was not sound" % (len(bad), len(results)))
    if bad or failures or not results:
        return 1
    print("nothing acknowledged lost, no number twice, every office sound after %d cuts" %
          len(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
