#!/bin/sh
# Times `orrim --check` against `orrim --fix` on a million-quad OBJ file of
# which one face in ten is bent, and prints both side by side with their
# ratio: medians of several runs, the processor named.
#   bench/fix_bench.sh [ORRIM] [RUNS]
set -eu
orrim=${1:-build/native/bin/orrim}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A grid of 1000 x 1000 quads over shared vertices. Every tenth quad takes,
# in place of its third corner, a copy of it lifted by 0.01: a vertex of its own.
side=1000
awk -v n=$side 'BEGIN {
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
seconds() {  # runs the command once, prints its wall time in seconds
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || [ $? = 1 ]
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

: >"$work/check"; : >"$work/fix"
for run in $(seq "$runs"); do
    seconds "$orrim" --check "$work/quads.obj" >>"$work/check"
    seconds "$orrim" --check "$work/quads.obj" --fix "$work/fixed.obj" >>"$work/fix"
done
check=$(median <"$work/check")
fix=$(median <"$work/fix")
echo "processor: $(lscpu | sed -n 's/^Model name: *//p')"
echo "file: $(grep -c '^f' "$work/quads.obj") quads, $(du -m "$work/quads.obj" | cut -f1) MB; medians of $runs runs"
printf 'check  %.3f s\nfix    %.3f s\nratio  %.2f\n' "$check" "$fix" "$(echo "$fix / $check" | bc -l)"
