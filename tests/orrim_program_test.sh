#!/bin/sh
# The orrim program end to end: what it prints, and how it fails. A second
# argument runs it through that program (wine, for the Windows build).
set -u
orrim=$1
runner=${2:-}
data=$(dirname "$0")/data
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0

# A runner that cannot run the program at all says so with the status 77.
if [ -n "$runner" ]; then
    $runner "$orrim" --help >/dev/null
    [ $? = 77 ] && exit 77
fi

fail() {  # name, what went wrong; more lines may follow on standard output
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

check() {  # name, expected status, expected stdout, then the arguments
    name=$1 status=$2 expected=$3
    shift 3
    $runner "$orrim" "$@" >"$out/raw" 2>"$out/stderr"
    got=$?
    # A Windows program writes its text-mode newlines as CR LF.
    tr -d '\r' <"$out/raw" >"$out/stdout"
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
bent_key=f8ecd8c1f2b46546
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

# Names that hold markup, quotes, terminal escapes and bytes that are not
# UTF-8 reach no output as they are.
check hostile_names 0 "${menu}Scene: $data/hostile_names.obj
Message: non-planar surfaces detected: 2
Selection (surface mode): 2 surfaces
  \\x1b[2J\\x1b]0;owned\\x07 \\xff\\xfe\\xc0\\x80 caf$(printf '\303\251'):1  line 10  deviation 1
  <script>alert(\"x\")</script> & 'q':1  line 8  deviation 1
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

[ "$failures" = 0 ] && echo "all orrim program checks passed"
exit "$failures"
