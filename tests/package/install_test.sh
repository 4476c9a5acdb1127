#!/bin/sh
# `cmake --install` into a fresh prefix: both programs in bin, the manual pages in man1 and
# man8, the pages render without a warning from man and groff, and the documentation directory
# holds the copyright file and, compressed, the changelog, the README and the file formats.
# usage: install_test.sh BUILD-DIR
set -eu
build=$1
base=${TAVEMAIL_TEST_TMP:-/tmp}
mkdir -p "$base"
prefix=$(mktemp -d "$base/install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/tavemail bin/tavemail-setup; do
    [ -x "$prefix/$f" ] || fail "$f not installed"
done
for page in share/man/man1/tavemail.1.gz share/man/man8/tavemail-setup.8.gz; do
    [ -f "$prefix/$page" ] || fail "$page not installed"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/$page" 2>&1 >/dev/null) ||
        fail "man $page: $out"
    [ -z "$out" ] || fail "man $page warns: $out"
    out=$(zcat "$prefix/$page" | groff -ww -man -z 2>&1) || fail "groff $page: $out"
    [ -z "$out" ] || fail "groff $page warns: $out"
done
doc=$prefix/share/doc/tavemail
[ -f "$doc/copyright" ] || fail "share/doc/tavemail/copyright not installed"
for f in changelog README.md file-formats.md; do
    gzip -t "$doc/$f.gz" 2>/dev/null || fail "share/doc/tavemail/$f.gz not installed or not gzip"
done
zcat "$doc/changelog.gz" | head -n 1 | grep -q '^tavemail (' || fail "changelog.gz is no changelog"
"$prefix/bin/tavemail-setup" --help | grep -q "tavemail-setup export" || fail "usage"
echo "install test passed"
