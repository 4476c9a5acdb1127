#!/usr/bin/python3
"""Holds the #include "..." lines of the source tree to the layers of the design: each folder
may include its own headers and those of the folders below it, never one beside it or above.

    programs   main.cpp (tavemail)                      setup/ (tavemail-setup)
    top        navigation
    functions  reading  sending  admin                  (none includes another)
    shared     app
    services   store  screen                            (store on xbase; screen on xbase, term)
    platform   xbase  term                              (neither includes the other)
    base       base

Every offending line is printed as FILE:LINE: the include, and why it is refused; the exit
status is 1 when there is one, 0 when there is none. There are no exceptions.

usage: scripts/layering.py [SRC-DIR]   (default: the src folder beside this script)
"""
import os
import re
import sys

ALLOWED = {
    "base": set(),
    "xbase": {"base"},
    "term": {"base"},
    "store": {"base", "xbase"},
    "screen": {"base", "xbase", "term"},
    "app": {"base", "xbase", "term", "store", "screen"},
}
ALLOWED["reading"] = ALLOWED["app"] | {"app"}
ALLOWED["sending"] = ALLOWED["reading"]
ALLOWED["admin"] = ALLOWED["reading"]
ALLOWED["navigation"] = ALLOWED["reading"] | {"reading", "sending", "admin"}
ALLOWED["main.cpp"] = ALLOWED["navigation"] | {"navigation"}
ALLOWED["setup"] = {"base", "xbase", "term", "store"}

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
SOURCE = (".h", ".cpp")


def folder_of(src, path):
    """The folder a source file belongs to: its first folder below src, or its own name."""
    return os.path.relpath(path, src).split(os.sep)[0]


def offences(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE):
                continue
            path = os.path.join(root, name)
            owner = folder_of(src, path)
            allowed = ALLOWED.get(owner)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1).split("/")[0] if "/" in m.group(1) else owner
                    where = f"{os.path.relpath(path, src)}:{number}: {line.strip()}"
                    if allowed is None:
                        yield f"{where}  ({owner} is no folder of the design)"
                    elif target != owner and target not in allowed:
                        kind = "no folder of the design" if target not in ALLOWED else \
                            "beside or above it"
                        yield f"{where}  ({owner} may not include {target}: {kind})"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    if not os.path.isdir(src):
        print(f"layering: {src}: no such folder", file=sys.stderr)
        return 2
    found = list(offences(src))
    for line in found:
        print(line)
    if found:
        print(f"layering: {len(found)} include line(s) against the layers")
        return 1
    print("layering: every include line keeps to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
