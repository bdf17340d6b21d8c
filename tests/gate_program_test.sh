#!/bin/sh
# orrim as a CI gate, end to end: lists and files named twice, a baseline
# kept in a repository across renames, moves, pasted faces and broken files,
# --exclude, the formats CI platforms read (checked against their schemas
# and required fields), outputs that no signal leaves behind, and the small
# things of the command line. A second argument runs orrim through that
# program (wine, for the Windows build).
set -u
. "$(dirname "$0")/program_test_setup.sh"
data=$(cd "$data" && pwd)
# The runs below start in other folders.
orrim=$(cd "$(dirname "$orrim")" && pwd)/$(basename "$orrim")
# The SARIF 2.1.0 JSON schema as OASIS's SARIF technical committee publishes
# it on GitHub (Schemata/sarif-schema-2.1.0.json at commit
# 0a8091f7d4057e57b6d8d9b56129e5f918747b34), with its "description"
# annotations left out, which change no validation; but for layout, what
#   jq 'walk(if type == "object" then with_entries(select(.key != "description"
#       or (.value | type) != "string")) else . end)'
# makes of it.
schema=$data/sarif-schema-2.1.0.json

# name, expected status, then the arguments: the status, or a failure.
expect_status() {
    name=$1 status=$2
    shift 2
    run_program "$@"
    got=$?
    if [ "$got" != "$status" ]; then
        fail "$name" "exit status $got, expected $status: $(cat "$out/stderr")"
        return 1
    fi
    echo "ok $name"
}

expect_stderr() {  # name, text that standard error must hold
    tr -d '\r' <"$out/stderr" | grep -qF -- "$2" || fail "$1" "stderr says: $(cat "$out/stderr")"
}

# Runs the rest in a folder, and comes back: no subshell, so that its
# failures are counted.
in_folder() {
    back=$PWD
    cd "$1" || return
    shift
    "$@"
    result=$?
    cd "$back" || exit
    return $result
}

expect_stdout() {  # name, a line that standard output must hold
    grep -qxF -- "$2" "$out/stdout" || fail "$1" "stdout says: $(cat "$out/stdout")"
}

# A Python with jsonschema and rfc3987 (which checks URIs), as ./dev installs
# them: the formats are checked against their schemas natively.
python=
if [ -z "$runner" ]; then
    for candidate in /usr/bin/python3 python3; do
        if "$candidate" -c 'import jsonschema, rfc3987' 2>/dev/null; then
            python=$candidate
            break
        fi
    done
    [ -n "$python" ] || fail formats "no python3 with jsonschema and rfc3987 (Debian: python3-jsonschema, python3-rfc3987)"
fi

# --- the command line ---

expect_status version 0 --version && expect_stdout version "orrim 1.0.0"
# A usage error is one line that says what is wrong.
expect_status usage_error_is_one_line 2 --no-such-option
[ "$(tr -d '\r' <"$out/stderr")" = 'orrim: unexpected argument "--no-such-option"; see orrim --help' ] ||
    fail usage_error_is_one_line "stderr says: $(cat "$out/stderr")"
# After --, an argument that looks like an option is a scene file.
cp "$data/bent_panels.obj" "$out/--odd.obj"
in_folder "$out" expect_status double_dash_ends_the_options 0 --quiet -- --odd.obj
expect_stdout double_dash_ends_the_options "Checked 1 scene: 1 with non-planar surfaces, 1 surface found, 0 could not be read"
# Numbers read the same with blanks around them; hexadecimal is no number.
for number in ' 0.3' '0.3 ' '+0.3'; do
    expect_status "fail_above_[$number]" 0 --check --quiet --fail-above "$number" "$data/bent_panels.obj"
done
for number in 0x10 inf ' ' '1 2'; do
    expect_status "fail_above_refuses_[$number]" 2 --check --fail-above "$number" "$data/bent_panels.obj"
    expect_stderr "fail_above_refuses_[$number]" "is not a deviation"
done
expect_status baseline_that_is_a_folder 2 --check --baseline "$out" "$data/bent_panels.obj"
expect_stderr baseline_that_is_a_folder "is a folder, not a baseline file"
expect_status baseline_that_is_missing 2 --check --baseline "$out/none" "$data/bent_panels.obj"
expect_stderr baseline_that_is_missing "cannot read the baseline"
expect_status accept_new_alone 2 --accept-new "$data/bent_panels.obj"

