#!/usr/bin/python3
"""Many copies of the mail program on one directory, each a process of its own.

    soak.py --driver SOAK_DRIVER --setup TAVEMAIL_SETUP [--copies 8] [--ops 6] [--seed 1]
            [--kills 0] [--keep] [--mounts DIR...]

Makes a mail directory with one user per copy (soak_driver prepare), then runs rounds. In
each round every copy's user is signed on by a driver process of its own and performs --ops
randomly chosen operations (seeded; see driver.cpp), all at once on the directory.

Without --kills there is one round. With --kills K there are K rounds with a kill and a last
round without: in each, one copy chosen by the seed is killed with SIGKILL at a random moment
of an operation that writes (send, send to all, read with reply and delete, archive, pack): the
script waits until that copy's journal says it began such an operation, then polls the
journal a random number of times more and kills. Every other round the chosen copy runs
alone, so that its pack is not refused for tables in use. After each round
`tavemail-setup check` must be clean, except after a kill for indexes that carry the "being
updated" mark (the kill interrupted an update of table and index) and a header count one
behind its table (the kill fell between a record and its header): those are counted, and the
next round's copies must put them right on their own (an index rebuilt is said in
error.txt), so that the check after that round is clean. So must they the killed copy's user
left marked online, and, where the killed copy was the last one running, the in-use mark of a
run that did not end cleanly. Damage that the mark does not announce is a failure. The next
round's copy of the killed user signs on and works as any other.

At the end check.py checks the tables against every journal, and `tavemail-setup check` runs
once more. Prints the figures; exit status 0 when nothing was lost.

With --backups a backup is taken while the copies work in every round (backup_during.py);
at the end each is restored into a new directory and checked.

With --mounts each DIR is a mount point of one and the same file system as another client
machine sees it: the mail directory is made as DIR/soak-mail through the first, the copies take
the DIRs in turn (U1 the first, U2 the second, ...), and the checks read through the first.
"""
import argparse
import collections
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import backup_during

HERE = os.path.dirname(os.path.abspath(__file__))
WRITING = ("send", "sendall", "read", "archive", "pack")
SAFETY_LIMIT = 240  # seconds any one copy may take; a real limit, never a pause


