#!/bin/sh
# orrim on many cores and in many CI jobs, end to end: --jobs N says byte
# for byte what one job says (text, every output, the summary, the status);
# --shard puts every scene of a list in exactly one part; --merge joins the
# parts' reports into what a single run says, the baseline's rules included;
# bad values are one-line usage errors; a signal leaves nothing behind. A
# second argument runs orrim through that program (wine, for the Windows
# build).
set -u
. "$(dirname "$0")/program_test_setup.sh"
data=$(cd "$data" && pwd)
orrim=$(cd "$(dirname "$orrim")" && pwd)/$(basename "$orrim")

# Runs orrim in $repo; its status in $out/$1.status, its standard output and
# error in $out/$1.stdout and $out/$1.stderr.
# (sh has no local variables: each function names its own.)
run_in_repo() {
    run_name=$1
    shift
    back=$PWD
    cd "$repo" || exit
    $runner "$orrim" "$@" >"$out/$run_name.raw" 2>"$out/$run_name.stderr"
    echo $? >"$out/$run_name.status"
    cd "$back" || exit
    tr -d '\r' <"$out/$run_name.raw" >"$out/$run_name.stdout"
}

# name, then files that must be the same byte for byte, in pairs.
expect_same() {
    same_name=$1
    shift
    while [ $# -ge 2 ]; do
        # Neither written is the same too.
        if { [ -e "$1" ] || [ -e "$2" ]; } && ! cmp -s "$1" "$2"; then
            fail "$same_name" "$(basename "$1") and $(basename "$2") differ: $(cmp "$1" "$2" 2>&1 | head -1)"
            return 1
        fi
        shift 2
    done
    echo "ok $same_name"
}

# --- a repository of scenes of many sizes ---

repo=$out/repo
mkdir -p "$repo/models/big" "$repo/models/small"
# A large scene early in the list: with several jobs the scenes after it
# are done before it, and must still come out after it.
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "v %d 0 0\nv %d 0 0\nv %d 1 0\nv %d 1 %s\nf -4 -3 -2 -1\n", i, i + 1, i + 1, i, (i % 97 == 0 ? "0.5" : "0") }' \
    >"$repo/models/big/grid.obj"
for i in 1 2 3 4 5 6 7 8; do
    cp "$data/bent_panels.obj" "$repo/models/small/bent_$i.obj"
    cp "$data/exporter.obj" "$repo/models/small/exporter_$i.obj"
done
cp "$data/hostile_names.obj" "$repo/models/small/hostile.obj"
cp "$data/far_from_origin.obj" "$repo/models/small/far.obj"
cp "$data/malformed.obj" "$repo/models/small/malformed.obj"
cp "$data/view_bent_faces.obj" "$repo/models/view_bent_faces.obj"
(cd "$repo" && find models -name '*.obj' | sort >list && echo models/missing.obj >>list)

# --- --jobs N says what one job says ---

# Every format at once, in each of the ways the text can come out.
outputs_of() {  # name: the output options writing $out/$name.*
    echo --report "$out/$1.jsonl" --sarif "$out/$1.sarif" --gitlab "$out/$1.gitlab" --junit "$out/$1.xml" \
        --write-baseline "$out/$1.baseline"
}
same_as_one_job() {  # name, then the options
    name=$1
    shift
    run_in_repo "$name.1" "$@" $(outputs_of "$name.1") --jobs 1
    for jobs in 2 3 8; do
        run_in_repo "$name.$jobs" "$@" $(outputs_of "$name.$jobs") --jobs "$jobs"
        expect_same "${name}_jobs_$jobs" \
            "$out/$name.1.status" "$out/$name.$jobs.status" \
            "$out/$name.1.jsonl" "$out/$name.$jobs.jsonl" "$out/$name.1.sarif" "$out/$name.$jobs.sarif" \
            "$out/$name.1.gitlab" "$out/$name.$jobs.gitlab" "$out/$name.1.xml" "$out/$name.$jobs.xml" \
            "$out/$name.1.baseline" "$out/$name.$jobs.baseline"
        # The text names the files written, which differ by name alone.
        sed "s/$name\.$jobs\./$name.1./g" "$out/$name.$jobs.stdout" >"$out/$name.$jobs.renamed"
        sed "s/$name\.$jobs\./$name.1./g" "$out/$name.$jobs.stderr" >"$out/$name.$jobs.renamed_stderr"
        expect_same "${name}_jobs_${jobs}_text" "$out/$name.1.stdout" "$out/$name.$jobs.renamed" \
            "$out/$name.1.stderr" "$out/$name.$jobs.renamed_stderr"
    done
}
same_as_one_job check --check --files-from list
same_as_one_job quiet --check --quiet --files-from list
same_as_one_job object_mode --mode object --files-from list
grep -q '^orrim: models/small/malformed.obj' "$out/check.1.stderr" && grep -q 'missing.obj' "$out/check.1.stderr" &&
    [ "$(cat "$out/check.1.status")" = 2 ] || fail jobs_fixture "the fixture has no unreadable scenes: $(cat "$out/check.1.stderr")"
