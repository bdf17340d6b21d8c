#!/bin/sh
# The orrim program end to end: what it prints, and how it fails. A second
# argument runs it through that program (wine, for the Windows build).
set -u
. "$(dirname "$0")/program_test_setup.sh"

check() {  # name, expected status, expected stdout, then the arguments
    name=$1 status=$2 expected=$3
    shift 3
    run_program "$@"
    got=$?
    if [ "$got" != "$status" ]; then
        fail "$name" "exit status $got, expected $status"; cat "$out/stderr"; return
    fi
    if ! printf '%s' "$expected" | cmp -s - "$out/stdout"; then
        fail "$name" "standard output differs:"; printf '%s' "$expected" | diff - "$out/stdout"; return
    fi
    echo "ok $name"
}

expect_stderr() {  # name, text that standard error must hold
    tr -d '\r' <"$out/stderr" | grep -qF -- "$2" || fail "$1" "stderr says: $(cat "$out/stderr")"
}

menu='Tools menu:
  Select non-planar surfaces  [orrim plugin_select_non_planar]  Select surfaces that are non-planar
'
builtin_found='Message: non-planar surfaces detected: 3
'
builtin_surfaces='  vents:2  deviation 1.0000001e-05
  trim:1  no plane
  roof:2  deviation 0.008320495
'
bent_line='  bent_panel:1  line 12  deviation 0.25'
bent_surface="$bent_line
"
bent_scene="Scene: $data/bent_panels.obj
Message: non-planar surfaces detected: 1
Selection (surface mode): 1 surface
$bent_surface"
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n' >"$out/flat.obj"
# The key of the bent panel: made from its object's name and its corners'
# coordinates, the same on every machine and in every version, so that a
# baseline written once keeps working.
bent_key=72925e9d908d52df
flat_scene="Scene: $out/flat.obj
Message: No non-planar surfaces found
Selection (surface mode): 0 surfaces
"

check builtin_scene 0 "${menu}Scene: the built-in scene
${builtin_found}Selection (surface mode): 3 surfaces
$builtin_surfaces"
check object_mode_with_undo 0 "${menu}Scene: the built-in scene
${builtin_found}Selection (object mode): 3 objects
  vents
  trim
  roof
Found in them: 3 surfaces
${builtin_surfaces}After undo, selection (object mode): 0 objects
" --mode object --undo

check obj_file 0 "${menu}Scene: $data/bent_panels.obj
Message: non-planar surfaces detected: 1
Selection (vertex mode): 1 surface
$bent_surface" --mode vertex "$data/bent_panels.obj"

# As a modeller exports: CRLF, a bare g, colours, texture and normal indices,
# a continued face, a line and a curve that is skipped with a warning.
check exporter_obj_file 0 "${menu}Scene: $data/exporter.obj
Message: non-planar surfaces detected: 1
Selection (surface mode): 1 surface
  default:1  line 12  deviation 0.5
" "$data/exporter.obj"
expect_stderr exporter_obj_file 'exporter.obj: skipped what carries no polygon: 1 cstype, 1 curv, 1 deg, 1 end, 1 parm'

# The deviation is the host's figure: a face the plug-in finds can lie flat
# in exact arithmetic, and the host reports it found all the same.
check found_though_flat 0 "${menu}Scene: $data/far_from_origin.obj
Message: non-planar surfaces detected: 1
Selection (surface mode): 1 surface
  default:1  line 8  deviation 0
" "$data/far_from_origin.obj"

# A scene read from a pipe, which has no size to ask for beforehand (natively:
# Wine's programs have no /dev/stdin).
if [ -z "$runner" ]; then
    if cat "$data/bent_panels.obj" | "$orrim" /dev/stdin 2>"$out/stderr" | grep -qxF -- "$bent_line"; then
        echo "ok scene_from_a_pipe"
    else
        fail scene_from_a_pipe "$(cat "$out/stderr")"
    fi
fi

