#!/usr/bin/python3
"""Checks DBF files against independent libraries (Debian's python3-dbf and python3-dbfread).

usage: dbf_compat.py DBF_TOOL from-python-dbf | to-dbfread

from-python-dbf: a dBASE III table written by python-dbf is dumped, appended to and changed
    by the engine (through dbf_tool); python-dbf and dbfread then read the engine's changes.
to-dbfread: a table created and filled by the engine is read by dbfread (and python-dbf)
    with the right fields, types, widths, values and deletion flags.
Exit status 77 means a library is missing (the test is skipped).
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import dbf
    import dbfread
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)

TOOL = sys.argv[1]
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def tool(*args):
    r = subprocess.run([TOOL, *args], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"dbf_tool {' '.join(args)} failed: {r.stderr}")
    return r.stdout


def dump(path):
    fields, records = [], []
    for line in tool("dump", path).splitlines():
        if line.startswith("FIELD "):
            name, typ, length, dec = line.split()[1:]
            fields.append((name, typ, int(length), int(dec)))
        elif line.startswith("COUNT "):
            count = int(line.split()[1])
        else:
            head, _, rest = line.partition(" [")
            recno, flag = head[:-2], head[-1]
            records.append((int(recno), flag, ("[" + rest)[1:-1].split("] [")))
    check("dump count", count, len(records))
    return fields, records


def dbfread_fields(path):
    return [(f.name, f.type, f.length, f.decimal_count) for f in dbfread.DBF(path).fields]


def from_python_dbf(d):
    path = os.path.join(d, "PEOPLE.DBF")
    t = dbf.Table(path, "name C(12); amount N(8,2); count N(5,0); when D; ok L",
                  dbf_type="db3")
    t.open(dbf.READ_WRITE)
    t.append(("alpha", 1.25, 7, datetime.date(2026, 12, 20), True))
    t.append(("beta", -3.5, 0, None, False))
    t.append(("gamma", 0, 123, datetime.date(1999, 1, 31), True))
    dbf.delete(t[1])
    t.close()

    structure = [("NAME", "C", 12, 0), ("AMOUNT", "N", 8, 2), ("COUNT", "N", 5, 0),
                 ("WHEN", "D", 8, 0), ("OK", "L", 1, 0)]
    fields, records = dump(path)
    check("structure read by the engine", fields, structure)
    check("records read by the engine", records, [
        (1, " ", ["alpha       ", "    1.25", "    7", "20261220", "T"]),
        (2, "*", ["beta        ", "   -3.50", "    0", "        ", "F"]),
        (3, " ", ["gamma       ", "    0.00", "  123", "19990131", "T"]),
    ])

    check("append", tool("append", path, "name=engine row", "amount=-12.75", "count=42",
                         "when=20270101", "ok=T").strip(), "4")
    tool("replace", path, "1", "name=changed", "ok=F", "when=")
    tool("recall", path, "2")
    tool("delete", path, "3")

    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    rows = [(r.name.rstrip(), r.amount, r.count, r.when, r.ok, dbf.is_deleted(r)) for r in t]
    t.close()
    check("python-dbf reads the engine's changes", rows, [
        ("changed", 1.25, 7, None, False, False),
        ("beta", -3.5, 0, None, False, False),
        ("gamma", 0, 123, datetime.date(1999, 1, 31), True, True),
        ("engine row", -12.75, 42, datetime.date(2027, 1, 1), True, False),
    ])
    table = dbfread.DBF(path, load=True)
    check("dbfread structure", dbfread_fields(path), structure)
    check("dbfread live names", [r["NAME"] for r in table.records],
          ["changed", "beta", "engine row"])
    check("dbfread deleted names", [r["NAME"] for r in table.deleted], ["gamma"])

    # python-dbf appends after the engine did: both keep the same count and end mark.
    t = dbf.Table(path)
    t.open(dbf.READ_WRITE)
    t.append(("from python", 2, 2, datetime.date(2026, 1, 2), False))
    t.close()
    fields, records = dump(path)
    check("engine sees python's append", records[-1],
          (5, " ", ["from python ", "    2.00", "    2", "20260102", "F"]))


def to_dbfread(d):
    path = os.path.join(d, "MADE.DBF")
    before = datetime.date.today()
    tool("create", path, "key:C:10", "msgnum:C:6", "total:N:9:3", "small:N:1", "sent:D",
         "read:L", "body:C:254")
    tool("append", path, "key=AB", "msgnum=    17", "total=-1234.5", "small=9", "sent=20261220",
         "read=T", "body=" + "x" * 300)
    tool("append", path, "key=ABC", "total=0.001", "read=F")
    tool("append", path, "key=GONE", "small=1")
    tool("delete", path, "3")
    tool("append", path)  # a blank record

    with open(path, "rb") as f:
        raw = f.read()
    check("version byte", raw[0], 3)
    check("header count", int.from_bytes(raw[4:8], "little"), 4)
    check("end-of-file mark", raw[-1], 0x1A)
    stamps = {(day.year - 1900, day.month, day.day) for day in (before, datetime.date.today())}
    if tuple(raw[1:4]) not in stamps:
        failures.append(f"header date {tuple(raw[1:4])} is not today {sorted(stamps)}")

    check("dbfread structure", dbfread_fields(path), [
        ("KEY", "C", 10, 0), ("MSGNUM", "C", 6, 0), ("TOTAL", "N", 9, 3), ("SMALL", "N", 1, 0),
        ("SENT", "D", 8, 0), ("READ", "L", 1, 0), ("BODY", "C", 254, 0)])
    table = dbfread.DBF(path, load=True)
    live = [dict(r) for r in table.records]
    check("dbfread live count", len(live), 3)
    check("dbfread first record", live[0], {
        "KEY": "AB", "MSGNUM": "    17", "TOTAL": -1234.5, "SMALL": 9,
        "SENT": datetime.date(2026, 12, 20), "READ": True, "BODY": "x" * 254})
    check("dbfread second record", (live[1]["KEY"], live[1]["TOTAL"], live[1]["SENT"],
                                     live[1]["READ"]), ("ABC", 0.001, None, False))
    check("dbfread blank record", (live[2]["KEY"], live[2]["TOTAL"], live[2]["SENT"],
                                    live[2]["READ"]), ("", None, None, None))
    check("dbfread deleted", [r["KEY"] for r in table.deleted], ["GONE"])

    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    check("python-dbf count", len(t), 4)
    check("python-dbf deleted flags", [dbf.is_deleted(r) for r in t], [False, False, True, False])
    t.close()

    check("pack", tool("pack", path).strip(), "3")
    table = dbfread.DBF(path, load=True)
    check("dbfread after pack", [r["KEY"] for r in table.records], ["AB", "ABC", ""])
    check("dbfread deleted after pack", len(table.deleted), 0)

    # The in-use mark that running copies keep in header byte 12 of their setup table, a
    # reserved byte: both libraries read the table as before, python-dbf's append leaves the
    # byte as it found it, and the engine reads python-dbf's record.
    with open(path, "r+b") as f:
        f.seek(12)
        f.write(b"\x01")
    table = dbfread.DBF(path, load=True)
    check("dbfread with the in-use mark", [r["KEY"] for r in table.records], ["AB", "ABC", ""])
    t = dbf.Table(path)
    t.open(dbf.READ_WRITE)
    check("python-dbf with the in-use mark", [r.key.rstrip() for r in t], ["AB", "ABC", ""])
    t.append({"key": "PY"})
    t.close()
    with open(path, "rb") as f:
        check("the in-use mark after python-dbf's append", f.read()[12], 1)
    check("the engine reads python-dbf's append", dump(path)[1][-1][2][0], "PY        ")


def main():
    scenarios = {"from-python-dbf": from_python_dbf, "to-dbfread": to_dbfread}
    if len(sys.argv) != 3 or sys.argv[2] not in scenarios:
        raise SystemExit(__doc__)
    base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
    os.makedirs(base, exist_ok=True)
    d = tempfile.mkdtemp(prefix="dbf-compat-", dir=base)
    try:
        scenarios[sys.argv[2]](d)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("ok")


main()
