#!/bin/sh
# orrim --fix end to end: what it prints and reports, its exit statuses, the
# fixed file's bytes, and what it refuses. A second argument runs orrim
# through that program (wine, for the Windows build).
set -u
. "$(dirname "$0")/program_test_setup.sh"

# One scene file per run.
run usage_two_scenes 2 "$data/fix_unmendable.obj" "$data/bent_panels.obj" --fix "$out/x.obj" &&
    contains usage_two_scenes "$out/stderr" "--fix writes the fixed copy of one scene file, and 2 were given"
run usage_builtin_scene 2 --fix "$out/x.obj" &&
    contains usage_builtin_scene "$out/stderr" "--fix writes the fixed copy of one scene file, and 0 were given"
# A list of one scene is one scene; a list that comes to none says so.
printf '%s\n' "$data/bent_panels.obj" >"$out/one.txt"
run one_listed_scene 0 --files-from "$out/one.txt" --fix "$out/listed.obj" ||
    fail one_listed_scene "--fix refused a list of one scene"
run listed_none 2 --files-from "$out/one.txt" --exclude '**' --fix "$out/x.obj" &&
    contains listed_none "$out/stderr" "--fix writes the fixed copy of one scene file, and 0 came of the lists, --exclude and --shard"
[ -e "$out/x.obj" ] && fail usage "a usage error wrote the fixed file"

# What was done to each found face, with its line, and the totals; the
# report says the same.
if run report 0 "$data/bent_panels.obj" --fix "$out/bent.obj" --report "$out/report.json"; then
    contains report "$out/stdout" "Fix: $out/bent.obj
  bent_panel:1  line 12  split into 2 pieces
Fixed: 1 split into 2 pieces"
    contains report "$out/report.json" '"line":12,"deviation":0.25,"key":"72925e9d908d52df","fix":{"done":"split","pieces":2}}],"fix":{"file":"'"$out"'/bent.obj","written":true,"turned":0,"split":1,"not_fixed":0,"kept":0}}'
fi

# Quiet, it still says what it wrote: the fixed file and the totals, no
# line for each face.
if run quiet_fix 0 --quiet "$data/bent_panels.obj" --fix "$out/bent-quiet.obj"; then
    contains quiet_fix "$out/stdout" "Fix: $out/bent-quiet.obj
Fixed: 1 split into 2 pieces"
    grep -qF "bent_panel:1" "$out/stdout" && fail quiet_fix "a face listed: $(cat "$out/stdout")"
fi

# With --view, the page of the fixed model, read back from its file; where
# the fixed model cannot be read back (it went to standard output), the page
# of the scene as it was read, and orrim says so.
run fixed_page 0 "$data/bent_panels.obj" --fix "$out/bent-view.obj" --view "$out/fixed.html" &&
    contains fixed_page "$out/fixed.html" '"before_counts"'
if run fixed_page_to_output 0 "$data/bent_panels.obj" --fix - --view "$out/scene.html"; then
    contains fixed_page_to_output "$out/stderr" "the page shows the scene as it was read, not the fixed model: the fixed model went to -"
    grep -qF '"before_counts"' "$out/scene.html" && fail fixed_page_to_output "the page is of a fixed model"
    contains fixed_page_to_output "$out/stdout" "f 1 2 3"
fi

# --check with --fix: 0 when every found face was mended, 1 when one was not.
run check_all_fixed 0 --check "$data/fix_turned.obj" --fix "$out/turned.obj" &&
    contains check_all_fixed "$out/stdout" "  panel:1  line 9  turned"
if run check_left_unfixed 1 --check "$data/fix_unmendable.obj" --fix "$out/unmendable.obj" --report "$out/report.json"; then
    contains check_left_unfixed "$out/stdout" "  line:1  line 13  not fixed: its corners lie on one line"
    contains check_left_unfixed "$out/report.json" '"fix":{"done":"not_fixed","pieces":1,"reason":"its corners lie on one line'
    cmp -s "$data/fix_unmendable.obj" "$out/unmendable.obj" || fail check_left_unfixed "the file is not a copy"