# Exit statuses: 0 when it ran, 1 with --check when something was found, 2
# when something could not be done.
check check_finds_something 1 "${menu}${bent_scene}" --check "$data/bent_panels.obj"
check check_finds_nothing 0 "${menu}${flat_scene}" --check "$out/flat.obj"
check malformed_obj_file 2 "$menu" "$data/malformed.obj"
expect_stderr malformed_obj_file 'malformed.obj:6: vertex index 7 refers to no vertex: the file defines 3'
check missing_scene_file 2 "$menu" "$out/none.obj"
expect_stderr missing_scene_file "cannot read the scene file $out/none.obj: No such file or directory"
check old_host_refused 2 "plugin_select_non_planar: this plugins requires Orrim 4
" --host-version 3.99
expect_stderr old_host_refused 'refused to start'
check missing_module 2 "" --module "$out/none.p"
check unknown_command 2 "$menu" --command "orrim plugin_none"
expect_stderr unknown_command 'unknown command "plugin_none"'
check bad_mode 2 "" --mode edge
for view in svg view; do
    check ${view}_of_two_scenes 2 "" --$view "$out/two.$view" "$data/bent_panels.obj" "$out/flat.obj"
    expect_stderr ${view}_of_two_scenes "--$view draws one scene, and 2 scene files were given"
    # Named scenes that all fall out of the run leave an old page as it was,
    # and say so.
    echo old >"$out/stale.$view"
    check ${view}_of_no_scene 2 "" --$view "$out/stale.$view" "$data/bent_panels.obj" --exclude '*.obj'
    expect_stderr ${view}_of_no_scene "--$view draws one scene, and none came of the lists, --exclude and --shard"
    [ "$(cat "$out/stale.$view")" = old ] || fail ${view}_of_no_scene "the old page was replaced"
done

# Several scenes: each reported in turn with its summary line, a bad one
# among them reported without stopping the others; the report holds one line
# for each, in order.
check several_scenes 2 "${menu}${bent_scene}Summary: $data/bent_panels.obj: non-planar surfaces detected: 1
Summary: $out/none.obj: error: cannot read the scene file $out/none.obj: No such file or directory
${flat_scene}Summary: $out/flat.obj: No non-planar surfaces found
Checked 3 scenes: 1 with non-planar surfaces, 1 surface found, 1 could not be read
" --check --report "$out/report.json" "$data/bent_panels.obj" "$out/none.obj" "$out/flat.obj"
if ! printf '%s\n' \
    "{\"scene\":\"$data/bent_panels.obj\",\"message\":\"non-planar surfaces detected: 1\",\"select_mode\":\"surface\",\"found\":1,\"surfaces\":[{\"object\":\"bent_panel\",\"face\":1,\"line\":12,\"deviation\":0.25,\"key\":\"$bent_key\"}]}" \
    "{\"scene\":\"$out/none.obj\",\"error\":\"cannot read the scene file $out/none.obj: No such file or directory\"}" \
    "{\"scene\":\"$out/flat.obj\",\"message\":\"No non-planar surfaces found\",\"select_mode\":\"surface\",\"found\":0,\"surfaces\":[]}" |
    cmp -s - "$out/report.json"; then
    fail several_scenes "the report reads:"; cat "$out/report.json"
fi

# An output that cannot be written: status 2, an earlier file of the same
# name untouched, no stray file beside it.
mkdir "$out/outputs"
echo "earlier report" >"$out/outputs/report.json"
chmod a-w "$out/outputs"
if [ ! -w "$out/outputs" ]; then  # root may write anyway
    check unwritable_report 2 "${menu}${flat_scene}" --report "$out/outputs/report.json" "$out/flat.obj"
    expect_stderr unwritable_report "cannot write $out/outputs/report.json"
fi
chmod u+w "$out/outputs"
echo "earlier view" >"$out/outputs/view.svg"
check report_to_a_folder_of_a_missing_scene 2 "$menu" --report "$out/outputs" --svg "$out/outputs/view.svg" "$out/none.obj"
expect_stderr report_to_a_folder_of_a_missing_scene "cannot write $out/outputs"
if [ "$(ls "$out/outputs" | tr '\n' ' ')" != "report.json view.svg " ] || [ "$(cat "$out/outputs/report.json")" != "earlier report" ] ||
   [ "$(cat "$out/outputs/view.svg")" != "earlier view" ] || ls "$out" | grep -q partial; then
    fail "unwritable outputs" "$(ls "$out" "$out/outputs")"
