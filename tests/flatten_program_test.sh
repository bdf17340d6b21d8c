#!/bin/sh
# orrim --fix --max-move end to end: the usage errors of its options, what
# it prints and reports of the faces it flattened, and the fixed file's
# bytes. A second argument runs orrim through that program (wine, for the
# Windows build).
set -u
. "$(dirname "$0")/program_test_setup.sh"

printf 'v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\nf 1 2 3 4\n' >"$out/lone.obj"

# A distance that is no positive number, and the options without what they
# need: one line on standard error, the status 2, nothing written.
for value in -1 0 nan inf abc 0x10 '' '1 2'; do
    if run "max_move_[$value]" 2 "$out/lone.obj" --fix "$out/x.obj" --max-move "$value"; then
        contains "max_move_[$value]" "$out/stderr" "is not a distance to move vertices (a decimal number greater than 0)"
        [ "$(wc -l <"$out/stderr")" = 1 ] || fail "max_move_[$value]" "more than one line: $(cat "$out/stderr")"
    fi
done
run max_move_without_fix 2 "$out/lone.obj" --max-move 0.001 &&
    contains max_move_without_fix "$out/stderr" "--max-move moves vertices in the copy --fix writes, and no --fix is given"
run keep_faces_without_max_move 2 "$out/lone.obj" --fix "$out/x.obj" --keep-faces &&
    contains keep_faces_without_max_move "$out/stderr" "--keep-faces keeps what --max-move does not flatten"
run max_move_twice 2 "$out/lone.obj" --fix "$out/x.obj" --max-move 0.00001 --max-move 1 &&
    contains max_move_twice "$out/stderr" "--max-move is given twice"
[ -e "$out/x.obj" ] && fail usage "a usage error wrote the fixed file"

# Flattened: said per face and in the totals, reported, and only the v
# lines of moved vertices differ.
if run flattened 0 --check "$out/lone.obj" --fix "$out/flat.obj" --max-move 0.001 --report "$out/report.json"; then
    contains flattened "$out/stdout" "  default:1  line 5  flattened, corners moved by up to 1e-05"
    contains flattened "$out/stdout" "Fixed: 1 flattened (4 vertices moved by up to 1e-05, median 1e-05)"
    contains flattened "$out/report.json" '"fix":{"done":"flattened","pieces":1,"largest_move":'
    contains flattened "$out/report.json" '"moved":[{"corner":1,"vertex":1,"line":1,"from":[0.0,0.0,0.0],"to":[0.0,0.0,-1e-05],"move":'
    contains flattened "$out/report.json" '"flattened":1,"max_move":0.001,"vertices_moved":4,"largest_move":'
    [ "$(tail -n 1 "$out/flat.obj")" = "f 1 2 3 4" ] || fail flattened "the face changed: $(cat "$out/flat.obj")"
fi

# What needs more than the limit: cut as without it, or with --keep-faces
# left as it was, with the reason; --check then fails.
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0.01\nv 0 1 0\nf 1 2 3 4\n' >"$out/steep.obj"
run cut 0 --check "$out/steep.obj" --fix "$out/cut.obj" --max-move 0.001 &&
    contains cut "$out/stdout" "split into 2 pieces (not flattened: it needs a corner moved by 0.0025, more than --max-move 0.001)"
if run kept 1 --check "$out/steep.obj" --fix "$out/kept.obj" --max-move 0.001 --keep-faces; then
    contains kept "$out/stdout" "  default:1  line 5  not flattened: it needs a corner moved by 0.0025, more than --max-move 0.001"
    cmp -s "$out/steep.obj" "$out/kept.obj" || fail kept "the file is not a copy"
fi

[ "$failures" = 0 ] && echo "all flatten program checks passed"
exit $((failures > 0))
