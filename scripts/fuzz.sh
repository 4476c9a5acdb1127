#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang and runs them side by side on the corpus
# in fuzz/corpus, then prints what each one did: inputs tried, coverage (edges and features),
# corpus size, and the findings (crash, leak, timeout and out-of-memory inputs) it wrote.
#
#   scripts/fuzz.sh BUILD_DIR run SECONDS   each fuzzer for SECONDS (make fuzz)
#   scripts/fuzz.sh BUILD_DIR smoke RUNS    each fuzzer for RUNS inputs (10 s at most) from a
#                                           fixed seed after replaying the corpus (make test)
# New inputs go to BUILD_DIR/corpus/<target>, never into the repository's corpus; findings to
# BUILD_DIR/findings/<target>/; the files made of the inputs to /dev/shm when it is a memory
# file system (FUZZ_SCRATCH names another directory). Exit status 1 when any fuzzer found
# something, 77 (skipped) in smoke mode when there is no clang with libFuzzer.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 3 ] || { [ "$2" != run ] && [ "$2" != smoke ]; }; then
    echo "usage: $0 BUILD_DIR run SECONDS | $0 BUILD_DIR smoke RUNS" >&2
    exit 2
fi
build="$(mkdir -p "$1" && cd "$1" && pwd)"
mode="$2"
amount="$3"
targets=(dbf record ntx ntx_ops workarea expr)

cxx="${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$cxx" ]; then
    echo "fuzz: no clang++ (scripts/deps.sh installs clang-14 and libclang-rt-14-dev)" >&2
    [ "$mode" = smoke ] && exit 77
    exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }

# Index files are 1 KB pages: room for a header and a few pages.
max_len() { case "$1" in ntx | workarea) echo 8192 ;; dbf) echo 4096 ;; *) echo 1024 ;; esac; }

# Processes a fuzzer runs as in run mode, sharing its corpus. An input of the index update
# fuzzer is hundreds of steps of about 30 us each (the engine's B-tree work under the
# sanitizers, not file access), so it takes up to six to try a million inputs in 15 minutes:
# as many as there are cores beside the other fuzzers' one each.
spare=$(($(nproc 2>/dev/null || echo 1) - ${#targets[@]} + 1))
[ "$spare" -lt 1 ] && spare=1
[ "$spare" -gt 6 ] && spare=6
workers() { case "$1" in ntx_ops) echo "$spare" ;; *) echo 1 ;; esac; }

# Each fuzzer makes its own directory for the files made of its inputs under one scratch tree
# (one that ends in a crash cannot remove it, so the whole tree goes when the script ends).
# The tree is on a memory file system where there is one (FUZZ_SCRATCH overrides): a table or
# an index written, synced, renamed and removed thousands of times a second costs no disk
# there, and the engine treats it as the local file system it is.
scratch_base="${FUZZ_SCRATCH:-}"
if [ -z "$scratch_base" ]; then
    scratch_base="$build"
    [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ] &&
        scratch_base=/dev/shm
fi
scratch="$(mktemp -d "$scratch_base/tavemail-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

for t in "${targets[@]}"; do
    work="$build/corpus/$t"
    findings="$build/findings/$t"
    if [ "$mode" = smoke ]; then
        rm -rf "$work"
        limit=(-runs="$amount" -seed=1 -max_total_time=10)
    else
        limit=(-max_total_time="$amount")
        [ "$(workers "$t")" -gt 1 ] && limit+=(-jobs="$(workers "$t")" -workers="$(workers "$t")")
    fi
    mkdir -p "$work" "$findings"
    dict=()
    [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
    logs="$build/logs/$t"
    rm -rf "$logs"
    mkdir -p "$logs"
    (
        cd "$findings"
        find . -maxdepth 1 -type f -name 'before-*' -delete
        touch before-run
        # Workers write a log each (fuzz-N.log) where they start, which libFuzzer copies into
        # its own output when the worker ends.
        cd "$logs"
        TAVEMAIL_TEST_TMP="$scratch" "$build/fuzz_$t" "${limit[@]}" "${dict[@]}" -max_len="$(max_len "$t")" \
            -error_exitcode=1 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
            -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t" >"$build/$t.log" 2>&1 &&
            rc=0 || rc=$?
        echo "$rc" >"$build/$t.rc"
    ) &
done
wait

status=0
printf '%-8s %12s %8s %8s %8s %9s\n' target inputs cov ft corpus findings
for t in "${targets[@]}"; do
    log="$build/$t.log"
    rc=$(cat "$build/$t.rc")
    # The inputs of all workers; the highest figure any of them reached.
    figure() { grep -Eo "$1: [0-9]+" "$log" | cut -d' ' -f2 | sort -n | tail -1 || true; }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{ n += $1 } END { print n }')
    cov=$(figure cov)
    ft=$(figure ft)
    corp=$(figure corp)
    found=$(find "$build/findings/$t" -maxdepth 1 -type f -newer "$build/findings/$t/before-run" \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \
        -o -name 'slow-unit-*' \) | wc -l)
    printf '%-8s %12s %8s %8s %8s %9s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
        "$found"
    if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
        status=1
        echo "--- $t (exit $rc): $log" >&2
        grep -E -A25 'ERROR|property failed|runtime error|deadly|uncaught' "$log" | head -40 >&2 || true
        find "$build/findings/$t" -maxdepth 1 -type f ! -name 'before-run' -newer \
            "$build/findings/$t/before-run" >&2
    fi
done
exit $status