# The report to standard output, the text to standard error.
run_in_repo stdout.1 --files-from list --report - --jobs 1
run_in_repo stdout.3 --files-from list --report - --jobs 3
expect_same report_to_standard_output "$out/stdout.1.stdout" "$out/stdout.3.stdout" "$out/stdout.1.stderr" "$out/stdout.3.stderr"

# --- a baseline, a file moved away, and its faces pasted into new files ---

# The baseline holds a.obj's bent face. a.obj is then moved away (its file
# gone) and its face turns up in six new files: a single run lends the one
# old face to the first of them in the list's order, and the other five are
# new, whatever the number of jobs or parts.
lend=$out/lend
repo=$lend
mkdir -p "$lend/models"
cp "$data/bent_panels.obj" "$lend/models/a.obj"
cp "$data/exporter.obj" "$lend/models/kept.obj"
(cd "$lend" && find models -name '*.obj' | sort >list)
run_in_repo lend_written --quiet --files-from list --write-baseline baseline.orrim
rm "$lend/models/a.obj"
for i in 1 2 3 4 5 6; do
    cp "$data/bent_panels.obj" "$lend/models/copy_$i.obj"
done
cp "$data/malformed.obj" "$lend/models/broken.obj"
(cd "$lend" && find models -name '*.obj' | sort >list)
gate_options="--check --quiet --files-from list --baseline baseline.orrim"
same_as_one_job lend $gate_options
# The text marks each new surface as it is emitted, in the list's order.
same_as_one_job lend_text --check --files-from list --baseline baseline.orrim
grep -qxF "Checked 8 scenes: 7 with non-planar surfaces, 7 surfaces found (5 new, 5 counted), 1 could not be read" \
    "$out/lend.1.stdout" || fail lend_single_run "stdout: $(cat "$out/lend.1.stdout")"

# --- --shard and --merge ---

