#!/usr/bin/env bash
# Starts the program in the demo directory, creating the directory's tables the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/tavemail ]; then
    echo "tavemail is not built yet; the installer is: build/tavemail-setup"
    exit 0
fi
if [ ! -f demo/EMAIL.DBF ]; then
    mkdir -p demo
    build/tavemail-setup init demo
fi
cd demo && exec ../build/tavemail
