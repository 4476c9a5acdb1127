"""Backups taken while the soak's copies work, and what a restore of each must hold.

take() waits until a copy of the round has acknowledged a message, reads every journal (what
was acknowledged before the backup began), and runs `tavemail-setup backup` while the copies go
on. verify() restores each backup into a new directory, which `tavemail-setup check` must call
sound, and in which every message acknowledged before that backup began is in EMAIL exactly
once, unless a reader was deleting it or it may have been archived by then (then it may be
gone from EMAIL, and an archived one is in EARCHIVE), and no number is in EMAIL twice.
"""
import os
import re
import subprocess
import time

from dbfread import DBF

LIMIT = 120  # seconds a backup, a restore or the wait for a first message may take
SENT = re.compile(r"^(?:sent|forwarded) (\d+)")
GONE = re.compile(r"^(?:deleting|deleted) (\d+)")


def journal_text(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read().split("\n")
    except FileNotFoundError:
        return []


def acknowledged(journals):
    acked, gone, archiving = set(), set(), False
    for path in journals:
        for line in journal_text(path):
            if m := SENT.match(line):
                acked.add(int(m.group(1)))
            elif m := GONE.match(line):
                gone.add(int(m.group(1)))
            elif line in ("begin archive", "begin pack"):
                archiving = True
    return acked, gone, archiving


def take(args, directory, journals, work, figures):
    before = sum(len(journal_text(j)) for j in journals)
    deadline = time.monotonic() + LIMIT
    while sum(len(journal_text(j)) for j in journals) <= before + 2:
        if time.monotonic() > deadline:
            return
        time.sleep(0.001)  # polling the journals for work under way, not timing anything
    acked, gone, archiving = acknowledged(journals)
    archive = os.path.join(work, "backup-%d.tar.gz" % len(figures["backups"]))
    started = time.monotonic()
    r = subprocess.run([args.setup, "backup", directory, archive], capture_output=True,
                       text=True, timeout=LIMIT)
    figures["backup_seconds"] = max(figures.get("backup_seconds", 0),
                                    time.monotonic() - started)
    figures["backups"].append({"archive": archive, "acked": acked, "gone": gone,
                               "archiving": archiving, "result": r})


def numbers(path):
    table = DBF(path, load=False, char_decode_errors="replace")
    out = []
    for r in list(table) + list(table.deleted):
        text = (r["MSGNUM"] or "").strip()
        if text.isdigit():
            out.append(int(text))
    return out


def verify(args, work, figures):
    failures = []
    for k, b in enumerate(figures["backups"]):
        if b["result"].returncode != 0:
            failures.append("backup %d failed: %s" % (k, b["result"].stderr.strip()))
            continue
        target = os.path.join(work, "restored-%d" % k)
        r = subprocess.run([args.setup, "restore", b["archive"], target], capture_output=True,
                           text=True, timeout=LIMIT)
        if r.returncode != 0:
            failures.append("restore of backup %d failed: %s" % (k, r.stderr.strip()))
            continue
        r = subprocess.run([args.setup, "check", target], capture_output=True, text=True,
                           timeout=LIMIT)
        if r.returncode != 0:
            failures.append("restore of backup %d is not sound:\n%s" % (k, r.stdout))
        mail = numbers(os.path.join(target, "EMAIL.DBF"))
        archived = set(numbers(os.path.join(target, "EARCHIVE.DBF")))
        for n in sorted(b["acked"]):
            count = mail.count(n)
            if count > 1:
                failures.append("backup %d: message %d is in EMAIL %d times" % (k, n, count))
            elif count == 0 and n not in b["gone"] and not (b["archiving"] and n in archived):
                failures.append("backup %d: message %d, acknowledged before it began, is "
                                "missing" % (k, n))
    return failures
