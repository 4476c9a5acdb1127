#!/usr/bin/python3
"""Trips to the file server: the brick's file operations per send and per read-new-mail
selection, counted by the volume's profile, against the most each may cost.

    trips_test.py [--report] TRIPS-DRIVER MOUNT1 MOUNT2     (run by gluster.py, which gives
                                                            the CLI and the volume's name)

Two copies of the program (tests/netfs/trips_driver.cpp), one on each mount: ANN on MOUNT1
sends, BOB on MOUNT2 reads his new mail. After a warm-up (the first send and the first
selection of each copy), the profile's interval is read around each batch: ANN's sends to BOB
(ten in all, so that BOB has ten new messages), BOB's selections (each lists those ten), ANN's
sends to CAT, and BOB's selections again (his list unchanged, the tables changed by the other
client meanwhile). Each batch's operations per send or selection are printed by fop. The test
fails when the sends or the selections cost more on average than SEND_TARGET and
SELECT_TARGET, not counting the FSYNCs: those put what the copy acknowledges on the server's
disk before it says so, a cost of its own that the figures the targets were set against (taken
before every acknowledgement was synced) did not have. The total is printed too. With
--report it only prints.
"""
import os
import re
import select
import subprocess
import sys
import time

SEND_TARGET = 25
SELECT_TARGET = 80
STEP_LIMIT = 120  # seconds for one batch of a copy

args = sys.argv[1:]
REPORT = "--report" in args
args = [a for a in args if a != "--report"]
if len(args) != 3:
    sys.exit("usage: trips_test.py [--report] TRIPS-DRIVER MOUNT1 MOUNT2")
DRIVER, MOUNT1, MOUNT2 = args
CLI = os.environ["TAVEMAIL_GLUSTER_CLI"].split("\n")
VOLUME = os.environ["TAVEMAIL_GLUSTER_VOLUME"]


def fail(why):
    sys.exit("FAIL: " + why)


def gluster(*words):
    r = subprocess.run(CLI + ["volume", "profile", VOLUME] + list(words), capture_output=True,
                       text=True, timeout=60)
    if r.returncode != 0:
        fail("volume profile %s: %s" % (" ".join(words), (r.stdout + r.stderr).strip()))
    return r.stdout


# A row of the profile's table: %-latency, average, least and most latency (each with its unit),
# calls, fop.
ROW = re.compile(r"^\s*[\d.]+(?:\s+[\d.]+\s+[mun]?s){3}\s+(\d+)\s+([A-Z_]+)\s*$")


def interval():
    """The brick's file operations since the last look, by fop."""
    calls = {}
    for line in gluster("info", "incremental").splitlines():
        m = ROW.match(line)
        if m:
            calls[m.group(2)] = calls.get(m.group(2), 0) + int(m.group(1))
    return calls


class Copy:
    """A trips driver on one mount, told one command at a time."""

    def __init__(self, mount, user):
        self.user = user
        self.p = subprocess.Popen([DRIVER, "run", os.path.join(mount, "mail"), user],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.answer("signon")

    def answer(self, command):
        deadline = time.monotonic() + STEP_LIMIT
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                self.p.kill()
                fail("%s: no answer to %s within %d s" % (self.user, command, STEP_LIMIT))
            ready, _, _ = select.select([self.p.stdout], [], [], left)
            if ready:
                break
        line = self.p.stdout.readline()
        if not line.startswith("done " + command):
            self.p.kill()
            fail("%s: %s ended with %r (exit %s)" % (self.user, command, line, self.p.wait()))
        return line.split()[2:]

    def tell(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        return self.answer(line.split()[0])

    def quit(self):
        self.tell("quit")
        if self.p.wait(timeout=STEP_LIMIT) != 0:
            fail("%s: exit status %d" % (self.user, self.p.returncode))


def shown(calls, n):
    total = sum(calls.values())
    parts = ", ".join("%s %.1f" % (f, c / n) for f, c in
                      sorted(calls.items(), key=lambda kv: (-kv[1], kv[0])))
    return "%.1f (%s)" % (total / n, parts)


def main():
    r = subprocess.run([DRIVER, "prepare", os.path.join(MOUNT1, "mail"), "ANN", "BOB", "CAT"],
                       capture_output=True, text=True, timeout=STEP_LIMIT)
    if r.returncode != 0:
        fail("prepare: " + r.stdout + r.stderr)
    gluster("start")
    ann = Copy(MOUNT1, "ANN")
    bob = Copy(MOUNT2, "BOB")
    try:
        ann.tell("send BOB 2")
        bob.tell("read 1")
        interval()
        totals = {"send": [{}, 0], "selection": [{}, 0]}
        batches = [("sends to BOB", ann, "send BOB 8", 8, "send"),
                   ("selections (BOB's list)", bob, "read 5", 5, "selection"),
                   ("sends to CAT", ann, "send CAT 10", 10, "send"),
                   ("selections after the other client's sends", bob, "read 5", 5, "selection")]
        print("brick file operations per operation, by fop:")
        for what, copy, command, n, kind in batches:
            got = copy.tell(command)
            calls = interval()
            if kind == "selection" and (len(set(got)) != 1 or got[0] == "0"):
                fail("%s: the lists showed %s rows" % (what, " ".join(got)))
            print("  %-45s %s" % (what, shown(calls, n)))
            for fop, c in calls.items():
                totals[kind][0][fop] = totals[kind][0].get(fop, 0) + c
            totals[kind][1] += n
        ann.quit()
        bob.quit()
    finally:
        for c in (ann, bob):
            if c.p.poll() is None:
                c.p.kill()
                c.p.wait()
        gluster("stop")
    def unsynced(kind):
        calls, n = totals[kind]
        return sum(c for fop, c in calls.items() if fop != "FSYNC") / n

    send, selection = unsynced("send"), unsynced("selection")
    print("per send:      " + shown(*totals["send"]) +
          "; without FSYNC %.1f, at most %d" % (send, SEND_TARGET))
    print("per selection: " + shown(*totals["selection"]) +
          "; without FSYNC %.1f, at most %d" % (selection, SELECT_TARGET))
    if REPORT:
        return
    if send > SEND_TARGET:
        fail("a send costs %.1f file operations of the server besides its syncs, more than %d" %
             (send, SEND_TARGET))
    if selection > SELECT_TARGET:
        fail("a selection costs %.1f file operations of the server besides its syncs, more "
             "than %d" % (selection, SELECT_TARGET))
    print("ok")


if __name__ == "__main__":
    main()
