#!/usr/bin/env bash
# Measures the converter against a plain copy, all in one run, and prints one
# table. Every time is the median of interleaved runs: each tool runs in turn
# with `dd bs=1M` on the same input, so that both see the same machine.
#
# Usage: bench/run.sh [runs]     (runs: at least 7; default 11)
#        BENCH_AGAINST=REV bench/run.sh [runs]
#
# It builds a release binary with the widest kernel this CPU has, and one
# build each with the kernel forced to AVX2 and to scalar. Inputs are made
# reproducibly: Czech-like text from the example sources' words, uniform
# random bytes, text dense in escape codes and line ends (short lines, every
# third word set off by escape sequences), and 5,000 files of 2 KiB. Needs
# bash, cmake, a C++ compiler, awk, dd, cp and /usr/bin/time. The tools that
# a user might take instead (tr, iconv, uconv from icu-devtools) and valgrind
# for the instruction counts each get their rows only where they are found.
# With BENCH_AGAINST set to a git revision, the widest-kernel build of that
# revision gets rows of its own, so that a change is timed against what came
# before it in the same runs.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-11}
[ "$runs" -ge 7 ] || { echo "at least 7 runs" >&2; exit 2; }
big_mib=128
small_mib=16
small_files=5000

# BENCH_DIR: where the inputs and outputs go (a folder on the disk to measure).
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zodidezi-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- builds -----------------------------------------------------------------
kernels=(auto avx2 scalar)
for kernel in "${kernels[@]}"; do
    build=$root/build-bench/$kernel
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DZODIDEZI_KERNEL="$kernel" >/dev/null
    cmake --build "$build" --target zodidezi -j2 >/dev/null
done
binary() { echo "$root/build-bench/$1/zodidezi"; }
against=${BENCH_AGAINST:-}
if [ -n "$against" ]; then
    rm -rf "$root/build-bench/against-src"
    mkdir -p "$root/build-bench/against-src"
    git -C "$root" archive "$against" | tar -x -C "$root/build-bench/against-src"
    cmake -S "$root/build-bench/against-src" -B "$root/build-bench/against" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$root/build-bench/against" --target zodidezi -j2 >/dev/null
fi

# --- inputs -----------------------------------------------------------------
# One MiB of each kind, from a Park-Miller generator with a fixed seed (exact
# in any awk), repeated to the sizes wanted.
# One MiB of Czech-like text from the example sources' words: the seed, the
# longest line, whether some line ends are doubled (empty lines), and
# whether every third word is set off by ESC [1m and ESC [0m.
czech_text() {
    awk -v size=1048576 -v seed="$1" -v width="$2" -v doubled="$3" -v marked="$4" 'BEGIN { RS = "[ \233]+" }
        length($0) > 0 { words[count++] = $0 }
        END {
            x = seed; line = 0
            while (written < size) {
                x = (x * 16807) % 2147483647
                word = words[x % count]
                if (marked && x % 3 == 0) { word = "\033[1m" word "\033[0m" }
                if (line > 0 && line + 1 + length(word) > width) {
                    printf "\233"; written++; line = 0
                    if (doubled && x % 9 == 0) { printf "\233"; written++ }
                } else if (line > 0) {
                    printf " "; written++; line++
                }
                printf "%s", word; written += length(word); line += length(word)
            }
        }' "$root"/examples/*.zib >"$work/words"
    # Cut through a file, not a pipe: awk writes past the cut, and a pipe
    # closed under it would end it with SIGPIPE.
    head -c 1048576 "$work/words"
}
czech_text 1250 72 1 0 >"$work/text.mib"
awk -v size=1048576 'BEGIN {
        x = 1991
        for (i = 0; i < size; i++) { x = (x * 16807) % 2147483647; printf "%c", x % 256 }
    }' >"$work/random.mib"
# Lines of at most 40 characters, every third word marked: about five escape
# codes and two line ends in 64 bytes.
czech_text 1993 40 0 1 >"$work/dense.mib"
kinds=(text random dense)
for kind in "${kinds[@]}"; do
    for mib in $small_mib $big_mib; do
        for ((i = 0; i < mib; i++)); do cat "$work/$kind.mib"; done >"$work/$kind-$mib.zib"
    done
done
mkdir "$work/files"
head -c $((small_files * 2048)) "$work/text-$small_mib.zib" \
    | (cd "$work/files" && split -b 2048 -d -a 4 --additional-suffix=.zib - f)

