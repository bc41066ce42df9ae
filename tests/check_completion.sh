#!/usr/bin/env bash
# Checks the bash completion in a scratch folder: the first argument is
# offered folders and the Zibol sources whose names begin with the typed word
# in any letter case, the second any file.
# Usage: check_completion.sh COMPLETION SCRATCH
set -euo pipefail
# A user's terminal speaks UTF-8, where bash knows the case of Czech letters.
export LC_ALL=C.UTF-8
completion=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/texty" "$scratch/dopisy.zib"
touch "$scratch/a.zib" "$scratch/B.ZIB" "$scratch/c.Zib" "$scratch/a.txt" "$scratch/texty/d.zib" \
    "$scratch/zib" "$scratch/s mezerou.zib" "$scratch/čaj.zib" "$scratch/.skryty.zib"
cd "$scratch"
# shellcheck source=/dev/null
source "$completion"

# offered WORD...: what the completion offers for the words typed, sorted, one a line.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _zodidezi
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
}
failed=0
expect() {
    local what=$1 got=$2 wanted=$3
    if [ "$got" != "$wanted" ]; then
        printf '%s:\n  offered: %s\n  wanted:  %s\n' "$what" "${got//$'\n'/ | }" "${wanted//$'\n'/ | }"
        failed=1
    fi
}
expect "first argument" "$(offered zodidezi '')" $'.skryty.zib\nB.ZIB\na.zib\nc.Zib\ndopisy.zib\ns mezerou.zib\ntexty\nčaj.zib'
expect "first argument, a hidden source" "$(offered zodidezi .s)" '.skryty.zib'
expect "first argument, begun" "$(offered zodidezi a)" 'a.zib'
expect "first argument, begun in the other letter case" "$(offered zodidezi b)" 'B.ZIB'
expect "first argument, begun in capitals" "$(offered zodidezi C.Z)" 'c.Zib'
expect "first argument in a folder, in the other letter case" "$(offered zodidezi texty/D)" 'texty/d.zib'
expect "first argument, a Czech name in the other letter case" "$(offered zodidezi ČA)" 'čaj.zib'
expect "first argument in a folder" "$(offered zodidezi texty/)" 'texty/d.zib'
expect "options" "$(offered zodidezi --)" $'--help\n--version'
expect "second argument" "$(offered zodidezi '*.zib' a)" $'a.txt\na.zib'
expect "after an option" "$(offered zodidezi --help '')" ''
expect "third argument" "$(offered zodidezi a.zib b.txt '')" ''
exit $failed