# name, N: the N parts' reports in $out/$name.part-I.jsonl, and the merge of
# them beside a single run, both with every output; equal byte for byte.
merge_equals_single_run() {
    name=$1 parts=$2
    shift 2
    run_in_repo "$name.single" "$@" $(outputs_of "$name.single")
    merge_reports=
    i=1
    while [ "$i" -le "$parts" ]; do
        run_in_repo "$name.part-$i" "$@" --shard "$i/$parts" --report "$out/$name.part-$i.jsonl"
        merge_reports="$merge_reports --merge $out/$name.part-$i.jsonl"
        i=$((i + 1))
    done
    run_in_repo "$name.merged" "$@" $merge_reports $(outputs_of "$name.merged")
    sed "s/$name\.merged\./$name.single./g" "$out/$name.merged.stdout" >"$out/$name.merged.renamed"
    sed "s/$name\.merged\./$name.single./g" "$out/$name.merged.stderr" >"$out/$name.merged.renamed_stderr"
    expect_same "${name}_merge_of_$parts" "$out/$name.single.status" "$out/$name.merged.status" \
        "$out/$name.single.stdout" "$out/$name.merged.renamed" "$out/$name.single.stderr" "$out/$name.merged.renamed_stderr" \
        "$out/$name.single.jsonl" "$out/$name.merged.jsonl" "$out/$name.single.sarif" "$out/$name.merged.sarif" \
        "$out/$name.single.gitlab" "$out/$name.merged.gitlab" "$out/$name.single.xml" "$out/$name.merged.xml" \
        "$out/$name.single.baseline" "$out/$name.merged.baseline"
}
# The report writes an object name that is not UTF-8 with U+FFFD for its
# bytes, and a merge takes the names from the report: the hostile names are
# left out here (--exclude, which the parts and the merge apply alike).
repo=$out/repo
for parts in 1 2 3 5; do
    merge_equals_single_run all "$parts" --check --quiet --files-from list --exclude hostile.obj
    # Every scene in exactly one part, each part in the list's order.
    cat "$out"/all.part-*.jsonl | sed 's/^{"scene":"\([^"]*\)".*/\1/' | sort >"$out/parts.scenes"
    sed 's/^{"scene":"\([^"]*\)".*/\1/' "$out/all.single.jsonl" | sort >"$out/single.scenes"
    [ "$(wc -l <"$out/single.scenes")" = 21 ] || fail "scenes_of_${parts}_parts" "$(cat "$out/single.scenes")"
    expect_same "every_scene_in_one_of_${parts}_parts" "$out/parts.scenes" "$out/single.scenes"
    for part in "$out"/all.part-*.jsonl; do
        sed 's/^{"scene":"\([^"]*\)".*/\1/' "$part" >"$out/part.order"
        grep -xF -f "$out/part.order" "$out/repo/list" | cmp -s - "$out/part.order" && echo "ok part_in_list_order_$parts" ||
            fail "part_in_list_order_$parts" "$(basename "$part"): $(cat "$out/part.order")"
    done
    rm -f "$out"/all.part-*.jsonl
done
# A part's scenes stay in their part when a file is added to the list.
run_in_repo before_adding --quiet --files-from list --shard 2/3 --report "$out/before_adding.jsonl"
cp "$data/bent_panels.obj" "$out/repo/models/small/added.obj"
(cd "$out/repo" && find models -name '*.obj' | sort >list && echo models/missing.obj >>list)
run_in_repo after_adding --quiet --files-from list --shard 2/3 --report "$out/after_adding.jsonl"
grep -v added.obj "$out/after_adding.jsonl" >"$out/after_adding.others"
expect_same adding_a_file_moves_no_other "$out/before_adding.jsonl" "$out/after_adding.others"

# The files left out of a list (given again, excluded) are counted by the
# part they fall to: the parts' counts add up to the single run's.
(cd "$out/repo" && { cat list; grep small list; echo ./models/big/grid.obj; } >repeats)
left_out() {  # name of a run: "N given again, N excluded" from its summary
    sed -n 's/^Checked .*; //p' "$out/$1.stdout" | awk -F', ' '
        { for (i = 1; i <= NF; i++) { split($i, w, " "); if ($i ~ /given again/) g += w[1]; if ($i ~ /excluded/) e += w[1] } }
        END { printf "%d given again, %d excluded\n", g, e }'
}
run_in_repo repeats.single --check --quiet --files-from repeats --exclude 'exporter_[1-4].obj'
sum_given=0 sum_excluded=0
for i in 1 2 3; do
    run_in_repo "repeats.part-$i" --check --quiet --files-from repeats --exclude 'exporter_[1-4].obj' --shard "$i/3"
    set -- $(left_out "repeats.part-$i")
    sum_given=$((sum_given + $1)) sum_excluded=$((sum_excluded + $4))
done
[ "$(left_out repeats.single)" = "17 given again, 8 excluded" ] &&
    [ "$sum_given given again, $sum_excluded excluded" = "$(left_out repeats.single)" ] && echo "ok parts_count_what_falls_to_them" ||
    fail parts_count_what_falls_to_them "single: $(left_out repeats.single); parts: $sum_given given again, $sum_excluded excluded"