fi

# The view shows what the command selected, though undone afterwards.
check svg_view 0 "${menu}${bent_scene}After undo, selection (surface mode): 0 surfaces
" --undo --svg "$out/view.svg" "$data/bent_panels.obj"
if [ "$(grep -c '^<polygon.*<title>' "$out/view.svg")" != 4 ] || [ "$(grep -c '^<polyline' "$out/view.svg")" != 1 ] ||
   [ "$(grep -c '^<polygon.*stroke="#c00000"' "$out/view.svg")" != 1 ] || ! grep -q '<title>bent_panel:1</title></polygon>' "$out/view.svg" ||
   ! grep -q '>non-planar surfaces detected: 1</text>' "$out/view.svg" || ! grep -q 'surface select mode</text>' "$out/view.svg"; then
    fail svg_view "the view does not draw four faces and a line with one highlighted under its title"
fi

# The 3D view: one page with three.js in it and the report it shows. (The
# browser tests open such pages.)
check view_page 0 "${menu}${bent_scene}" --view "$out/view.html" "$data/bent_panels.obj"
if [ "$(head -c 15 "$out/view.html")" != '<!DOCTYPE html>' ] || ! grep -q 'THREE.OrbitControls' "$out/view.html" ||
   ! grep -qF '"surfaces":[{"object":"bent_panel","face":1,"line":12,"deviation":0.25,"key":"'$bent_key'"}]}</script>' "$out/view.html"; then
    fail view_page "the page lacks three.js or the report"
fi

# Names that hold markup, quotes, terminal escapes, bytes that are not
# UTF-8 and U+FFFF reach no output as they are: the SVG stays well-formed.
check hostile_names 0 "${menu}Scene: $data/hostile_names.obj
Message: non-planar surfaces detected: 2
Selection (surface mode): 2 surfaces
  \\x1b[2J\\x1b]0;owned\\x07 \\xff\\xfe\\xc0\\x80 caf$(printf '\303\251 \357\277\277'):1  line 11  deviation 1
  <script>alert(\"x\")</script> & 'q':1  line 9  deviation 1
" --svg "$out/names.svg" --report "$out/names.json" "$data/hostile_names.obj"
if grep -q '<script' "$out/names.svg" || ! grep -q '&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;:1' "$out/names.svg"; then
    fail hostile_names "the SVG does not show the names as text"
fi
if command -v python3 >/dev/null; then
    python3 -c 'import sys, json, xml.dom.minidom
xml.dom.minidom.parse(sys.argv[1])
report = json.loads(open(sys.argv[2], encoding="utf-8").read())
assert report["surfaces"][1]["object"] == "<script>alert(\"x\")</script> & \x27q\x27", report' "$out/names.svg" "$out/names.json" ||
        fail hostile_names "the SVG is not well-formed XML or the report not UTF-8 JSON"
fi


# --- orrim as a pipeline's gate ---

expect_unchanged() {  # name, file, what it held
    [ "$(cat "$2")" = "$3" ] || fail "$1" "$2 now holds: $(head -c 200 "$2")"
}

# Outputs that would go over a scene, or over each other: a usage error
# before any scene is read, and nothing written.
cp "$data/bent_panels.obj" "$out/a.obj"
cp "$data/bent_panels.obj" "$out/b.obj"
cp "$data/bent_panels.obj" "$out/model.data"
model=$(cat "$out/a.obj")
for case in \
    "report_named_like_a_scene|names a scene file (.obj)|--check --report $out/a.obj $out/b.obj" \
    "view_named_like_a_scene|names a scene file (.obj)|--view $out/a.OBJ $out/b.obj" \
    "svg_named_like_a_scene|names a scene file (.obj)|--svg $out/new.Obj $out/b.obj" \
    "report_over_a_scene_of_another_suffix|names the scene file $out/model.data|--report $out/model.data $out/b.obj $out/model.data" \
    "report_over_a_scene_by_another_path|names the scene file|--report $out/../$(basename "$out")/model.data $out/model.data" \
    "two_outputs_one_path|--report and --svg name the same file|--report $out/same --svg $out/same $out/b.obj" \
    "output_given_twice|--report is given twice|--report $out/r1.json --report $out/r2.json $out/b.obj"; do
    name=${case%%|*} rest=${case#*|}
    expected_error=${rest%%|*} arguments=${rest#*|}
    # shellcheck disable=SC2086 # the arguments hold no blanks
    check "$name" 2 "" $arguments
    expect_stderr "$name" "$expected_error"
    expect_unchanged "$name" "$out/a.obj" "$model"
    expect_unchanged "$name" "$out/model.data" "$model"
    [ -e "$out/same" ] || [ -e "$out/r1.json" ] || [ -e "$out/new.Obj" ] || [ -e "$out/a.OBJ" ] && fail "$name" "an output was written"
done
if [ -z "$runner" ]; then
    ln -s model.data "$out/link.svg"
    check svg_through_a_link_to_a_scene 2 "" --svg "$out/link.svg" "$out/model.data"
    expect_stderr svg_through_a_link_to_a_scene "names the scene file"
    expect_unchanged svg_through_a_link_to_a_scene "$out/model.data" "$model"
    # A link to a model that is no scene of the run: named like a report,
    # it leads to a model all the same.
    ln -s a.obj "$out/link.json"
    check report_through_a_link_to_a_model 2 "" --report "$out/link.json" "$out/b.obj"
    expect_stderr report_through_a_link_to_a_model "names a scene file (.obj)"
    expect_unchanged report_through_a_link_to_a_model "$out/a.obj" "$model"
    rm "$out/link.json"
fi
# An empty argument (an unset variable in a script) is no scene and never
# the built-in scene.
check empty_argument 2 "" --check "" "$data/bent_panels.obj"
expect_stderr empty_argument "an empty argument where a scene file was expected"

# "-" is standard output: it carries the report alone, the text goes to
# standard error.
bent_report="{\"scene\":\"$data/bent_panels.obj\",\"message\":\"non-planar surfaces detected: 1\",\"select_mode\":\"surface\",\"found\":1,\"surfaces\":[{\"object\":\"bent_panel\",\"face\":1,\"line\":12,\"deviation\":0.25,\"key\":\"$bent_key\"}]}"
check report_to_standard_output 1 "$bent_report
" --check --report - "$data/bent_panels.obj"
expect_stderr report_to_standard_output "$bent_line"
[ -e ./- ] && fail report_to_standard_output "a file named - was written"

# Natively: what is no regular file is written straight through; a symlink
# is followed and kept; a report's permissions are kept.
if [ -z "$runner" ]; then
    mkfifo "$out/fifo"
    cat "$out/fifo" >"$out/from_fifo" &
    check report_into_a_fifo 0 "${menu}${bent_scene}" --report "$out/fifo" "$data/bent_panels.obj"
    wait
    [ -p "$out/fifo" ] || fail report_into_a_fifo "the FIFO was replaced"
    expect_unchanged report_into_a_fifo "$out/from_fifo" "$bent_report"

    "$orrim" --quiet --report /dev/stdout "$data/bent_panels.obj" 2>"$out/stderr" | cat >"$out/piped"
    grep -qxF -- "$bent_report" "$out/piped" && [ -L /dev/stdout ] && [ -e /dev/stdout ] && echo "ok report_to_dev_stdout" ||
        fail report_to_dev_stdout "$(cat "$out/piped" "$out/stderr")"

    mkdir "$out/real"
    echo "old report" >"$out/real/report.json"
    chmod 600 "$out/real/report.json"
    ln -s real/report.json "$out/link.json"
    check report_through_a_symlink 0 "${menu}${bent_scene}" --report "$out/link.json" "$data/bent_panels.obj"
    [ -L "$out/link.json" ] || fail report_through_a_symlink "the symlink was replaced"
    expect_unchanged report_through_a_symlink "$out/real/report.json" "$bent_report"
    [ "$(stat -c %a "$out/real/report.json")" = 600 ] ||
        fail report_of_mode_600 "the report's mode is now $(stat -c %a "$out/real/report.json")"
    [ "$(ls "$out/real")" = report.json ] || fail report_through_a_symlink "left beside it: $(ls "$out/real")"
fi

# Coordinates beyond single precision's range, however written, are refused
# with their line: none reads as 0 and lets a bent quad pass.
for number in 1e400 -1e400 "$(printf '%0400d' 0 | tr 0 9)" inf -INF nan +NaN; do
    printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 %s\nf 1 2 3 4\n' "$number" >"$out/number.obj"
    check "coordinate_$(printf '%.12s' "$number")" 2 "$menu" --check "$out/number.obj"
    expect_stderr "coordinate_$(printf '%.12s' "$number")" "number.obj:4: \"$(printf '%.80s' "$number")\""
done

# A list of scene files: one a line, or NUL-separated, from a file or
# standard input; in order, with the summary line at the end.
listed_run="${menu}${bent_scene}Summary: $data/bent_panels.obj: non-planar surfaces detected: 1
${flat_scene}Summary: $out/flat.obj: No non-planar surfaces found
Checked 2 scenes: 1 with non-planar surfaces, 1 surface found, 0 could not be read
"
printf '%s\n' "$data/bent_panels.obj" "$out/flat.obj" >"$out/list.txt"
check files_from_a_list 1 "$listed_run" --check --files-from "$out/list.txt"
printf '%s\0' "$data/bent_panels.obj" "$out/flat.obj" >"$out/list.nul"
check files_from_a_nul_separated_list 1 "$listed_run" --check --null --files-from "$out/list.nul"
check files_from_standard_input 1 "$listed_run" --check --files-from - <"$out/list.txt"
printf '%s\r\n' "$data/bent_panels.obj" "$out/flat.obj" >"$out/list.crlf"
check files_from_a_list_with_crlf_line_ends 1 "$listed_run" --check --files-from "$out/list.crlf"
# An empty list checks nothing (not the built-in scene), and passes.
echo "earlier report" >"$out/empty.json"
check files_from_an_empty_list 0 "${menu}Checked 0 scenes: 0 with non-planar surfaces, 0 surfaces found, 0 could not be read
" --check --report "$out/empty.json" --files-from /dev/null
[ -s "$out/empty.json" ] && fail files_from_an_empty_list "the report holds: $(cat "$out/empty.json")"
# --quiet: the summary line and the errors alone.
check quiet 2 "Checked 3 scenes: 1 with non-planar surfaces, 1 surface found, 1 could not be read
" --quiet --check "$data/bent_panels.obj" "$out/none.obj" "$out/flat.obj"
expect_stderr quiet "cannot read the scene file $out/none.obj"

# A run stopped by a signal while it writes its report leaves no file beside
# the report, and an earlier report as it was (more signals, and a run
# killed outright: gate_program_test.sh). The scene is a FIFO that orrim
# reads while the test holds it open.
if [ -z "$runner" ]; then
    echo "earlier report" >"$out/stopped.json"
    mkfifo "$out/slow.obj"
    "$orrim" --report "$out/stopped.json" "$out/slow.obj" >/dev/null 2>&1 &
    pid=$!
    exec 3>"$out/slow.obj"
    sleep 0.5
    kill -TERM "$pid"
    wait "$pid"
    exec 3>&-
    ls "$out" | grep -q "stopped.json.partial" && fail stopped_by_a_signal "a partial report was left: $(ls "$out")"
    expect_unchanged stopped_by_a_signal "$out/stopped.json" "earlier report"
    rm "$out/slow.obj"
fi

# A baseline lets the faces of an earlier report pass, by their keys: lines
# inserted above them move them, and they still pass; a new bent face fails.
cp "$data/bent_panels.obj" "$out/model.obj"
$runner "$orrim" --report "$out/baseline.json" "$out/model.obj" >/dev/null
{ printf '# inserted\n# above\n'; cat "$data/bent_panels.obj"; } >"$out/model.obj"
check baseline_lets_old_faces_pass 0 "${menu}Scene: $out/model.obj
Message: non-planar surfaces detected: 1
Selection (surface mode): 1 surface
  bent_panel:1  line 14  deviation 0.25
Checked 1 scene: 1 with non-planar surfaces, 1 surface found (0 new, 0 counted), 0 could not be read
" --check --baseline "$out/baseline.json" "$out/model.obj"
printf 'v 1 1 9\no new_bend\nf 1 2 3 7\n' >>"$out/model.obj"
check baseline_fails_a_new_face 1 "${menu}Scene: $out/model.obj
Message: non-planar surfaces detected: 2
Selection (surface mode): 2 surfaces
  new_bend:1  line 20  deviation 9  new
  bent_panel:1  line 14  deviation 0.25
Checked 1 scene: 1 with non-planar surfaces, 2 surfaces found (1 new, 1 counted), 0 could not be read
" --check --baseline "$out/baseline.json" "$out/model.obj"
check baseline_counts_new_faces_in_the_summary 1 "Checked 1 scene: 1 with non-planar surfaces, 2 surfaces found (1 new, 1 counted), 0 could not be read
" --quiet --check --baseline "$out/baseline.json" "$out/model.obj"
$runner "$orrim" --check --baseline "$out/baseline.json" --report - "$out/model.obj" 2>/dev/null | tr -d '\r' >"$out/marked.json"
grep -qF '"line":14,"deviation":0.25,"key":"'$bent_key'","new":false}]}' "$out/marked.json" &&
    grep -qF '"new":true},{"object":"bent_panel"' "$out/marked.json" || fail baseline_marks_new_faces "the report reads: $(cat "$out/marked.json")"

# A threshold: only faces off their plane by more fail --check; what is
# found and listed stays the plug-in's, and the summary says how many count.
check fail_above_lets_a_small_deviation_pass 0 "${menu}${bent_scene}Checked 1 scene: 1 with non-planar surfaces, 1 surface found (0 counted), 0 could not be read
" --check --fail-above 0.25 "$data/bent_panels.obj"
check fail_above_fails_a_larger_one 1 "${menu}${bent_scene}Checked 1 scene: 1 with non-planar surfaces, 1 surface found (1 counted), 0 could not be read
" --check --fail-above 0.2 "$data/bent_panels.obj"
check fail_above_needs_a_number 2 "" --fail-above much

# --module with a bare name loads the file of that name in the current folder.
if [ -z "$runner" ]; then
    bin=$(cd "$(dirname "$orrim")" && pwd)
    scene=$(cd "$data" && pwd)/bent_panels.obj
    (cd "$bin" && "$bin/$(basename "$orrim")" --module select_nonplanar.p "$scene") >"$out/stdout" 2>"$out/stderr" &&
        grep -qxF -- "$bent_line" "$out/stdout" && echo "ok module_by_a_bare_name" || fail module_by_a_bare_name "$(cat "$out/stderr")"
fi

# A text that cannot be written fails the run, with the reason, whatever the
# run found (a full disk is no pass).
if [ -w /dev/full ] && [ -z "$runner" ]; then
    "$orrim" "$data/bent_panels.obj" >/dev/full 2>"$out/stderr"
    got=$?
    [ "$got" = 2 ] && grep -qF "orrim: cannot write the text to standard output: No space left on device" "$out/stderr" ||
        fail text_to_a_full_disk "exit status $got: $(cat "$out/stderr")"
    # With the report on standard output the text goes to standard error:
    # each stream's failure is said once, of that stream, or shown by the
    # status alone where standard error is what is full.
    "$orrim" "$data/bent_panels.obj" --report - >/dev/full 2>"$out/stderr"
    got=$?
    [ "$got" = 2 ] && grep -qF "orrim: cannot write -: No space left on device" "$out/stderr" &&
        ! grep -qF "standard output" "$out/stderr" || fail report_to_a_full_disk "exit status $got: $(cat "$out/stderr")"
    "$orrim" "$data/bent_panels.obj" --report - >/dev/null 2>/dev/full
    got=$?
    [ "$got" = 2 ] || fail text_to_a_full_standard_error "exit status $got"
fi

[ "$failures" = 0 ] && echo "all orrim program checks passed"
exit "$failures"
