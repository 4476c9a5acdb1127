#!/usr/bin/python3
"""Checks a mail directory after a soak run against the journals of the copies.

    check.py [--kills N] DIR JOURNAL...

Reads the tables with python3-dbfread (deleted records included) and the journal lines the
driver wrote (see driver.cpp). Holds when:
- no mail or archive record is blank or half written (a number, an addressee and a sender),
  also after kills: new records are appended whole;
- no message number is in EMAIL twice (deleted records included), and the counter is above
  every number in EMAIL and EARCHIVE;
- every message a copy was told was stored ("sent") is in EMAIL exactly once, to its
  addressee, with the body lines as typed; it may be marked deleted or be gone only when its
  reader was deleting it or it was archived (then every archive copy has the body too);
- every forwarded copy is there once in the same way; every message a reader was told was
  deleted is no longer live;
- every quick note that was stored was shown to its addressee or still waits in the slot, or
  another note to the same user was (a note written between another copy's check of the slot
  and its write is overwritten, as the quick note is meant to work: counted); a note to a user
  whose copy was killed may have been shown just before the kill (counted);
- no user is marked online.
Prints the figures on one line; exit status 0 when everything holds, 1 with the faults listed.
examine() gives the figures and the faults to a script that imports this one (a table that
cannot be read at all is one fault, read as holding no records).
"""
import collections
import os
import sys

from dbfread import DBF


def rows(path, faults):
    try:
        table = DBF(path, load=False, char_decode_errors="replace")
        return [(False, r) for r in table] + [(True, r) for r in table.deleted]
    except Exception as e:  # whatever a reader of a damaged header or field list meets
        faults.append("%s: cannot be read: %s" % (os.path.basename(path), e))
        return []


def find(directory, name):
    for entry in os.listdir(directory):
        if entry.upper() == name:
            return os.path.join(directory, entry)
    raise SystemExit("no " + name + " in " + directory)


def examine(directory, journals):
    """The summary line and the list of faults."""
    faults = []
    mail = rows(find(directory, "EMAIL.DBF"), faults)
    archive = rows(find(directory, "EARCHIVE.DBF"), faults)
    users = [r for deleted, r in rows(find(directory, "EMAILUSR.DBF"), faults) if not deleted]
    counter = [r for deleted, r in rows(find(directory, "EMAILNUM.DBF"), faults) if not deleted]

    def number(record):
        text = (record["MSGNUM"] or "").strip()
        return int(text) if text.isdigit() else None

    blank_after_kill = 0  # kept in the summary line: always 0 now
    for table, records in (("EMAIL", mail), ("EARCHIVE", archive)):
        for deleted, r in records:
            if number(r) is None or not (r["ACTNUM"] or "").strip() or not (
                    r["SENDNAME"] or "").strip():
                faults.append("%s: blank or half-written record %r" % (table, dict(r)))

    in_mail = collections.defaultdict(list)
    for deleted, r in mail:
        if number(r) is not None:
            in_mail[number(r)].append((deleted, r))
    in_archive = collections.defaultdict(list)
    for deleted, r in archive:
        if number(r) is not None:
            in_archive[number(r)].append(r)
    for n, found in in_mail.items():
        if len(found) > 1:
            faults.append("message number %d is in EMAIL %d times" % (n, len(found)))
    highest = max(list(in_mail) + list(in_archive) + [0])
    if len(counter) != 1:
        faults.append("EMAILNUM holds %d records" % len(counter))
    elif int(counter[0]["NXTMSGNUM"] or 0) <= highest:
        faults.append("the counter %s is not above the highest number %d" %
                      (counter[0]["NXTMSGNUM"], highest))

    sent, forwarded, notes = [], [], []
    deleting, deleted_told = set(), set()
    shown = collections.defaultdict(set)
    killed = set()
    operations = 0
    for path in journals:
        user = os.path.basename(path).split(".")[0]
        with open(path, encoding="latin-1") as f:
            text = f.read()
        for line in text.split("\n")[:-1]:  # a last line without its end was cut by a kill
            word, _, rest = line.partition(" ")
            if word == "sent":
                n, to, tag, body = rest.split(" ", 3)
                sent.append((int(n), to, tag, body.split("|"), user))
            elif word == "forwarded":
                forwarded.append(int(rest))
            elif word == "deleting" and rest.isdigit():
                deleting.add(int(rest))
            elif word == "deleted" and rest.isdigit():
                deleted_told.add(int(rest))
            elif word == "note":
                to, note = rest.split(" ", 1)
                notes.append((to, note))
            elif word == "shown":
                shown[user].add(rest.upper())
            elif word == "killed":
                killed.add(user)
            elif word == "begin":
                operations += 1

    def body_of(r):
        return [(r["F%d" % i] or "").rstrip() for i in range(1, 11)]

    def expect_stored(n, to, lines, what):
        found = in_mail.get(n, [])
        copies = in_archive.get(n, [])
        may_be_gone = n in deleting or bool(copies)
        if not found and not may_be_gone:
            faults.append("%s %d is lost" % (what, n))
        for deleted, r in found:
            if deleted and not may_be_gone:
                faults.append("%s %d is marked deleted, nobody deleted it" % (what, n))
        for r in [r for _, r in found] + copies:
            if to != "*" and (r["ACTNUM"] or "").strip() != to:
                faults.append("%s %d is addressed to %r, not %s" % (what, n, r["ACTNUM"], to))
            if lines is not None and body_of(r) != lines + [""] * (10 - len(lines)):
                faults.append("%s %d has the body %r, typed %r" % (what, n, body_of(r), lines))

    for n, to, tag, lines, user in sent:
        expect_stored(n, to, lines, "message")
    for n in forwarded:
        expect_stored(n, "*", None, "forwarded copy")
    for n in deleted_told:
        if any(not deleted for deleted, _ in in_mail.get(n, [])):
            faults.append("message %d was deleted at a copy but is live" % n)

    waiting = {(r["USERNAME"] or "").strip(): (r["QMSG"] or "").strip().upper() for r in users}
    notes_unsure = notes_overwritten = 0
    delivered = collections.defaultdict(int)
    for to, note in notes:
        if note.upper() in shown[to] or waiting.get(to) == note.upper():
            delivered[to] += 1
    for to, note in notes:
        if note.upper() in shown[to] or waiting.get(to) == note.upper():
            continue
        if delivered[to]:
            notes_overwritten += 1  # another copy's note to the same user came in between
        elif to in killed:
            notes_unsure += 1
        else:
            faults.append("quick note %r to %s was neither shown nor is waiting" % (note, to))
    for r in users:
        if (r["WONLINE"] or "").strip().upper() != "N":
            faults.append("user %s is still marked online" % r["USERNAME"].strip())

    summary = ("operations %d, journals %d, messages sent %d, forwarded %d, quick notes %d "
          "(%d overwritten by a later note, %d to a killed copy's user not provable), mail records %d, archive records %d, "
          "blank records left by a kill %d, faults %d" % (operations, len(journals), len(sent), len(forwarded), len(notes),
                         notes_overwritten, notes_unsure, len(mail), len(archive), blank_after_kill, len(faults)))
    return summary, faults


def main(directory, journals, kills):
    summary, faults = examine(directory, journals)
    print(summary)
    for fault in faults[:50]:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    kills = 0
    if args[:1] == ["--kills"]:
        kills, args = int(args[1]), args[2:]
    if not args:
        raise SystemExit("usage: check.py [--kills N] DIR JOURNAL...")
    sys.exit(main(args[0], args[1:], kills))
