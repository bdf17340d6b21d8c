#!/bin/sh
# The reference page's table of options lists what orrim --help lists, with
# the same values, in the same order.
set -u
orrim=$1
reference=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$orrim" --help | sed -n 's/^  \(--[a-z-]*\)\( [^ ][^ ]*\)\{0,1\}  .*/\1\2/p' >"$work/help"
sed -n 's/^| `\(--[^`]*\)` |.*/\1/p' "$reference" | sed 's/\\|/|/g' >"$work/documented"
if ! cmp -s "$work/help" "$work/documented"; then
    echo "FAIL: the options in $reference differ from orrim --help:"
    diff "$work/help" "$work/documented"
    exit 1
fi
echo "ok: $(wc -l <"$work/help") options documented as orrim --help lists them"
