#!/bin/sh
# Runs the converter on the examples in a fresh folder and shows the console
# dialogue, then for each example the first bytes of its Zibol source (hex,
# and as characters, with a dot for a control code) beside the converted text
# (code page 1250 shown as UTF-8 through iconv; where iconv is missing, its
# bytes in hex). Needs only what a bare system has: od, tr and awk.
set -eu
zodidezi=$1
examples=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
cp "$examples"/*.zib "$work"/
cd "$work"

if command -v iconv >/dev/null 2>&1; then
    # shows NAME: the text in code page 1250 as UTF-8, with CR LF as line ends.
    shows() {
        echo "--- $1 (code page 1250, shown as UTF-8) ---"
        iconv -f CP1250 -t UTF-8 "$1" | tr -d '\r' | awk 1
    }
else
    echo "(iconv is not installed, so the converted texts are shown as their code page 1250 bytes in hex)"
    shows() {
        echo "--- $1 (code page 1250 bytes; 0d 0a ends a line) ---"
        od -A x -t x1z -v "$1"
    }
fi

echo "\$ zodidezi '*.zib'"
"$zodidezi" '*.zib'
for source in *.zib; do
    echo
    echo "--- $source: its first 48 bytes (Zibol puts the accented letters on control"
    echo "    codes, shown as dots, and on punctuation; 9b ends a line) ---"
    od -A x -t x1z -v -N 48 "$source"
    shows "${source%.zib}.txt"
done

echo
echo "\$ zodidezi '*.zib' vse.txt"
"$zodidezi" '*.zib' vse.txt
echo
shows vse.txt
