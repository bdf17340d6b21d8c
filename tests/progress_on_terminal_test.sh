#!/bin/sh
# orrim shows its progress reading a scene file only where a person watches
# it: on a terminal (a pseudo-terminal here, made by script), once the read
# has taken the delay set (ORRIM_PROGRESS_DELAY, one second unless set), and
# it clears the line when done. Standard error that is a file gets none.
set -u
orrim=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

awk 'BEGIN { for (i = 0; i < 200000; ++i) printf "v %d 0 0\nv %d 1 0\nv %d 1 1\nf -3 -2 -1\n", i, i, i }' >"$out/scene.obj"

ORRIM_PROGRESS_DELAY=0 script -qec "'$orrim' '$out/scene.obj'" /dev/null >"$out/terminal" </dev/null
status=$?
[ "$status" = 0 ] || fail "on a terminal: exit status $status"
grep -q "orrim: reading $out/scene.obj: [0-9]*%" "$out/terminal" || fail "on a terminal: no progress line: $(head -c 300 "$out/terminal")"
# Blanked over and the cursor back at the line's start before what follows.
cr=$(printf '\r')
LC_ALL=C grep -q "$cr   *$cr" "$out/terminal" || fail "on a terminal: the progress line is not cleared"
grep -q '^Message: No non-planar surfaces found' "$out/terminal" || fail "on a terminal: no message line"

ORRIM_PROGRESS_DELAY=0 "$orrim" "$out/scene.obj" >"$out/stdout" 2>"$out/stderr"
[ -s "$out/stderr" ] && fail "standard error in a file got: $(head -c 300 "$out/stderr")"
grep -q 'reading' "$out/stdout" && fail "standard output got the progress line"

# A read shorter than the delay shows nothing, even on a terminal.
ORRIM_PROGRESS_DELAY=60 script -qec "'$orrim' '$out/scene.obj'" /dev/null >"$out/quick" </dev/null
grep -q 'reading' "$out/quick" && fail "a quick read showed progress"

[ "$failures" = 0 ] && echo "all progress checks passed"
exit "$failures"
