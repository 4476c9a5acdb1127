#!/usr/bin/env bash
# Starts the mail program in the demo directory. The first time, the installer creates the
# directory's tables and asks at the terminal for the first administrator's key name, full
# name and password (the key name and password are what the sign-on asks for).
set -euo pipefail
cd "$(dirname "$0")/.."
for program in build/tavemail build/tavemail-setup; do
    if [ ! -x "$program" ]; then
        echo "$program is not built; run: make build" >&2
        exit 1
    fi
done
if [ ! -f demo/EMAIL.DBF ]; then
    echo "Creating the mail tables in demo/ (first run)."
    build/tavemail-setup init demo
fi
cd demo && exec ../build/tavemail
