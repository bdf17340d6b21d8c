#!/bin/sh
# Times `orrim --check` against `orrim --check --fix --max-move D` (and
# `--fix` alone, to show what flattening adds) on a
# million-quad grid of which one quad in a hundred is bent by 0.00004 to
# 0.001, side by side: medians of several runs, each check run just before
# the fixes, wall time and the processor's time, and what the fix did (faces
# flattened, turned, split, left; vertices moved; the largest move), from
# its report. Prints the processor. Given another build of orrim (an earlier
# one, say), its two fixes are timed as well, taking turns with this one's at
# running first, and set against the same check.
#   bench/flatten_bench.sh [ORRIM] [RUNS] [D] [OTHER_ORRIM]
set -eu
orrim=${1:-build/native/bin/orrim}
runs=${2:-5}
max_move=${3:-0.001}
other=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A grid of 1000 x 1000 quads over shared vertices. One quad in a hundred
# takes, in place of its third corner, a copy of it lifted by 0.00004 to
# 0.001 (the same every time): a vertex of its own.
awk -v n=1000 'BEGIN {
    srand(7)
    for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "v %d %d 0\n", i, j
    grid = (n + 1) * (n + 1); extra = 0
    print "o grid"
    for (j = 0; j < n; j++) for (i = 0; i < n; i++) {
        a = j * (n + 1) + i + 1; b = a + 1; c = b + n + 1; d = a + n + 1
        if ((j * n + i) % 100 == 37) {
            printf "v %d %d %.6g\n", i + 1, j + 1, 0.00004 + (0.001 - 0.00004) * rand()
            extra++
            c = grid + extra
        }
        printf "f %d %d %d %d\n", a, b, c, d
    }
}' >"$work/quads.obj"

median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
timed() {  # into, the program, then the arguments
    into=$1
    program=$2
    shift 2
    start=$(date +%s.%N)
    /usr/bin/time -f '%U %S' -o "$work/time" "$program" "$@" >/dev/null 2>&1 || [ $? = 1 ]
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l >>"$into.wall"
    tail -n 1 "$work/time" | awk '{ print $1 + $2 }' >>"$into.cpu"
}

# The other build's two fixes, when given.
other_fixes() {
    rm -f "$work/fixed.obj"
    timed "$work/other_plain" "$other" --check "$work/quads.obj" --fix "$work/fixed.obj"
    rm -f "$work/fixed.obj"
    timed "$work/other_fix" "$other" --check "$work/quads.obj" --fix "$work/fixed.obj" --max-move "$max_move" \
        --report "$work/other_report.json"
}

for run in $(seq "$runs"); do
    timed "$work/check" "$orrim" --check "$work/quads.obj"
    # The two builds take turns at running first after the check: the first
    # run after a check is often the slower.
    if [ -n "$other" ] && [ $((run % 2)) = 0 ]; then other_fixes; fi
    rm -f "$work/fixed.obj"
    timed "$work/plain" "$orrim" --check "$work/quads.obj" --fix "$work/fixed.obj"
    rm -f "$work/fixed.obj"
    timed "$work/fix" "$orrim" --check "$work/quads.obj" --fix "$work/fixed.obj" --max-move "$max_move" --report "$work/report.json"
    [ -s "$work/fixed.obj" ] || { echo "orrim wrote no fixed copy" >&2; exit 1; }
    if [ -n "$other" ] && [ $((run % 2)) = 1 ]; then other_fixes; fi
done

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores; medians of $runs runs, each check just before its fix; --max-move $max_move"
cw=$(median <"$work/check.wall") fw=$(median <"$work/fix.wall")
cc=$(median <"$work/check.cpu") fc=$(median <"$work/fix.cpu")
pw=$(median <"$work/plain.wall") pc=$(median <"$work/plain.cpu")
printf '%-26s %9s %7s %9s %7s\n' run "wall s" "x check" "cpu s" "x check"
printf '%-26s %9.3f %7.2f %9.2f %7.2f\n' "--check" "$cw" 1 "$cc" 1
printf '%-26s %9.3f %7.2f %9.2f %7.2f\n' "--check --fix" "$pw" "$(echo "$pw / $cw" | bc -l)" "$pc" "$(echo "$pc / $cc" | bc -l)"
printf '%-26s %9.3f %7.2f %9.2f %7.2f\n' "--check --fix --max-move" "$fw" "$(echo "$fw / $cw" | bc -l)" "$fc" "$(echo "$fc / $cc" | bc -l)"
if [ -n "$other" ]; then
    echo "the other build ($other), against the same checks:"
    for kind in plain fix; do
        ow=$(median <"$work/other_$kind.wall") oc=$(median <"$work/other_$kind.cpu")
        label="--check --fix"
        [ "$kind" = fix ] && label="--check --fix --max-move"
        printf '%-26s %9.3f %7.2f %9.2f %7.2f\n' "$label" "$ow" "$(echo "$ow / $cw" | bc -l)" "$oc" "$(echo "$oc / $cc" | bc -l)"
    done
fi
python3 -c '
import json, sys
fix = json.loads(open(sys.argv[1]).readline())["fix"]
print("bent quads: 10000; flattened %d, turned %d, split %d, left %d; vertices moved %d, largest move %.3g, median %.3g" % (
    fix["flattened"], fix["turned"], fix["split"], fix["not_fixed"], fix["vertices_moved"], fix["largest_move"], fix["median_move"]))
' "$work/report.json"