# --- timing -----------------------------------------------------------------
# Seconds for one run of a command line, with the outputs removed first. The
# line runs in this shell, so no shell start-up is timed.
seconds() {
    rm -rf "$work/out" "$work"/files/*.txt
    local start=$EPOCHREALTIME
    eval "$1" >/dev/null
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the baseline and the tool in turns; prints "tool_median baseline_median".
interleaved() {
    local baseline=$1 tool=$2 i
    : >"$work/t.base"
    : >"$work/t.tool"
    for ((i = 0; i < runs; i++)); do
        seconds "$baseline" >>"$work/t.base"
        seconds "$tool" >>"$work/t.tool"
    done
    echo "$(median <"$work/t.tool") $(median <"$work/t.base")"
}

row() {  # name, input kind, command reading $in and writing $work/out
    local name=$1 kind=$2 command=$3
    local in=$work/$kind-$big_mib.zib
    local result
    result=$(interleaved "dd if='$in' of='$work/out' bs=1M status=none" "${command//IN/$in}")
    awk -v name="$name" -v kind="$kind" -v r="$result" -v mib=$big_mib 'BEGIN {
        split(r, t, " ")
        printf "| %-24s | %-6s | %8.4f | %8.0f | %8.4f | %5.2f |\n", name, kind, t[1], mib * 1.048576 / t[1], t[2], t[1] / t[2] }'
}

cd "$work"
echo "CPU: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo "Inputs: $big_mib MiB each; medians of $runs runs, each in turn with a run of dd bs=1M on the same input"
echo
echo "| tool or kernel           | input  | median s |     MB/s | dd, same runs | × dd  |"
echo "|---|---|---|---|---|---|"
for kind in "${kinds[@]}"; do
    row "dd bs=1M" "$kind" "dd if='IN' of='$work/out' bs=1M status=none"
    # Byte maps that a user might take instead; -c and the substitute
    # callback let them through the codes that code page 1250 lacks.
    if command -v tr >/dev/null; then
        row "tr, 256-byte map" "$kind" "tr '\\000-\\377' '\\200-\\377\\000-\\177' <'IN' >'$work/out'"
    fi
    if command -v iconv >/dev/null; then
        row "iconv -c CP852 to CP1250" "$kind" "iconv -c -f CP852 -t CP1250 <'IN' >'$work/out'"
    fi
    if command -v uconv >/dev/null; then
        row "uconv ibm-852 to 1250" "$kind" \
            "uconv --callback substitute -f ibm-852 -t windows-1250 <'IN' >'$work/out'"
    fi
    row "zodidezi (widest kernel)" "$kind" "'$(binary auto)' 'IN' '$work/out'"
    if [ -n "$against" ]; then
        row "zodidezi at $against" "$kind" "'$(binary against)' 'IN' '$work/out'"
    fi
    row "zodidezi, AVX2 forced" "$kind" "'$(binary avx2)' 'IN' '$work/out'"
    row "zodidezi, scalar forced" "$kind" "'$(binary scalar)' 'IN' '$work/out'"
done

echo
echo "| build | input | instructions per byte (callgrind, $small_mib MiB) |"
echo "|---|---|---|"
if command -v valgrind >/dev/null; then
    for kernel in "${kernels[@]}"; do
        for kind in "${kinds[@]}"; do
            rm -f "$work/out"
            collected=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$(binary "$kernel")" \
                "$work/$kind-$small_mib.zib" "$work/out" 2>&1 >/dev/null | awk '/Collected/ { print $NF }')
            awk -v k="$kernel" -v kind="$kind" -v c="$collected" -v mib=$small_mib 'BEGIN {
                printf "| %s | %s | %.2f |\n", k, kind, c / (mib * 1048576) }'
        done
    done
    echo "(valgrind hides AVX-512: the widest build runs its AVX2 kernel there)"
else
    echo "| - | - | valgrind missing |"
fi

echo
echo "| build | peak RSS, $small_mib MiB text | $big_mib MiB text | $big_mib MiB random | $big_mib MiB dense |"
echo "|---|---|---|---|---|"
for kernel in "${kernels[@]}"; do
    line="| $kernel |"
    for input in text-$small_mib text-$big_mib random-$big_mib dense-$big_mib; do
        rm -f "$work/out"
        line+=" $( { /usr/bin/time -f '%M' "$(binary "$kernel")" "$work/$input.zib" "$work/out" >/dev/null; } 2>&1) KiB |"
    done
    echo "$line"
done

echo
echo "| per-file run over $small_files files of 2 KiB | median s | × cp -r |"
echo "|---|---|---|"
result=$(interleaved "cp -r '$work/files' '$work/out'" "'$(binary auto)' '$work/files/*.zib'")
awk -v r="$result" 'BEGIN { split(r, t, " "); printf "| zodidezi \x27*.zib\x27 | %.4f | %.2f |\n", t[1], t[1] / t[2] }'
awk -v r="$result" 'BEGIN { split(r, t, " "); printf "| cp -r | %.4f | 1.00 |\n", t[2] }'