def journal_lines(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read().split("\n")[:-1]
    except FileNotFoundError:
        return []


def start_copies(driver, directories, journals, users, ops, seed, env=None):
    """Starts one driver process for each user, at once: {user: Popen}."""
    return {user: subprocess.Popen(
        [driver, "run", directories[user], user, str(ops), str(seed * 100 + i), journals[user]],
        stderr=subprocess.PIPE, env=env) for i, user in enumerate(users)}


def finish_copy(proc):
    """Waits for one copy (SAFETY_LIMIT at most, then kills it): (exit status, its stderr)."""
    try:
        _, err = proc.communicate(timeout=SAFETY_LIMIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
    return proc.returncode, err.decode("cp437", "replace")


def run_round(args, directories, journals, users, seed, victim, rng, figures):
    procs = start_copies(args.driver, directories, journals, users, args.ops, seed)
    if args.backups:
        backup_during.take(args, directories[users[0]], list(journals.values()), args.work,
                           figures)
    killed = False
    if victim is not None:
        start = len(journal_lines(journals[victim]))
        extra = rng.randint(0, 400)
        deadline = time.monotonic() + SAFETY_LIMIT
        proc = procs[victim]
        while proc.poll() is None and time.monotonic() < deadline:
            lines = journal_lines(journals[victim])[start:]
            if any(line[6:] in args.kill_during for line in lines if line.startswith("begin ")):
                if extra == 0:
                    proc.send_signal(signal.SIGKILL)
                    killed = True
                    break
                extra -= 1
            else:
                time.sleep(0.001)  # polling the journal, not timing anything
        proc.wait()
        if killed:
            begun = [l for l in journal_lines(journals[victim]) if l.startswith("begin ")]
            figures["last_kill"] = begun[-1][6:] if begun else "sign-on"
            figures["killed_in"][figures["last_kill"]] += 1
            with open(journals[victim], "a", encoding="latin-1") as f:
                f.write("\nkilled\n")  # ends a line the kill may have cut short
            figures["kills"] += 1
    failed = []
    for user, proc in procs.items():
        status, err = finish_copy(proc)
        if user == victim and killed:
            continue
        if status != 0:
            where = " (through %s)" % directories[user] if args.mounts else ""
            failed.append("%s%s exit %s:\n%s" % (user, where, status, err))
    return failed


MARK_TEXT = "left part-way through an update"
GHOST_TEXT = "is marked online, but no copy of the program is signed on as"
UNCLEAN_TEXT = "the last run of the program did not end cleanly"


def left_by_a_stop(line):
    """What a copy stopped part-way leaves for the next copy to put right: an index marked as
    being updated, a table whose header counts one record less than the file holds (the
    copy stopped between writing a record and the header), its user still marked online, and,
    when it was the last copy running, the in-use mark of a run that did not end cleanly."""
    if MARK_TEXT in line or GHOST_TEXT in line or UNCLEAN_TEXT in line:
        return True
    m = re.search(r": the header says (\d+) records, the file holds (\d+)$", line)
    return bool(m) and int(m.group(2)) == int(m.group(1)) + 1


def is_problem(line):
    # tavemail-setup check prints "FILE: ok, ...", "FILE: warning: ...", advice to reindex, a
    # summary, and "FILE: what is wrong" for each problem.
    name, sep, what = line.partition(": ")
    return (sep and " " not in name and not what.startswith(("ok,", "warning:", "run '")))


def repair_notes(directory):
    try:
        with open(os.path.join(directory, "error.txt"), encoding="latin-1") as f:
            return sum(1 for line in f if line.startswith("Repaired: ") and MARK_TEXT in line)
    except FileNotFoundError:
        return 0


def setup_check(args, directory):
    done = subprocess.run([args.setup, "check", directory], capture_output=True, text=True)
    return done.returncode == 0, done.stdout + done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--setup", required=True)
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--ops", type=int, default=6)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kills", type=int, default=0)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--kill-during", default=",".join(WRITING),
                        help="the operations a kill may interrupt, separated by commas")
    parser.add_argument("--mounts", nargs="+", default=[],
                        help="mount points of one file system, one for each client")
    parser.add_argument("--backups", action="store_true",
                        help="take a backup while the copies work in every round, and restore "
                             "each at the end")
    args = parser.parse_args()
    args.kill_during = set(args.kill_during.split(","))

    base = os.environ.get("TAVEMAIL_TEST_TMP") or tempfile.gettempdir()
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix="soak", dir=base)
    args.work = work
    places = [os.path.join(m, "soak-mail") for m in args.mounts] or [os.path.join(work, "mail")]
    directory = places[0]
    rng = random.Random(args.seed)
    figures = {"kills": 0, "marked": 0, "headers": 0, "ghosts": 0, "unclean": 0, "rounds": 0,
               "last_kill": "",
               "killed_in": collections.Counter(), "marked_in": collections.Counter(),
               "backups": []}
    status = 1
    try:
        subprocess.run([args.driver, "prepare", directory, str(args.copies)], check=True)
        users = ["U%d" % (i + 1) for i in range(args.copies)]
        journals = {u: os.path.join(work, u + ".journal") for u in users}
        directories = {u: places[i % len(places)] for i, u in enumerate(users)}
        failures = []
        for r in range(args.kills + 1):
            victim = rng.choice(users) if r < args.kills else None
            alone = victim is not None and r % 2 == 1
            figures["rounds"] += 1
            failures += run_round(args, directories, journals, [victim] if alone else users,
                                  args.seed * 1000 + r, victim, rng, figures)
            sound, report = setup_check(args, directory)
            if not sound:
                problems = [line for line in report.splitlines() if is_problem(line)]
                unmarked = [line for line in problems if not left_by_a_stop(line)]
                if victim is None or unmarked:
                    failures.append("tavemail-setup check after round %d (a kill during %s):\n%s"
                                    % (r, figures["last_kill"] if victim else "none", report))
                    break
                marked = sum(1 for line in problems if MARK_TEXT in line)
                ghosts = sum(1 for line in problems if GHOST_TEXT in line)
                unclean = sum(1 for line in problems if UNCLEAN_TEXT in line)
                figures["marked"] += marked
                figures["marked_in"][figures["last_kill"]] += marked
                figures["ghosts"] += ghosts
                figures["unclean"] += unclean
                figures["headers"] += len(problems) - marked - ghosts - unclean
                print("round %d: the kill left %d index(es) marked as being updated, %d header "
                      "count(s) behind, %d user(s) marked online, %d unclean end(s)" % (
                          r, marked, len(problems) - marked - ghosts - unclean, ghosts,
                          unclean))
            if failures:
                break
        checked = subprocess.run([sys.executable, os.path.join(HERE, "check.py"), "--kills",
                                  str(figures["kills"]), directory] +
                                 [journals[u] for u in users], capture_output=True, text=True)
        print(checked.stdout + checked.stderr, end="")
        repaired = repair_notes(directory)
        print("copies %d, rounds %d, kills %d, indexes a kill left marked as being updated: %d "
              "found by the check after the round, %d rebuilt by the copies (Repaired: entries "
              "in error.txt); header counts a kill left behind: %d; users a kill left marked "
              "online: %d; runs a kill left not ended cleanly: %d" % (
                  args.copies, figures["rounds"], figures["kills"], figures["marked"], repaired,
                  figures["headers"], figures["ghosts"], figures["unclean"]))
        if figures["kills"]:
            print("kills during: %s; marked indexes after a kill during: %s" % (
                dict(sorted(figures["killed_in"].items())),
                dict(sorted(figures["marked_in"].items()))))
        if args.backups:
            failures += backup_during.verify(args, work, figures)
            print("backups %d taken while the copies worked (the longest %.2f s), each restored "
                  "and checked" % (len(figures["backups"]), figures.get("backup_seconds", 0)))
        if repaired < figures["marked"]:
            failures.append("%d marked indexes but only %d repairs logged in error.txt" %
                            (figures["marked"], repaired))
        for f in failures:
            print("FAILED: " + f)
        if checked.returncode == 0 and not failures:
            sound, report = setup_check(args, directory)
            if sound:
                print("nothing lost")
                status = 0
            else:
                print("FAILED: tavemail-setup check at the end:\n" + report)
    finally:
        if args.keep:
            print("directory kept: " + work + (", mail " + directory if args.mounts else ""))
        else:
            shutil.rmtree(work, ignore_errors=True)
            if args.mounts:
                shutil.rmtree(directory, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
