#!/usr/bin/python3
"""File-server faults while copies on two client machines work: the server restarted, a client
lost, the network to a client dropped. Each copy is a soak driver (tests/soak/driver.cpp), a
real headless copy of the program journaling what it acknowledged.

    faults_test.py SOAK_DRIVER TAVEMAIL_SETUP [--keep]

Starts its own GlusterFS volume on loopback mounted twice (gluster.py, with the settings the
program recommends) and makes a mail directory of 8 users through mount 1. Then, for each
fault, a fault round and a quiet round. In the fault round the 8 copies work, U1, U3, U5, U7
through mount 1 and U2, U4, U6, U8 through mount 2, and once each has begun its second
operation the fault strikes:
  restart   the brick process killed with SIGKILL, the server away for RESTART_DOWN seconds,
            then started again. U1 and U2 (one on each client) sit idle at the main menu
            through it, holding their tables open (the server forgets their locks and open
            modes), and so does U3, which packs once the server is back: with U1 and U2 signed
            on, the pack must be refused;
  lost      client 2's FUSE process killed with SIGKILL; its copies can reach nothing more
            (they wait for the server, then end); once they have, it is mounted again;
  network   all TCP traffic of client 2 dropped for CUT_SECONDS seconds (nftables in the
            test's network namespace; where nft cannot run, this fault is skipped with a line
            saying why and the others still run).
Each copy must go on, or end with exactly " the mail directory is not reachable: <error> ":
never the system-error box, never a screen the driver does not know. After the fault round,
`tavemail-setup check` may find only what a stopped copy leaves for the next to put right
(soak.py's rule); the quiet round's copies (all 8, no fault) must put it right, so that the
check after it is clean. After each quiet round check.py holds the tables against every
journal: nothing acknowledged is lost and no message number is there twice, nor shown to two
copies.

Prints per fault: operations acknowledged in the fault round, lost, numbers twice, copies that
ended (how, and in which operation), and the longest stall (the longest real time one operation
of a copy took, from the journals, per client), then the "System Error" entries error.txt got. Exit status 0 when all of it holds, 1 with the failures listed, 77
when the machine cannot run a GlusterFS volume. Bounded by TEST_LIMIT; the volume and every
copy are torn down on every path.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "soak"))
import check  # noqa: E402
import gluster  # noqa: E402
import soak  # noqa: E402

COPIES = 8
FAULT_OPS = 14       # operations of each copy in a fault round
QUIET_OPS = 4        # operations of each copy in the round after it
STARTED_OPS = 2      # the fault strikes once every copy has begun this many operations
RESTART_DOWN = 3     # seconds the server stays away when restarted
CUT_SECONDS = 6      # seconds the network to client 2 stays cut (under the ping timeout)
SERVER_WAIT = 20     # seconds a copy waits for the file server ($TAVEMAIL_SERVER_WAIT)
IDLE = ("U1", "U2")  # held idle at the main menu through the server restart
PACKER = "U3"        # held through it too, then packs beside the idle ones
TEST_LIMIT = 360     # seconds for the whole test, teardown not counted
START_LIMIT = 120    # seconds for every copy of a fault round to begin its operations
ACKNOWLEDGED = ("sent", "forwarded", "deleted", "note")


class Round:
    """One round of copies: who ran through which mount, and what each journaled in it."""

    def __init__(self, test, name, ops, seed):
        self.test, self.name, self.ops, self.seed = test, name, ops, seed
        self.starts = {u: len(soak.journal_lines(test.journals[u])) for u in test.users}
        env = dict(os.environ, TAVEMAIL_SERVER_WAIT=str(SERVER_WAIT),
                   TAVEMAIL_SOAK_HOLD=test.holds)
        self.procs = soak.start_copies(test.args.driver, test.directories, test.journals,
                                       test.users, ops, seed, env)
        self.results = {}
        self.ends = {}

    def lines(self, user):
        """The journal lines the copy wrote in this round."""
        lines = soak.journal_lines(self.test.journals[user])
        return lines[self.starts[user]:self.ends.get(user, len(lines))]

    def begun(self, user):
        return sum(1 for line in self.lines(user) if line.startswith("begin "))

    def wait_for(self, user, words, what):
        """Waits until the copy journals a line that is one of `words` in this round (True), or
        ends (False)."""
        deadline = time.monotonic() + START_LIMIT
        while time.monotonic() < deadline:
            if any(l in words for l in self.lines(user)):
                return True
            if self.procs[user].poll() is not None:
                return False
            time.sleep(0.01)  # polling the journal, not timing anything
        gluster.fail("%s did not %s within %d s" % (user, what, START_LIMIT))

    def wait_started(self):
        """Waits until every copy has begun STARTED_OPS operations (or has ended)."""
        deadline = time.monotonic() + START_LIMIT
        while time.monotonic() < deadline:
            if all(self.procs[u].poll() is not None or self.begun(u) >= STARTED_OPS
                   for u in self.test.users):
                return
            time.sleep(0.01)  # polling the journals, not timing anything
        gluster.fail("the copies had not begun %d operations after %d s" % (STARTED_OPS,
                                                                             START_LIMIT))

    def finish(self, users=None):
        for u in users or self.test.users:
            if u not in self.results:
                self.results[u] = soak.finish_copy(self.procs[u])
                self.ends[u] = len(soak.journal_lines(self.test.journals[u]))

    def outcome(self, user):
        """How the copy's run ended: "went on", "unreachable: TEXT", or a failure and the
        operation it struck."""
        status, err = self.results[user]
        lines = self.lines(user)
        ends = [l[len("unreachable "):] for l in lines if l.startswith("unreachable ")]
        if status == 0 and lines and lines[-1].startswith("done "):
            return "went on"
        if status == 0 and ends:
            return "unreachable: " + ends[-1]
        begun = [l[len("begin "):] for l in lines if l.startswith("begin ")]
        during = " in " + (begun[-1] if begun else "sign-on")
        if status == 5:
            return "system-error box" + during
        if status == 3:
            return "unrecognised screen" + during
        if status == 6 and "logged off" in lines:
            return "logged off by the sysop" + during
        if status == 6:
            return "program ended by itself" + during
        return "exit %s%s" % (status, during)

    def failures(self):
        found = []
        for u in self.test.users:
            how = self.outcome(u)
            if how != "went on" and not how.startswith("unreachable: "):
                err = self.results[u][1].rstrip().split("\n")
                found.append("%s round, %s (client %d): %s\n%s" % (
                    self.name, u, self.test.client_of(u), how, "\n".join(err[:30])))
        return found

    def figures(self):
        acknowledged = sum(1 for u in self.test.users for l in self.lines(u)
                           if l.split(" ", 1)[0] in ACKNOWLEDGED)
        ended = collections.Counter(self.outcome(u) for u in self.test.users
                                    if self.outcome(u) != "went on")
        stall = {1: 0, 2: 0}
        for u in self.test.users:
            for l in self.lines(u):
                if l.startswith("took "):
                    ms = int(l.split()[1])
                    stall[self.test.client_of(u)] = max(stall[self.test.client_of(u)], ms)
        return acknowledged, ended, stall


class FaultTest:
    def __init__(self, args, clients, points, work):
        self.args, self.clients, self.work = args, clients, work
        self.places = [os.path.join(p, "soak-mail") for p in points]
        self.users = ["U%d" % (i + 1) for i in range(COPIES)]
        self.journals = {u: os.path.join(work, u + ".journal") for u in self.users}
        self.holds = os.path.join(work, "holds")
        os.mkdir(self.holds)
        self.directories = {u: self.places[i % 2] for i, u in enumerate(self.users)}
        self.failures = []
        self.faults_seen = set()

    def client_of(self, user):
        return self.places.index(self.directories[user]) + 1

    def system_errors(self):
        """The failure texts of error.txt's "System Error: " entries so far."""
        try:
            with open(os.path.join(self.places[0], "error.txt"), encoding="latin-1") as f:
                return [l.strip()[len("System Error: "):] for l in f
                        if l.startswith("System Error: ")]
        except FileNotFoundError:
            return []

    def setup_check(self):
        return soak.setup_check(self.args, self.places[0])

    def examine(self):
        """check.py's faults (tables against every journal) not seen before."""
        _, faults = check.examine(self.places[0], [self.journals[u] for u in self.users])
        new = [f for f in faults if f not in self.faults_seen]
        self.faults_seen.update(faults)
        return new

    def numbers_shown_twice(self):
        """The message numbers that more than one acknowledgement showed."""
        shown = collections.Counter()
        for u in self.users:
            for line in soak.journal_lines(self.journals[u]):
                word, _, rest = line.partition(" ")
                if word in ("sent", "forwarded"):
                    shown[int(rest.split(" ", 1)[0])] += 1
        return {n for n, k in shown.items() if k > 1}

    def run_fault(self, name, seed, strike):
        """A fault round with `strike` (given the round) and the quiet round after it."""
        twice_before = self.numbers_shown_twice()
        errors_before = len(self.system_errors())
        r = Round(self, name, FAULT_OPS, seed)
        r.wait_started()
        note = strike(r)
        r.finish()
        self.failures += r.failures()
        sound, report = self.setup_check()
        leftovers = []
        if not sound:
            problems = [l for l in report.splitlines() if soak.is_problem(l)]
            unmarked = [l for l in problems if not soak.left_by_a_stop(l)]
            if unmarked:
                self.failures.append("tavemail-setup check after the %s fault:\n%s"
                                     % (name, report))
            leftovers = problems
        quiet = Round(self, name + " quiet", QUIET_OPS, seed + 1)
        quiet.finish()
        self.failures += quiet.failures()
        sound, report = self.setup_check()
        if not sound:
            self.failures.append("tavemail-setup check after the round after the %s fault:\n%s"
                                 % (name, report))
        faults = self.examine()
        twice = self.numbers_shown_twice() - twice_before
        lost = [f for f in faults if " is lost" in f]
        in_email_twice = [f for f in faults if re.search(r"is in EMAIL \d+ times", f)]
        for f in faults:
            self.failures.append("after the %s fault: %s" % (name, f))
        for n in sorted(twice):
            self.failures.append("after the %s fault: message number %d shown to two copies"
                                 % (name, n))
        acknowledged, ended, stall = r.figures()
        line = ("%-8s %s; acknowledged %d, lost %d, numbers twice %d, copies that ended %d%s, "
                "longest stall client 1 %.1f s, client 2 %.1f s; check after the round: %s" % (
                    name, note, acknowledged, len(lost), len(in_email_twice) + len(twice),
                    sum(ended.values()),
                    " (%s)" % ", ".join("%d %s" % (k, how) for how, k in sorted(ended.items()))
                    if ended else "", stall[1] / 1000, stall[2] / 1000,
                    "%d left for the next copies" % len(leftovers) if leftovers else "clean"))
        print(line, flush=True)
        for text in collections.Counter(self.system_errors()[errors_before:]).most_common(8):
            print("    error.txt, %d times: System Error: %s" % (text[1], text[0]))

    # -- the faults

    def hold(self, user, then=""):
        with open(os.path.join(self.holds, user + ".hold"), "w") as f:
            f.write(then)

    def release(self, user):
        os.remove(os.path.join(self.holds, user + ".hold"))

    def restart(self, r):
        for u in IDLE:
            self.hold(u)
        self.hold(PACKER, "pack")
        held = [u for u in IDLE + (PACKER,) if r.wait_for(u, ("held",), "sit at the menu")]
        took = self.clients.restart_server(down=RESTART_DOWN)
        self.release(PACKER)
        told = PACKER in held and r.wait_for(PACKER, ("packed", "not packed"), "pack")
        idle = [u for u in IDLE if u in held and r.procs[u].poll() is None]
        for u in IDLE:
            self.release(u)
        pack = "no pack (%s ended)" % PACKER
        if told:
            pack = "packed" if "packed" in r.lines(PACKER) else "not packed"
        if pack == "packed" and idle:
            self.failures.append("restart round: %s's pack went through while %s sat signed on"
                                 % (PACKER, " and ".join(idle)))
        return "server away %.1f s; the pack after it beside %d idle copies: %s" % (
            took, len(idle), pack)

    def lose(self, r):
        self.clients.lose_client(2)
        r.finish([u for u in self.users if self.client_of(u) == 2])
        self.clients.remount(2)
        return "client 2 lost"

    def cut(self, r):
        began = time.monotonic()
        cut = self.clients.cut_network(2)
        try:
            time.sleep(CUT_SECONDS)  # the partition itself, in real time
        finally:
            self.clients.mend_network()
        return "client 2 cut off %.1f s (%d connections)" % (time.monotonic() - began, cut)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("setup")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    clients = gluster.TwoClients(limit=TEST_LIMIT)
    base = os.environ.get("TAVEMAIL_TEST_TMP") or tempfile.gettempdir()
    with clients as points:
        work = tempfile.mkdtemp(prefix="faults", dir=base)
        try:
            test = FaultTest(args, clients, points, work)
            subprocess.run([args.driver, "prepare", test.places[0], str(COPIES)], check=True,
                           timeout=gluster.STEP_LIMIT)
            test.run_fault("restart", 101, test.restart)
            test.run_fault("lost", 201, test.lose)
            why_not = clients.network_cut_unavailable()
            if why_not:
                print("network fault skipped: " + why_not)
            else:
                test.run_fault("network", 301, test.cut)
            summary, faults = check.examine(test.places[0], list(test.journals.values()))
            print(summary)
            for f in test.failures:
                print("FAILED: " + f)
            if test.failures:
                return 1
            print("every copy went on or ended with the not-reachable line; nothing lost")
            return 0
        finally:
            if args.keep:
                print("journals kept: " + work)
            else:
                shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
