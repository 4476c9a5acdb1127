#!/usr/bin/env bash
# Indexes written by our engine, read by Perl's XBase::Index: the same entries in the same
# order, and the same landing place for prefix and soft seeks.
#   ntx_compat.sh NTX_TOOL PERL SOURCE_DIR TEMP_ROOT
set -euo pipefail
tool=$1 perl=$2 src=$3 root=$4
mkdir -p "$root"
work=$(mktemp -d "$root/ntx-compat-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# 3000 entries over a few hundred keys: equal keys, and keys that are prefixes of others.
"$perl" -e 'my @n = qw(AB ABC ABD JONES MARY SMITH ZED);
    for my $i (1 .. 3000) {
        printf "%d\t%-10s%6d\n", $i, $n[$i % 7], ($i * 7919) % 500;
    }' > entries.txt
# The expected order: key bytes, then record number.
LC_ALL=C awk -F'\t' '{ print $2 "|" $1 }' entries.txt > plain.txt

fail=0
check() {  # name expected actual
    if ! cmp -s "$2" "$3"; then
        echo "MISMATCH: $1"; diff "$2" "$3" | head -5; fail=1
    fi
}
for ks in 16 100; do
    pad() { LC_ALL=C awk -F'|' -v ks="$ks" '{ printf "%-" ks "s|%s\n", $1, $2 }'; }
    pad < plain.txt | LC_ALL=C sort -t'|' -k1,1 -k2,2n > all.txt
    pad < plain.txt | LC_ALL=C awk -F'|' '$2 % 3 != 0' | LC_ALL=C sort -t'|' -k1,1 -k2,2n > grown.txt

    "$tool" build built.ntx "$ks" < entries.txt
    "$tool" grow grown.ntx "$ks" < entries.txt
    for kind in built grown; do
        expected=all.txt; [ $kind = grown ] && expected=grown.txt
        "$tool" dump $kind.ntx > ours.txt
        "$perl" "$src/ntx_dump.pl" $kind.ntx > perl.txt
        check "$kind key size $ks: ours" "$expected" ours.txt
        check "$kind key size $ks: XBase::Index" "$expected" perl.txt
        for prefix in AB ABC ABCA JONES M ZED; do
            "$tool" dump $kind.ntx "$prefix" > ours.txt
            "$perl" "$src/ntx_dump.pl" $kind.ntx "$prefix" > perl.txt
            check "$kind key size $ks seek $prefix" ours.txt perl.txt
        done
    done
done
exit $fail
