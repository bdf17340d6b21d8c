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

# Flattening (--max-move) shows its own line, named by the file, made
# printable, and clears it; the fixed file is written all the same.
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\nf 1 2 3 4\n' >"$out/bent$(printf '\033')[31m.obj"
bent="$out/bent$(printf '\033')[31m.obj"
ORRIM_PROGRESS_DELAY=0 script -qec "'$orrim' --check '$bent' --fix '$out/flat.obj' --max-move 0.001" /dev/null >"$out/flattening" </dev/null
status=$?
[ "$status" = 0 ] || fail "flattening on a terminal: exit status $status: $(head -c 300 "$out/flattening")"
grep -qF "orrim: flattening $out/bent\\x1b[31m.obj: " "$out/flattening" ||
    fail "flattening on a terminal: no progress line naming the file made printable: $(head -c 600 "$out/flattening" | od -c | head -20)"
LC_ALL=C grep -q "$(printf '\033')\[31m" "$out/flattening" && fail "flattening on a terminal: the file's escape reached the terminal"
grep -q ' flattened, corners moved by up to ' "$out/flattening" || fail "flattening on a terminal: the face was not flattened"
ORRIM_PROGRESS_DELAY=0 "$orrim" --check "$bent" --fix "$out/flat2.obj" --max-move 0.001 >"$out/stdout" 2>"$out/stderr"
[ -s "$out/stderr" ] && fail "flattening: standard error in a file got: $(head -c 300 "$out/stderr")"
cmp -s "$out/flat.obj" "$out/flat2.obj" || fail "flattening: the fixed file differs with and without a terminal"

[ "$failures" = 0 ] && echo "all progress checks passed"
exit "$failures"
