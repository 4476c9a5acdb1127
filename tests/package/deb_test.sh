#!/bin/sh
# `make deb-test`: the Debian package checked by lintian (no error, no warning), installed with
# apt-get, its documentation in place, two Unix users of one group exchanging mail through the
# installed programs (tests/package/two_users_test.py), the manual pages found by man, and the
# package removed again, leaving no program behind.
# Needs root (apt-get, and the test adds users and a group); skipped otherwise.
# usage: deb_test.sh BUILD-DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "deb-test: SKIP: installing a package and adding users needs root"
    exit 0
fi
deb=$(ls "$build"/tavemail_*.deb | head -n 1)
fail() { echo "deb-test: FAIL: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${Status}' tavemail 2>/dev/null | grep -q 'install ok installed'; then
    fail "a tavemail package is installed already; remove it first"
fi
# Informational tags are not shown and do not fail the test; errors and warnings do.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in $deb"
apt-get install -y -q "$deb" >/dev/null
removed=no
cleanup() { [ "$removed" = yes ] || apt-get remove -y -q tavemail >/dev/null 2>&1 || true; }
trap cleanup EXIT
for f in /usr/bin/tavemail /usr/bin/tavemail-setup; do [ -x "$f" ] || fail "$f missing"; done
doc=/usr/share/doc/tavemail
for f in copyright changelog.gz README.md.gz file-formats.md.gz; do
    [ -f "$doc/$f" ] || fail "$doc/$f missing"
done
for page in tavemail tavemail-setup; do
    path=$(man -w "$page") || fail "man -w $page"
    out=$(man --warnings -l "$path" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "man $page warns: $out"
done
/usr/bin/python3 "$here/two_users_test.py" /usr/bin/tavemail /usr/bin/tavemail-setup
apt-get remove -y -q tavemail >/dev/null
removed=yes
for f in /usr/bin/tavemail /usr/bin/tavemail-setup /usr/share/man/man1/tavemail.1.gz "$doc"; do
    [ ! -e "$f" ] || fail "$f left after removal"
done
echo "deb-test passed: lintian clean, installed, two users exchanged mail, removed"
