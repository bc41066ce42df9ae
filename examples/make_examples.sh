#!/bin/sh
# Makes each example pair from its UTF-8 original in utf8/: NAME.zib, the
# Zibol source, and ocekavano/NAME.txt, its expected output (code page 1250,
# CR LF). The expected texts live in a folder of their own, so that
# converting the examples where they lie makes new files and asks nothing.
# Usage: make_examples.sh path/to/zibol_encode
set -eu
encode=$1
cd "$(dirname "$0")"
for original in utf8/*.txt; do
    name=$(basename "$original" .txt)
    # awk keeps a last line without a line end as it is.
    iconv -f UTF-8 -t CP1250 "$original" | awk 'BEGIN { ORS = "" } { if (NR > 1) print "\r\n"; print }
        END { if (NR > 0 && ends_with_newline) print "\r\n" }' ends_with_newline="$(tail -c 1 "$original" | wc -l)" >"ocekavano/$name.txt"
    "$encode" <"ocekavano/$name.txt" >"$name.zib"
done
