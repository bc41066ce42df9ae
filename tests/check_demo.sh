#!/bin/sh
# Runs the demo twice, with the system's tools and then with a PATH that has
# every tool the demo uses but iconv, and checks that each run ends well,
# finds every tool it calls, converts the examples to their expected texts,
# and, without iconv, says so and shows the texts in hex.
# Usage: check_demo.sh DEMO PROGRAM EXAMPLES SCRATCH
set -eu
demo=$1
program=$2
examples=$3
scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch/bin"
for tool in sh rm mkdir cp od tr awk; do
    ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done

failed=0
fail() {
    echo "$*"
    failed=1
}
# run NAME PATH: the demo into SCRATCH/NAME with that PATH; its console in SCRATCH/NAME.out.
run() {
    if ! PATH=$2 sh "$demo" "$program" "$examples" "$scratch/$1" >"$scratch/$1.out" 2>&1; then
        fail "the demo ($1) failed:"
        cat "$scratch/$1.out"
    fi
    if grep -q 'not found' "$scratch/$1.out"; then
        fail "the demo ($1) calls a tool that is missing:"
        grep 'not found' "$scratch/$1.out"
    fi
    for text in "$examples"/ocekavano/*.txt; do
        cmp -s "$text" "$scratch/$1/${text##*/}" || fail "the demo ($1) did not make ${text##*/} as expected"
    done
}
run with-iconv "$PATH"
run without-iconv "$scratch/bin"
grep -q '^(iconv is not installed' "$scratch/without-iconv.out" ||
    fail "the demo without iconv does not say why it shows hex"
# pozdrav.txt begins with "Příliš" (50 f8 ed 6c 69 9a in code page 1250).
grep -q '50 f8 ed 6c 69 9a' "$scratch/without-iconv.out" || fail "the demo without iconv shows no converted bytes"
exit $failed
