#!/bin/sh
# Peak memory of orrim over many scenes (with --check and --report) against its largest single scene:
# orrim holds one scene at a time, so a run over any number of files should
# need about what its largest file needs alone, not their sum. Prints the
# peak resident set size (GNU time's "Maximum resident set size") of:
#   - one 10,000-quad file, and 200 copies of it in one run (--files-from);
#   - a generated corpus of varied files (sizes from a few faces to 200,000
#     quads, triangles, n-gons, lines, many groups or one, some malformed),
#     its largest file alone, and the whole corpus in one run;
# and whether each many-scene run stays within 1.25 x the single peak + 4 MB
# with one job (--jobs 1), and with two jobs within twice that less 4 MB (two
# scenes at a time).
# usage: bench/scene_memory.sh path/to/orrim [corpus size, default 300]
set -eu
orrim=$1
corpus_size=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

peak_kb() {  # jobs, then the arguments, run under GNU time; prints the peak RSS in kB
    jobs=$1
    shift
    /usr/bin/time -f '%M' -o "$work/time" "$orrim" --quiet --check --jobs "$jobs" --report "$work/report.json" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time"
}

# side x side quads over a grid, every seventh corner lifted a little so that
# some are found; group: how many objects the faces are spread over.
quads() {  # side, groups, file
    awk -v n="$1" -v groups="$2" 'BEGIN {
        for (y = 0; y <= n; ++y) for (x = 0; x <= n; ++x)
            printf "v %d %d %g\n", x, y, ((x * 7 + y * 3) % 7 == 0) ? 0.001 * (x % 5) : 0
        for (y = 0; y < n; ++y) {
            if (y % int((n + groups - 1) / groups) == 0) printf "o part_%d\n", y
            for (x = 0; x < n; ++x) {
                a = y * (n + 1) + x + 1
                printf "f %d %d %d %d\n", a, a + 1, a + n + 2, a + n + 1
            }
        }
    }' >"$3"
}

# Triangles, a pentagon fan and lines, with normals and texture indices.
mixed() {  # count, file
    awk -v n="$1" 'BEGIN {
        srand(n)
        for (i = 0; i < n; ++i) printf "v %.6f %.6f %.6f\nvt 0.5 0.5\nvn 0 0 1\n", rand() * 10, rand() * 10, rand()
        print "g mixed"
        for (i = 1; i + 4 <= n; i += 5) {
            printf "f %d/1/1 %d/1/1 %d/1/1\n", i, i + 1, i + 2
            printf "f %d//1 %d//1 %d//1 %d//1 %d//1\n", i, i + 1, i + 2, i + 3, i + 4
            printf "l %d %d\n", i, i + 3
        }
    }' >"$2"
}

compare() {  # what, many-scene peak, single peak, jobs
    limit=$(( $4 * ($3 * 125 / 100 + 4096) - ($4 - 1) * 4096 ))
    verdict="within"
    [ "$2" -le "$limit" ] || { verdict="OVER"; failures=$((failures + 1)); }
    factor=$( [ "$4" -eq 1 ] && echo "1.25" || echo "$4 x 1.25" )
    printf '%-44s %8s kB   %s %s x %s kB + 4 MB = %s kB\n' "$1" "$2" "$verdict" "$factor" "$3" "$limit"
}

echo "processor: $(lscpu | sed -n 's/^Model name: *//p')"
quads 100 1 "$work/quads.obj"
one=$(peak_kb 1 "$work/quads.obj")
mkdir "$work/copies"
i=0
while [ $i -lt 200 ]; do
    cp "$work/quads.obj" "$work/copies/quads_$i.obj"
    echo "$work/copies/quads_$i.obj"
    i=$((i + 1))
done >"$work/copies.txt"
copies=$(peak_kb 1 --files-from "$work/copies.txt")
copies_2=$(peak_kb 2 --files-from "$work/copies.txt")
printf '%-44s %8s kB\n' "one 10,000-quad file" "$one"
compare "200 copies of it" "$copies" "$one" 1
compare "200 copies of it, 2 jobs" "$copies_2" "$one" 2

mkdir "$work/corpus"
i=0
while [ $i -lt "$corpus_size" ]; do
    file=$work/corpus/model_$i.obj
    case $((i % 10)) in
        0) quads $(( (i * 37) % 200 + 2 )) $((i % 13 + 1)) "$file" ;;
        1|2|3) quads $(( (i * 11) % 40 + 1 )) 3 "$file" ;;
        4|5) mixed $(( (i * 53) % 5000 + 5 )) "$file" ;;
        6) quads $(( (i * 7) % 120 + 1 )) 50 "$file" ;;
        7) printf 'v 0 0 0\nv 1 0 0\nf 1 2 9\n' >"$file" ;;  # malformed: read, refused
        *) quads 3 1 "$file" ;;
    esac
    i=$((i + 1))
done
quads 447 20 "$work/corpus/largest.obj"  # about 200,000 quads
ls "$work/corpus"/*.obj >"$work/corpus.txt"
largest=$(peak_kb 1 "$work/corpus/largest.obj")
corpus=$(peak_kb 1 --files-from "$work/corpus.txt")
corpus_2=$(peak_kb 2 --files-from "$work/corpus.txt")
printf '%-44s %8s kB\n' "the corpus's largest file alone" "$largest"
files=$(wc -l <"$work/corpus.txt")
compare "the corpus: $files files in one run" "$corpus" "$largest" 1
compare "the corpus: $files files, 2 jobs" "$corpus_2" "$largest" 2
exit "$failures"