# --- lists ---

# A list with NUL bytes read a line at a time would be one scene named by
# every path joined: refused, naming --null, before any scene is read.
printf '%s\0' "$data/bent_panels.obj" "$data/exporter.obj" >"$out/list.nul"
expect_status nul_list_without_null 2 --check --files-from - <"$out/list.nul"
expect_stderr nul_list_without_null "holds a NUL byte: give --null"
[ -s "$out/stdout" ] && fail nul_list_without_null "a scene was read: $(cat "$out/stdout")"
# Every list is read, in turn; standard input only once.
printf '%s\n' "$data/exporter.obj" >"$out/second.txt"
expect_status standard_input_twice 2 --check --files-from - --files-from - <"$out/list.nul"
expect_stderr standard_input_twice "--files-from - is given twice"
printf '%s\n' "$data/bent_panels.obj" >"$out/first.txt"
expect_status two_lists 1 --check --quiet --files-from "$out/first.txt" --files-from "$out/second.txt"
expect_stdout two_lists "Checked 2 scenes: 2 with non-planar surfaces, 2 surfaces found, 0 could not be read"
# The same file given three ways is checked once, and the summary says so.
mkdir -p "$out/same/sub"
cp "$data/bent_panels.obj" "$out/same/model.obj"
in_folder "$out/same/sub" expect_status same_file_three_ways 1 --check --quiet ../model.obj "$out/same/model.obj" ./../model.obj
expect_stdout same_file_three_ways "Checked 1 scene: 1 with non-planar surfaces, 1 surface found, 0 could not be read; 2 given again and checked once"

# --- a baseline kept in a repository ---

repo=$out/repo
mkdir -p "$repo/models/sub" "$repo/models/broken"
cp "$data/bent_panels.obj" "$repo/models/a.obj"
cp "$data/exporter.obj" "$repo/models/sub/b.obj"
printf 'v 0 0 0\nv 1 0 0\nf 1\n' >"$repo/models/broken/one_vertex.obj"
list_models() { (cd "$repo" && find models -name '*.obj' | sort >"$repo/list"); }
list_models
# Adopting it: the broken file cannot be read (status 2), and is written
# into the baseline as such.
in_folder "$repo" expect_status write_baseline 2 --quiet --files-from list --write-baseline baseline.orrim
expect_stdout write_baseline "Wrote the baseline baseline.orrim: 2 surfaces in 2 scenes, 1 scene that could not be read"
# Only scene, key and count, sorted; paths from the baseline's folder.
b_key=$(grep -v '^#' "$repo/baseline.orrim" | tail -1)
printf '%s\n' "orrim baseline 1" "scene models/a.obj" "72925e9d908d52df" "scene models/broken/one_vertex.obj" \
    "unreadable" "scene models/sub/b.obj" "$b_key" >"$out/expected_baseline"
grep -v '^#' "$repo/baseline.orrim" | tr -d '\r' | cmp -s - "$out/expected_baseline" ||
    fail write_baseline "the baseline reads: $(cat "$repo/baseline.orrim")"
gate() {  # name, expected status, folder, then more arguments
    name=$1 status=$2 folder=$3
    shift 3
    in_folder "$folder" expect_status "$name" "$status" --check --quiet "$@"
}
# The broken file, broken as in the baseline, keeps the gate green.
gate gate_passes 0 "$repo" --baseline baseline.orrim --files-from list
expect_stdout gate_passes "Checked 3 scenes: 2 with non-planar surfaces, 2 surfaces found (0 new, 0 counted), 1 could not be read (1 as in the baseline)"
# A baseline read from a pipe has no folder of its own: its paths are taken
# from the working folder.
if [ -z "$runner" ]; then
    gate baseline_from_a_pipe 0 "$repo" --baseline /dev/stdin --files-from list <"$repo/baseline.orrim"
