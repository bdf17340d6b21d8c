#!/bin/sh
# Times `orrim --check` against `orrim --check --fix` on a million-quad OBJ
# file of which one face in ten is bent, and prints both side by side with
# their ratio: medians of several runs, in wall time and in the processor's
# time (user and system), with the processor named.
#   bench/fix_bench.sh [ORRIM] [RUNS]
set -eu
orrim=${1:-build/native/bin/orrim}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A grid of 1000 x 1000 quads over shared vertices. Every tenth quad takes,
# in place of its third corner, a copy of it lifted by 0.01: a vertex of its own.
awk -v n=1000 'BEGIN {
    for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "v %d %d 0\n", i, j
    grid = (n + 1) * (n + 1); extra = 0
    print "o grid"
    for (j = 0; j < n; j++) for (i = 0; i < n; i++) {
        a = j * (n + 1) + i + 1; b = a + 1; c = b + n + 1; d = a + n + 1
        if ((j * n + i) % 10 == 9) {
            printf "v %d %d 0.01\n", i + 1, j + 1
            extra++
            c = grid + extra
        }
        printf "f %d %d %d %d\n", a, b, c, d
    }
}' >"$work/quads.obj"

median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
# Runs orrim once; appends its wall time to $1.wall and its processor time to $1.cpu.
timed() {
    into=$1
    shift
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$orrim" "$@" >/dev/null 2>&1 || [ $? = 1 ]
    tail -n 1 "$work/time" | awk '{ print $1 }' >>"$into.wall"
    tail -n 1 "$work/time" | awk '{ print $2 + $3 }' >>"$into.cpu"
}

for run in $(seq "$runs"); do
    timed "$work/check" --check "$work/quads.obj"
    timed "$work/fix" --check "$work/quads.obj" --fix "$work/fixed.obj"
done
[ -s "$work/fixed.obj" ] || { echo "orrim wrote no fixed file" >&2; exit 1; }
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
echo "file: $(grep -c '^f' "$work/quads.obj") quads, $(grep -c '^f' "$work/fixed.obj") faces once fixed, $(du -m "$work/quads.obj" | cut -f1) MB; medians of $runs runs"
printf '%-8s %10s %10s\n' "" "wall s" "cpu s"
for what in check fix; do
    printf '%-8s %10.3f %10.3f\n' "$what" "$(median <"$work/$what.wall")" "$(median <"$work/$what.cpu")"
done
printf '%-8s %10.2f %10.2f\n' "fix/check" \
    "$(echo "$(median <"$work/fix.wall") / $(median <"$work/check.wall")" | bc -l)" \
    "$(echo "$(median <"$work/fix.cpu") / $(median <"$work/check.cpu")" | bc -l)"
