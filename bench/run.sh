#!/usr/bin/env bash
# Measures the converter against a plain copy, all in one run, and prints its
# tables. Every time is the median of interleaved runs: each tool runs in turn
# with `dd bs=1M` on the same input, so that both see the same machine. Beside
# that table, the kernels alone in memory (kernel_bench): GB/s per kernel and
# input, the median of as many runs of it, each one pass over 32 MiB.
#
# Usage: bench/run.sh [runs]     (runs: at least 7; default 11)
#        BENCH_AGAINST=REV bench/run.sh [runs]
#
# It builds a release binary with the widest kernel this CPU has, and one
# build each with the kernel forced to AVX2 and to scalar. Inputs are made
# reproducibly, none repeating itself (a repeated stretch teaches the branch
# predictor the input): Czech-like text from the example sources' words,
# uniform random bytes, text dense in escape codes and line ends (short lines,
# every third word set off by escape sequences), and 5,000 files of 2 KiB. Needs
# bash, cmake, a C++ compiler, awk, dd, cp and /usr/bin/time. The tools that
# a user might take instead (tr, iconv, uconv from icu-devtools) and valgrind
# for the instruction counts each get their rows only where they are found.
# With BENCH_AGAINST set to a git revision, the widest-kernel build of that
# revision gets rows of its own, and so do its kernels in memory (this
# kernel_bench built on that revision's library), so that a change is timed
# against what came before it in the same runs.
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
cmake --build "$root/build-bench/auto" --target kernel_bench -j2 >/dev/null
binary() { echo "$root/build-bench/$1/zodidezi"; }
kernel_benches=("$root/build-bench/auto/bench/kernel_bench")
kernel_labels=("")
against=${BENCH_AGAINST:-}
if [ -n "$against" ]; then
    rm -rf "$root/build-bench/against-src"
    mkdir -p "$root/build-bench/against-src"
    git -C "$root" archive "$against" | tar -x -C "$root/build-bench/against-src"
    cmake -S "$root/build-bench/against-src" -B "$root/build-bench/against" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$root/build-bench/against" --target zodidezi -j2 >/dev/null
    # This kernel_bench on that revision's kernels, where its library keeps
    # the kernel contract and the stream sizes that the bench reads.
    cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$root/build-bench/against/CMakeCache.txt")
    if "$cxx" -std=c++17 -O2 -I "$root/build-bench/against-src/src" "$root/bench/kernel_bench.cpp" \
        "$root/build-bench/against/libzodidezi_core.a" -o "$root/build-bench/against/kernel_bench" 2>/dev/null; then
        kernel_benches+=("$root/build-bench/against/kernel_bench")
        kernel_labels+=(" at $against")
    else
        echo "(kernel_bench does not build on $against: its kernels go without rows)" >&2
    fi
fi

# --- inputs -----------------------------------------------------------------
# Each input is made whole, from a Park-Miller generator with a fixed seed
# (exact in any awk), and the smaller ones are its start.
# Czech-like text from the example sources' words: the size, the seed, the
# longest line, whether some line ends are doubled (empty lines), and
# whether every third word is set off by ESC [1m and ESC [0m.
czech_text() {
    awk -v size="$1" -v seed="$2" -v width="$3" -v doubled="$4" -v marked="$5" 'BEGIN { RS = "[ \233]+" }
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
    head -c "$1" "$work/words"
    rm "$work/words"
}
big=$((big_mib * 1048576))
czech_text $big 1250 72 1 0 >"$work/text-$big_mib.zib"
awk -v size=$big 'BEGIN {
        x = 1991
        for (i = 0; i < size; i++) { x = (x * 16807) % 2147483647; printf "%c", x % 256 }
    }' >"$work/random-$big_mib.zib"
# Lines of at most 40 characters, every third word marked: about five escape
# codes and two line ends in 64 bytes.
czech_text $big 1993 40 0 1 >"$work/dense-$big_mib.zib"
kinds=(text random dense)
for kind in "${kinds[@]}"; do
    head -c $((small_mib * 1048576)) "$work/$kind-$big_mib.zib" >"$work/$kind-$small_mib.zib"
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

# The kernels in memory: each build's kernel_bench in turn, one timed pass
# (after one that is not counted) over the first 32 MiB of every input.
kernel_mib=32
: >"$work/kernels.raw"
for ((i = 0; i < runs; i++)); do
    for b in "${!kernel_benches[@]}"; do
        inputs=()
        for kind in "${kinds[@]}"; do inputs+=("$kind=$work/$kind-$big_mib.zib"); done
        "${kernel_benches[$b]}" --raw --passes 1 --mib $kernel_mib "${inputs[@]}" \
            | awk -v label="${kernel_labels[$b]}" 'label == "" || $1 != "memcpy" { print $1 label "\t" $2 "\t" $3 }' \
                >>"$work/kernels.raw"
    done
done
echo
echo "Kernels in memory: the first $kernel_mib MiB of each input in 16 KiB pieces, from a 256 KiB block as"
echo "read; GB/s of input, medians of $runs runs (memcpy: the pieces copied as they are)"
echo
echo "| kernel | text GB/s | random GB/s | dense GB/s |"
echo "|---|---|---|---|"
awk -F '\t' -v bytes=$((kernel_mib * 1048576)) -v kinds="${kinds[*]}" '
    function median(list,    v, n, i, j, t) {
        n = split(list, v, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    !($1 in seen) { seen[$1] = 1; order[++rows] = $1 }
    { times[$1, $2] = times[$1, $2] " " $3 }
    END {
        split(kinds, kind, " ")
        for (r = 1; r <= rows; r++) {
            line = "| " order[r] " |"
            for (k = 1; k in kind; k++) line = line sprintf(" %.2f |", bytes / median(times[order[r], kind[k]]) / 1e9)
            print line
        }
    }' "$work/kernels.raw"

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