fi

# With a threshold, only the faces above it are mended; the one below stays
# as it was, is listed as kept, and does not count for --check.
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.5\nv 0 1 0.00002\no big\nf 1 2 3 4\no small\nf 1 2 3 5\n' >"$out/two.obj"
if run policy_kept 0 --check --fail-above 0.001 "$out/two.obj" --fix "$out/two-fixed.obj" --report "$out/report.json"; then
    contains policy_kept "$out/stdout" "  small:1  line 9  kept by the policy"
    contains policy_kept "$out/stdout" "Fixed: 1 split into 2 pieces, 1 kept by the policy"
    contains policy_kept "$out/report.json" '"fix":{"done":"kept","pieces":1}'
    tail -n 2 "$out/two-fixed.obj" | head -n 1 | grep -qx "o small" && tail -n 1 "$out/two-fixed.obj" | grep -qx "f 1 2 3 5" ||
        fail policy_kept "the kept face changed: $(tail -n 3 "$out/two-fixed.obj")"
fi

# CRLF, indentation, texture and normal indices and the comment carried;
# every other byte kept.
if run crlf_kept 0 "$data/fix_continued.obj" --fix "$out/continued.obj"; then
    printf '  f 1/1/1 2/2/1 3/3/1 # the bent one\r\n  f 1/1/1 3/3/1 4/4/2\r\n' >"$out/pieces"
    head -n 17 "$data/fix_continued.obj" >"$out/expected"
    cat "$out/pieces" >>"$out/expected"
    tail -n +20 "$data/fix_continued.obj" >>"$out/expected"
    cmp -s "$out/expected" "$out/continued.obj" || fail crlf_kept "the fixed file differs: $(cmp "$out/expected" "$out/continued.obj")"
    run crlf_read_back 0 "$out/continued.obj" && contains crlf_read_back "$out/stdout" "No non-planar surfaces found"
fi

# Never over a scene file of the run, even by another name or a link (under
# Wine the link is seen only once the fix compares the two files, which
# refuses it in words of its own); an earlier fixed file stays as it was
# when the new one cannot be written.
cp "$data/bent_panels.obj" "$out/scene.obj"
ln -s "$out/scene.obj" "$out/link.obj"
for target in "$out/scene.obj" "$out/./scene.obj" "$out/link.obj"; do
    run "over_scene $target" 2 "$out/scene.obj" --fix "$target" &&
        { grep -q "would write over the scene file" "$out/stderr" ||
            contains "over_scene $target" "$out/stderr" "outputs never go over a scene"; }
done
cmp -s "$data/bent_panels.obj" "$out/scene.obj" || fail over_scene "the scene file changed"
echo earlier >"$out/earlier.obj"
chmod a-w "$out"
if [ "$(id -u)" != 0 ]; then
    run unwritable 2 "$data/bent_panels.obj" --fix "$out/earlier.obj" &&
        contains unwritable "$out/stderr" "cannot write"
    [ "$(cat "$out/earlier.obj")" = earlier ] || fail unwritable "the earlier file changed"
fi
chmod u+w "$out"
run into_a_folder 2 "$data/bent_panels.obj" --fix "$out" && contains into_a_folder "$out/stderr" "cannot write"

# A scene from a pipe is read once only: --fix says it needs a file, before
# it reads and checks the scene (the pipe's writer is left waiting).
if [ -z "$runner" ]; then
    mkfifo "$out/pipe"
    cat "$data/bent_panels.obj" >"$out/pipe" &
    writer=$!
    run from_a_pipe 2 "$out/pipe" --fix "$out/piped.obj" &&
        contains from_a_pipe "$out/stderr" "needs a scene that is a regular file"
    [ -e "$out/piped.obj" ] && fail from_a_pipe "a fixed file was written"
    grep -q "^Selection" "$out/stdout" && fail from_a_pipe "the scene was read and checked before the refusal"
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
fi

[ "$failures" = 0 ] && echo "all fix program checks passed"
exit $((failures > 0))
