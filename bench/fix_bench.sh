#!/bin/sh
# Times `orrim --check` against `orrim --check --fix` side by side, and
# prints both with their ratio: medians of several runs, each check run just
# before the fix of the same model, in wall time, the processor's time (user
# and system) and peak memory (the largest resident size), with the processor
# named. The models: a million-quad OBJ file of which one face in ten is
# bent, and, given the corpus folder (../shared/corpus/fetch.sh fetches it),
# the largest real models the issue names: sweethome3d-furniture's white
# lily, corner bathtub and antique chair. Given another build of orrim (an
# earlier one, say), its fix is timed as well, just after this one's, and
# set against the same check; the two take turns at running first.
#   bench/fix_bench.sh [ORRIM] [RUNS] [CORPUS] [OTHER_ORRIM]
# With ORRIM_PHASES=1 in the environment, orrim writes where one run's time
# and memory go (bench/README.md); this script drops what it writes.
set -eu
orrim=${1:-build/native/bin/orrim}
runs=${2:-5}
corpus=${3:-}
other=${4:-}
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
models="$work/quads.obj"
if [ -n "$corpus" ]; then
    for name in white_lily corner_bathtub antiqueChair; do
        found=$(find "$corpus" -name "$name.obj" | head -n 1)
        [ -n "$found" ] || { echo "no $name.obj under $corpus" >&2; exit 1; }
        models="$models $found"
    done
fi

median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
# Runs orrim once; appends its wall time, processor time and peak memory
# (MB) to $1.wall, $1.cpu, $1.mb. The wall time is taken to the nanosecond
# around it, as a small model takes a few hundredths of a second; time(1)
# gives the processor's time in hundredths, and the peak memory.
timed() {
    into=$1
    program=$2
    shift 2
    start=$(date +%s.%N)
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$program" "$@" >/dev/null 2>&1 || [ $? = 1 ]
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l >>"$into.wall"
    tail -n 1 "$work/time" | awk '{ print $1 + $2 }' >>"$into.cpu"
    tail -n 1 "$work/time" | awk '{ print $3 / 1024 }' >>"$into.mb"
}
ratio() { echo "$1 $2" | awk '{ if ($1 > 0) printf "%.2f", $2 / $1; else printf "-" }'; }

for run in $(seq "$runs"); do
    k=0
    for model in $models; do
        k=$((k + 1))
        timed "$work/check$k" "$orrim" --check "$model"
        # The two builds' fixes take turns at running first after the check:
        # the first run after a check is often the slower.
        if [ -n "$other" ] && [ $((run % 2)) = 0 ]; then
            rm -f "$work/fixed.obj"
            timed "$work/other$k" "$other" --check "$model" --fix "$work/fixed.obj"
        fi
        rm -f "$work/fixed.obj"
        timed "$work/fix$k" "$orrim" --check "$model" --fix "$work/fixed.obj"
        [ -s "$work/fixed.obj" ] || { echo "orrim wrote no fixed copy of $model" >&2; exit 1; }
        if [ -n "$other" ] && [ $((run % 2)) = 1 ]; then
            rm -f "$work/fixed.obj"
            timed "$work/other$k" "$other" --check "$model" --fix "$work/fixed.obj"
        fi
    done
done

echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores; medians of $runs runs, each check just before its fix"
printf '%-16s %9s %9s %9s %9s %9s %9s %7s %7s %7s\n' model "check s" "fix s" "check cpu" "fix cpu" "check MB" "fix MB" "wall x" "cpu x" "MB x"
k=0
for model in $models; do
    k=$((k + 1))
    cw=$(median <"$work/check$k.wall") fw=$(median <"$work/fix$k.wall")
    cc=$(median <"$work/check$k.cpu") fc=$(median <"$work/fix$k.cpu")
    cm=$(median <"$work/check$k.mb") fm=$(median <"$work/fix$k.mb")
    printf '%-16s %9.3f %9.3f %9.2f %9.2f %9.0f %9.0f %7s %7s %7s\n' "$(basename "$model" .obj)" \
        "$cw" "$fw" "$cc" "$fc" "$cm" "$fm" "$(ratio "$cw" "$fw")" "$(ratio "$cc" "$fc")" "$(ratio "$cm" "$fm")"
done
if [ -n "$other" ]; then
    echo "the other build's fix ($other), against the same checks:"
    k=0
    for model in $models; do
        k=$((k + 1))
        cw=$(median <"$work/check$k.wall") ow=$(median <"$work/other$k.wall")
        cc=$(median <"$work/check$k.cpu") oc=$(median <"$work/other$k.cpu")
        cm=$(median <"$work/check$k.mb") om=$(median <"$work/other$k.mb")
        printf '%-16s %9s %9.3f %9s %9.2f %9s %9.0f %7s %7s %7s\n' "$(basename "$model" .obj)" \
            "" "$ow" "" "$oc" "" "$om" "$(ratio "$cw" "$ow")" "$(ratio "$cc" "$oc")" "$(ratio "$cm" "$om")"
    done
fi