fi
# A copy of a file at a new path: its surfaces are new, for the original is
# still there and lends nothing.
cp "$repo/models/a.obj" "$repo/models/copy.obj"
gate copy_is_new 1 "$repo" --baseline baseline.orrim models/copy.obj models/a.obj
expect_stdout copy_is_new "Checked 2 scenes: 2 with non-planar surfaces, 2 surfaces found (1 new, 1 counted), 0 could not be read"
rm "$repo/models/copy.obj"
# A file renamed and a folder moved keep their old surfaces.
mv "$repo/models/a.obj" "$repo/models/renamed.obj"
mv "$repo/models/sub" "$repo/models/moved"
list_models
gate rename_and_move_pass 0 "$repo" --baseline baseline.orrim --files-from list
# The same from a subfolder, with "..", and with absolute paths.
gate from_a_subfolder 0 "$repo/models/moved" --baseline ../../baseline.orrim ../renamed.obj b.obj "$repo/models/moved/b.obj"
gate from_the_parent 0 "$out" --baseline repo/baseline.orrim repo/models/renamed.obj "$repo/models/moved/../moved/b.obj"
# A face pasted again, and a new bent face: both fail, and only they are
# results, each new to the baseline. A line inserted above moves the rest.
{ printf '# a comment above\n'; sed -n 1,13p "$data/bent_panels.obj"; sed -n 12p "$data/bent_panels.obj"
  sed -n '14,$p' "$data/bent_panels.obj"; } >"$repo/models/renamed.obj"
printf 'v 5 5 5\nv 6 5 5\nv 6 6 5\nv 5 6 7\no new_part\nf -4 -3 -2 -1\n' >>"$repo/models/moved/b.obj"
gate paste_and_new_face_fail 1 "$repo" --baseline baseline.orrim --files-from list --sarif "$out/gate.sarif" \
    --gitlab "$out/gate.json" --junit "$out/gate.xml" --report "$out/gate.jsonl"
expect_stdout paste_and_new_face_fail "Checked 3 scenes: 2 with non-planar surfaces, 4 surfaces found (2 new, 2 counted), 1 could not be read (1 as in the baseline)"
# A broken file new to the baseline fails; set aside with --exclude, the
# summary counts it.
printf 'v 0 0 0\nf 0 0 0\n' >"$repo/models/moved/index_zero.obj"
list_models
gate new_broken_file_fails 2 "$repo" --baseline baseline.orrim --files-from list
gate excluded 1 "$repo" --baseline baseline.orrim --files-from list --exclude index_zero.obj
expect_stdout excluded "Checked 3 scenes: 2 with non-planar surfaces, 4 surfaces found (2 new, 2 counted), 1 could not be read (1 as in the baseline); 1 excluded"
gate excluded_folder 1 "$repo" --baseline baseline.orrim --files-from list --exclude '/models/moved/*zero*' --exclude 'broken/'
expect_stdout excluded_folder "Checked 2 scenes: 2 with non-planar surfaces, 4 surfaces found (2 new, 2 counted), 0 could not be read; 2 excluded"
rm "$repo/models/moved/index_zero.obj"
list_models
# Re-writing the baseline from a run with new surfaces needs --accept-new:
# without it nothing is written; with it, it says how many it accepted.
cp "$repo/baseline.orrim" "$out/baseline.before"
gate rewrite_refused 2 "$repo" --baseline baseline.orrim --files-from list --write-baseline baseline.orrim
expect_stderr rewrite_refused "--write-baseline baseline.orrim is not written: 2 surfaces new to --baseline; --accept-new writes them into it"
cmp -s "$repo/baseline.orrim" "$out/baseline.before" || fail rewrite_refused "the baseline was changed"
gate rewrite_accepted 1 "$repo" --baseline baseline.orrim --files-from list --write-baseline baseline.orrim --accept-new
expect_stdout rewrite_accepted "Wrote the baseline baseline.orrim: 4 surfaces in 2 scenes, 1 scene that could not be read; accepted 2 surfaces new to --baseline"
gate accepted_passes 0 "$repo" --baseline baseline.orrim --files-from list
# Faces mended away: the summary counts what the baseline holds and no
# surface matches any more.
cp "$data/exporter.obj" "$repo/models/moved/b.obj"
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n' >"$repo/models/renamed.obj"
gate old_faces_gone 0 "$repo" --baseline baseline.orrim --files-from list
expect_stdout old_faces_gone "Checked 3 scenes: 1 with non-planar surfaces, 1 surface found (0 new, 0 counted), 1 could not be read (1 as in the baseline); 3 surfaces of the baseline no longer found"