# The baseline's rules across parts: each part lends a.obj's old face to its
# own first copy, so the parts pass more than a single run would; the merge
# lends it once, as a single run does.
repo=$lend
merge_equals_single_run lend 2 $gate_options
old_in_parts=$(cat "$out"/lend.part-*.jsonl | grep -o '"new":false' | wc -l)
old_in_single=$(grep -o '"new":false' "$out/lend.single.jsonl" | wc -l)
[ "$old_in_parts" -gt "$old_in_single" ] && echo "ok lend_in_each_part" ||
    fail lend_in_each_part "$old_in_parts surfaces old in the parts, $old_in_single in a single run"
merge_equals_single_run lend 3 $gate_options

# A part missing, a part given twice, a report that is not one: an error,
# and no output written.
repo=$out/repo
run_in_repo part_missing --check --quiet --files-from list --shard 1/2 --report "$out/half-1.jsonl"
run_in_repo part_missing --check --quiet --files-from list --shard 2/2 --report "$out/half-2.jsonl"
printf 'not json\n' >"$out/garbage.jsonl"
for case in "missing:--merge $out/half-1.jsonl:a part is missing" \
    "twice:--merge $out/half-1.jsonl --merge $out/half-2.jsonl --merge $out/half-2.jsonl:is given to --merge twice" \
    "garbage:--merge $out/half-1.jsonl --merge $out/half-2.jsonl --merge $out/garbage.jsonl:not a line of an orrim report" \
    "unreadable:--merge $out/no-such.jsonl:cannot read the report $out/no-such.jsonl given to --merge: No such file or directory" \
    "folder:--merge $out:the report $out given to --merge is a folder, not a report"; do
    name=${case%%:*} rest=${case#*:}
    merges=${rest%%:*} said=${rest#*:}
    rm -f "$out/merge_$name.jsonl"
    run_in_repo "merge_$name" --check --quiet --files-from list $merges --report "$out/merge_$name.jsonl"
    [ "$(cat "$out/merge_$name.status")" = 2 ] && grep -qF "$said" "$out/merge_$name.stderr" &&
        [ ! -e "$out/merge_$name.jsonl" ] && echo "ok merge_$name" ||
        fail "merge_$name" "status $(cat "$out/merge_$name.status"): $(cat "$out/merge_$name.stderr")"
done

run_in_repo merge_no_list --check --merge "$out/half-1.jsonl" --merge "$out/half-2.jsonl"
[ "$(cat "$out/merge_no_list.status")" = 2 ] && grep -qF "and no list is given" "$out/merge_no_list.stderr" &&
    echo "ok merge_no_list" || fail merge_no_list "status $(cat "$out/merge_no_list.status"): $(cat "$out/merge_no_list.stderr")"

# A report of another list is refused before any scene of the list is
# merged: nothing of the run is printed.
mkdir -p "$out/repo/elsewhere"
cp "$data/bent_panels.obj" "$out/repo/elsewhere/panels.obj"
run_in_repo other_list --check elsewhere/panels.obj models/big/grid.obj --report "$out/other_list.jsonl"
run_in_repo merge_other_list --check --files-from list --merge "$out/half-1.jsonl" --merge "$out/half-2.jsonl" \
    --merge "$out/other_list.jsonl"
[ "$(cat "$out/merge_other_list.status")" = 2 ] && [ ! -s "$out/merge_other_list.stdout" ] &&
    grep -qF "other_list.jsonl:1: a scene the list does not hold (a report of another list)" "$out/merge_other_list.stderr" &&
    echo "ok merge_other_list" ||
    fail merge_other_list "status $(cat "$out/merge_other_list.status"): $(head -3 "$out/merge_other_list.stdout") $(cat "$out/merge_other_list.stderr")"

# A mismatch anywhere in the reports is found before the merge prints or
# writes anything: a failing merge says only its error, never the scenes
# before the mismatch (their Summary: lines, their errors, their report
# lines on standard output). Each case: a name, the sed script that spoils
# the second part's report (5 lines or more), and the error, where REPORT
# stands for the report's name. The spoilt report is given as a file and on
# standard input, with the text on standard output and with the report there.
[ "$(wc -l <"$out/half-2.jsonl")" -ge 5 ] || fail merge_fixture "the second part has too few scenes"
scene_of() {  # line: the scene of that line of the second part's report
    sed -n "$1{s/^{\"scene\":\"\([^\"]*\)\".*/\1/p;}" "$out/half-2.jsonl"
}
# A scene of another list, whose name a report writes with "%25" for "%":
# errors name it as it is.
foreign='{"scene":"elsewhere/100%25 panels.obj","message":null,"select_mode":"surface","found":0,"surfaces":[]}'
no_report_holds="where the list has it: a part is missing, or a report is of another list"
report_lines=$(wc -l <"$out/half-2.jsonl")
key_line=$(grep -n '"key":' "$out/half-2.jsonl" | head -n 1 | cut -d: -f1)
[ -n "$key_line" ] || fail merge_fixture "the second part found no surface"
out_of_order="its lines are not in the list's order (a line moved or given twice, or one of another list)"
for case in "scene_dropped|3d|no report given to --merge holds $(scene_of 3) $no_report_holds" \
    "scene_given_twice|3p|REPORT:4: $(scene_of 3) where the list has $(scene_of 4) next, which the report holds on line 5: $out_of_order" \
    "lines_swapped|3{h;d};4G|REPORT:3: $(scene_of 4) where the list has $(scene_of 3) next, which the report holds on line 4: $out_of_order" \
    "foreign_scene|3i\\$foreign|REPORT:3: elsewhere/100% panels.obj where the list has $(scene_of 3) next, which the report holds on line 4: $out_of_order" \
    "foreign_scene_last|\$a\\$foreign|REPORT:$((report_lines + 1)): elsewhere/100% panels.obj, a scene the list does not hold (a report of another list)" \
    "last_line_given_twice|\$p|REPORT:$((report_lines + 1)): $(scene_of "$report_lines"), which the list has before and is merged already: a line given twice" \
    "not_json|3c\\not json|REPORT:3: not a line of an orrim report" \
    "unknown_select_mode|3s/\"select_mode\":\"[a-z]*\"/\"select_mode\":\"sideways\"/|REPORT:3: not a line of an orrim report" \
    "not_a_key|${key_line}s/\"key\":\"[0-9a-f]*\"/\"key\":\"a-key-no-more\"/|REPORT:$key_line: not a line of an orrim report" \
    "found_not_listed|${key_line}s/\"found\":[0-9]*/\"found\":999999/|REPORT:$key_line: not a line of an orrim report"; do
    name=${case%%|*} rest=${case#*|}
    script=${rest%%|*} said=${rest#*|}
    sed "$script" "$out/half-2.jsonl" >"$out/spoilt.jsonl"
    cmp -s "$out/spoilt.jsonl" "$out/half-2.jsonl" && fail "merge_fails_silently_$name" "the sed script changed nothing"
    for given in file standard_input; do
        for text in text_out report_out; do
            run_name=merge_fails_silently_${name}_${given}_$text
            rm -f "$out/$run_name".*.out
            report=$out/spoilt.jsonl
            [ "$given" = file ] || report=-
            outputs="--report $out/$run_name.report.out --sarif $out/$run_name.sarif.out"
            [ "$text" = text_out ] || outputs="--report - --junit $out/$run_name.junit.out"
            run_in_repo "$run_name" --check --files-from list --merge "$out/half-1.jsonl" --merge "$report" \
                $outputs <"$out/spoilt.jsonl"
            expected_name=$out/spoilt.jsonl
            [ "$given" = file ] || expected_name="standard input"
            expected="orrim: $(echo "$said" | sed "s|REPORT|$expected_name|")"
            written=$(ls "$out" | grep -F "$run_name." | grep '\.out$')
            [ "$(cat "$out/$run_name.status")" = 2 ] && [ ! -s "$out/$run_name.stdout" ] && [ -z "$written" ] &&
                [ "$(tr -d '\r' <"$out/$run_name.stderr")" = "$expected" ] && echo "ok $run_name" ||
                fail "$run_name" "status $(cat "$out/$run_name.status"), written: $written
stdout: $(head -3 "$out/$run_name.stdout")
stderr: $(head -3 "$out/$run_name.stderr")
expected: $expected"
        done
    done
done

# Two reports that hold the same scene (a report copied under another name,
# or parts of two different splits): the scene they both hold is named,
# with both lines, not a later scene that one of them does hold.
cp "$out/half-1.jsonl" "$out/half-1-again.jsonl"
run_in_repo merge_scene_twice --check --files-from list --merge "$out/half-1.jsonl" --merge "$out/half-2.jsonl" \
    --merge "$out/half-1-again.jsonl"
both=$(sed -n '1{s/^{"scene":"\([^"]*\)".*/\1/p;}' "$out/half-1.jsonl")
[ "$(cat "$out/merge_scene_twice.status")" = 2 ] && [ ! -s "$out/merge_scene_twice.stdout" ] &&
    grep -qF "$both is in two of the reports given to --merge: $out/half-1.jsonl:1 and $out/half-1-again.jsonl:1" \
        "$out/merge_scene_twice.stderr" &&
    echo "ok merge_scene_twice" ||
    fail merge_scene_twice "status $(cat "$out/merge_scene_twice.status"): $(cat "$out/merge_scene_twice.stderr")"

# --merge -: a report on standard input merges as the same report in a
# file does, from a file and from a pipe or a FIFO, which are read once:
# the merge keeps a copy of what it reads to check the reports for the
# second reading.
run_in_repo stdin.named --check --quiet --files-from list --merge "$out/half-1.jsonl" --merge "$out/half-2.jsonl" \
    $(outputs_of stdin.named)
ways="file pipe"
[ -n "$runner" ] || ways="$ways fifo"
for way in $ways; do
    name=stdin.$way
    case $way in
    file)
        run_in_repo "$name" --check --quiet --files-from list --merge "$out/half-1.jsonl" --merge - \
            $(outputs_of "$name") <"$out/half-2.jsonl" ;;
    pipe)
        cat "$out/half-2.jsonl" | run_in_repo "$name" --check --quiet --files-from list --merge "$out/half-1.jsonl" \
            --merge - $(outputs_of "$name") ;;
    fifo)
        rm -f "$out/half-2.fifo"
        mkfifo "$out/half-2.fifo"
        cat "$out/half-2.jsonl" >"$out/half-2.fifo" &
        run_in_repo "$name" --check --quiet --files-from list --merge "$out/half-1.jsonl" --merge "$out/half-2.fifo" \
            $(outputs_of "$name")
        wait ;;
    esac
    sed "s/$name\./stdin.named./g" "$out/$name.stdout" >"$out/$name.renamed"
    expect_same "merge_report_from_$way" "$out/stdin.named.status" "$out/$name.status" \
        "$out/stdin.named.stdout" "$out/$name.renamed" "$out/stdin.named.stderr" "$out/$name.stderr" \
        "$out/stdin.named.jsonl" "$out/$name.jsonl" "$out/stdin.named.sarif" "$out/$name.sarif" \
        "$out/stdin.named.gitlab" "$out/$name.gitlab" "$out/stdin.named.xml" "$out/$name.xml" \
        "$out/stdin.named.baseline" "$out/$name.baseline"
done
[ "$(wc -l <"$out/stdin.named.jsonl")" = "$(wc -l <"$out/repo/list")" ] ||
    fail merge_report_from_stdin_fixture "status $(cat "$out/stdin.named.status"): $(cat "$out/stdin.named.stderr")"
# The copy goes to $TMPDIR: where none can be made there, the merge says
# so and prints or writes nothing else.
if [ -z "$runner" ]; then
    (TMPDIR=$out/no-such-folder && export TMPDIR && run_in_repo stdin.no_copy --check --files-from list \
        --merge "$out/half-1.jsonl" --merge - $(outputs_of stdin.no_copy) <"$out/half-2.jsonl")
    [ "$(cat "$out/stdin.no_copy.status")" = 2 ] && [ ! -s "$out/stdin.no_copy.stdout" ] && [ ! -e "$out/stdin.no_copy.jsonl" ] &&
        [ "$(cat "$out/stdin.no_copy.stderr")" = "orrim: cannot make a temporary file in $out/no-such-folder for a copy of the report standard input given to --merge, which is read twice: No such file or directory" ] &&
        echo "ok merge_report_from_stdin_no_temporary_file" ||
        fail merge_report_from_stdin_no_temporary_file "status $(cat "$out/stdin.no_copy.status"): $(cat "$out/stdin.no_copy.stderr")"
fi

# --- bad values ---

for bad in "--jobs 0" "--jobs -1" "--jobs two" "--jobs 1.5" "--jobs 0x2" "--jobs 100000" "--jobs 1e1" "--jobs +2" \
    "--shard 0/2" "--shard 3/2" "--shard 1/0" "--shard 2" "--shard a/b" "--shard 1/2/3" "--shard /2" "--shard 1e0/2" \
    "--shard 1/2 --shard 2/2" "--merge $out/half-1.jsonl --shard 1/2" "--merge $out/half-1.jsonl --fix f.obj" \
    "--merge - --merge -" "--merge - --files-from -" "--files-from - --merge $out/half-1.jsonl --merge -"; do
    run_program $bad "$data/bent_panels.obj"
    status=$?
    lines=$(wc -l <"$out/stderr")
    [ "$status" = 2 ] && [ "$lines" = 1 ] && tr -d '\r' <"$out/stderr" | grep -q '; see orrim --help$' && echo "ok usage_error $bad" ||
        fail "usage_error $bad" "status $status: $(cat "$out/stderr")"
done
run_program --jobs 2 --shard 1/1 "$data/bent_panels.obj" || fail jobs_shard_good_values "$(cat "$out/stderr")"
run_program --shard 1/2
[ $? = 2 ] && grep -q 'none was given' "$out/stderr" && echo "ok shard_needs_a_list" ||
    fail shard_needs_a_list "$(cat "$out/stderr")"

# --- a signal stops every job and leaves nothing behind ---

# Three jobs, one of them reading a FIFO the test holds open: the others
# are done and waiting, the outputs half written. (A job started in the
# background ignores SIGINT and SIGQUIT: env gives them back their default.)
if [ -z "$runner" ]; then
    mkdir "$out/stopped"
    mkfifo "$out/stopped/slow.obj"
    for signal in INT TERM QUIT PIPE; do
        echo earlier >"$out/stopped/report.out"
        echo earlier >"$out/stopped/sarif.out"
        env --default-signal=INT,QUIT "$orrim" --jobs 3 --report "$out/stopped/report.out" --sarif "$out/stopped/sarif.out" \
            "$data/bent_panels.obj" "$out/stopped/slow.obj" "$data/exporter.obj" "$data/hostile_names.obj" >/dev/null 2>&1 &
        pid=$!
        exec 3>"$out/stopped/slow.obj"
        sleep 0.3
        kill -"$signal" "$pid"
        { wait "$pid"; } 2>/dev/null
        exec 3>&-
        left=$(ls "$out/stopped" | grep -v '^slow.obj$' | tr '\n' ' ')
        [ "$left" = "report.out sarif.out " ] && [ "$(cat "$out/stopped"/*.out | sort -u)" = earlier ] &&
            echo "ok jobs_stopped_by_SIG$signal" || fail "jobs_stopped_by_SIG$signal" "left: $left"
    done
fi

[ "$failures" = 0 ] && echo "all jobs program checks passed"
exit "$failures"