# A scene whose name is not UTF-8: every output keeps its bytes (%XX), and a
# baseline written from it matches it.
if [ -z "$runner" ]; then
    odd=$(printf 'caf\351 %%.obj')
    cp "$data/bent_panels.obj" "$out/$odd"
    in_folder "$out" expect_status name_not_utf8 0 --quiet --write-baseline odd.baseline --report odd.jsonl "$odd"
    grep -qxF 'scene caf%E9 %25.obj' "$out/odd.baseline" || fail name_not_utf8 "the baseline reads: $(cat "$out/odd.baseline")"
    grep -qF '"scene":"caf%E9 %25.obj"' "$out/odd.jsonl" || fail name_not_utf8 "the report reads: $(cat "$out/odd.jsonl")"
    in_folder "$out" expect_status name_not_utf8_matches 0 --check --quiet --baseline odd.baseline "$odd"
    in_folder "$out" expect_status name_not_utf8_matches_an_old_report 0 --check --quiet --baseline odd.jsonl "$odd"
fi

# --- the formats CI platforms read ---

if [ -n "$python" ]; then
    "$python" - "$schema" "$out/gate.sarif" "$out/gate.json" "$out/gate.xml" <<'EOF' || fail formats "see above"
import json, sys, xml.etree.ElementTree as ElementTree
import jsonschema

schema_file, sarif_file, gitlab_file, junit_file = sys.argv[1:]
problems = []

def check(condition, what):
    if not condition:
        problems.append(what)

# SARIF: valid against the published schema, URIs checked, and with what
# GitHub code scanning needs.
schema = json.load(open(schema_file))
validator = jsonschema.Draft4Validator(schema, format_checker=jsonschema.FormatChecker())
check(list(validator.iter_errors({"version": "2.1.0", "runs": [{"tool": {"driver": {"name": "x"}},
      "results": [{"message": {"text": "m"}, "locations": [{"physicalLocation": {"artifactLocation": {"uri": "a b"}}}]}]}]})),
      "the schema check does not check URIs")
sarif = json.load(open(sarif_file))
for error in validator.iter_errors(sarif):
    problems.append("SARIF: " + error.message)
run = sarif["runs"][0]
driver = run["tool"]["driver"]
check(driver["name"] == "orrim" and driver["version"] == "1.0.0", "SARIF tool: %r" % driver)
check(driver["rules"][0]["id"] == "non-planar-surface" and driver["rules"][0]["help"]["text"], "SARIF rule")
results = run["results"]
check(len(results) == 2, "SARIF: %d results, expected the pasted and the new face" % len(results))
where = sorted((r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
                r["locations"][0]["physicalLocation"]["region"]["startLine"]) for r in results)
check(where == [("models/moved/b.obj", 26), ("models/renamed.obj", 15)], "SARIF results at %r" % where)
for result in results:
    check(result["ruleId"] == "non-planar-surface" and result["baselineState"] == "new", "SARIF result %r" % result)
    check("new_part" in result["message"]["text"] or "bent_panel" in result["message"]["text"], "SARIF message")
    check(result["partialFingerprints"]["orrimSurfaceKey/v1"].endswith((":1", ":2")), "SARIF fingerprint")
notes = run["invocations"][0]["toolExecutionNotifications"]
check([n["level"] for n in notes] == ["warning"] and "one_vertex.obj" in json.dumps(notes), "SARIF notes %r" % notes)

# GitLab Code Quality: the fields GitLab requires, a fingerprint unique to each.
issues = json.load(open(gitlab_file))
check(len(issues) == 2, "GitLab: %d issues" % len(issues))
for issue in issues:
    check(isinstance(issue["description"], str) and issue["check_name"] == "non-planar-surface", "GitLab %r" % issue)
    check(issue["severity"] in ("info", "minor", "major", "critical", "blocker"), "GitLab severity")
    check(isinstance(issue["location"]["path"], str) and issue["location"]["lines"]["begin"] >= 1, "GitLab location")
check(len({i["fingerprint"] for i in issues}) == len(issues), "GitLab fingerprints repeat")

# JUnit XML: a test case per scene, the totals agreeing with them.
root = ElementTree.parse(junit_file).getroot()
suite = root.find("testsuite")
cases = suite.findall("testcase")
check(root.tag == "testsuites" and len(cases) == 3, "JUnit: %d test cases" % len(cases))
for element in (root, suite):
    check(element.get("tests") == "3" and element.get("failures") == "2" and element.get("errors") == "0" and
          element.get("skipped") == "1", "JUnit totals %r" % element.attrib)
for case in cases:
    check(case.get("name") and case.get("classname"), "JUnit test case %r" % case.attrib)
failures = [c.find("failure") for c in cases if c.find("failure") is not None]
check(all(f.get("message") == "1 non-planar surface counts" and "  new" in f.text for f in failures), "JUnit failures")
for problem in problems:
    print("  " + problem)
sys.exit(1 if problems else 0)
EOF
    echo "ok formats"
fi
# Each format follows the rules of every output: never over a scene, never
# two outputs on one file, "-" is standard output and carries it alone.
expect_status sarif_over_a_scene 2 --sarif "$out/x.OBJ" "$data/bent_panels.obj"
expect_stderr sarif_over_a_scene "names a scene file (.obj)"
expect_status junit_and_report_one_file 2 --junit "$out/r" --report "$out/r" "$data/bent_panels.obj"
expect_stderr junit_and_report_one_file "--report and --junit name the same file"
expect_status gitlab_to_standard_output 0 --gitlab - "$data/bent_panels.obj"
tr -d '\r\n' <"$out/stdout" | grep -q '^\[{"description":.*}\]$' || fail gitlab_to_standard_output "stdout: $(cat "$out/stdout")"

# --- nothing left behind ---

# Whatever stops a run (a signal, a reader gone, a kill), no part of its
# outputs stays, and the earlier files are as they were. The scene is a FIFO
# orrim reads while the test holds it open. (A job started in the background
# ignores SIGINT and SIGQUIT: env gives them back their default.)
if [ -z "$runner" ]; then
    mkdir "$out/stopped"
    mkfifo "$out/stopped/slow.obj"
    for signal in INT TERM HUP QUIT PIPE KILL; do
        for output in report sarif junit write-baseline; do
            echo "earlier" >"$out/stopped/$output.out"
        done
        env --default-signal=INT,QUIT "$orrim" --report "$out/stopped/report.out" --sarif "$out/stopped/sarif.out" --junit "$out/stopped/junit.out" \
            --write-baseline "$out/stopped/write-baseline.out" "$data/bent_panels.obj" "$out/stopped/slow.obj" >/dev/null 2>&1 &
        pid=$!
        exec 3>"$out/stopped/slow.obj"
        sleep 0.3
        kill -"$signal" "$pid"
        { wait "$pid"; } 2>/dev/null  # the shell would say how it ended
        exec 3>&-
        left=$(ls "$out/stopped" | grep -v '^slow.obj$' | tr '\n' ' ')
        [ "$left" = "junit.out report.out sarif.out write-baseline.out " ] && [ "$(cat "$out/stopped"/*.out | sort -u)" = earlier ] &&
            echo "ok stopped_by_SIG$signal" || fail "stopped_by_SIG$signal" "left: $left"
    done
    # A reader that goes away: "orrim ... | head -1" with a report being written.
    awk 'BEGIN { for (i = 0; i < 3000; i++) printf "v %d 0 0\nv %d 0 0\nv %d 1 0\nv %d 1 1\nf -4 -3 -2 -1\n", i, i + 1, i + 1, i }' >"$out/many.obj"
    "$orrim" --report "$out/stopped/report.out" "$out/many.obj" "$out/many.obj" 2>/dev/null | head -1 >/dev/null
    [ "$(ls "$out/stopped" | grep -c partial)" = 0 ] && [ "$(cat "$out/stopped/report.out")" = earlier ] &&
        echo "ok reader_gone" || fail reader_gone "left: $(ls "$out/stopped")"
    # A partial file of a run that no longer exists is removed by the next
    # run that writes the same output.
    sh -c 'exit 0' & dead=$!
    wait "$dead"
    echo "half" >"$out/stopped/report.out.partial-$dead"
    "$orrim" --quiet --report "$out/stopped/report.out" "$data/bent_panels.obj" >/dev/null 2>&1
    [ ! -e "$out/stopped/report.out.partial-$dead" ] && echo "ok stale_partial_removed" ||
        fail stale_partial_removed "left: $(ls "$out/stopped")"
fi

[ "$failures" = 0 ] && echo "all gate program checks passed"
exit "$failures"
