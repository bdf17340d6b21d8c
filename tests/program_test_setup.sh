# Sourced by the program tests: the program and how to run it, a folder for
# their files, and the helpers that count failures. Arguments: the program,
# then optionally the program that runs it (wine, for the Windows build).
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

# Runs the program: its standard output, with a Windows program's CR LF
# newlines made LF, in $out/stdout, its standard error in $out/stderr.
run_program() {
    $runner "$orrim" "$@" >"$out/raw" 2>"$out/stderr"
    got=$?
    tr -d '\r' <"$out/raw" >"$out/stdout"
    return "$got"
}

# Runs the program and checks its exit status: the name, the status
# expected, then the arguments; leaves its output as run_program does.
run() {
    name=$1 status=$2
    shift 2
    run_program "$@"
    got=$?
    [ "$got" = "$status" ] || { fail "$name" "exit status $got, expected $status: $(cat "$out/stderr")"; return 1; }
}

# Whether the file holds the text as it is, lines and all (grep -F would take
# each of its lines as a text of its own, any one of them enough).
contains() {  # name, file, text
    WANTED=$3 awk 'BEGIN { RS = "\001"; wanted = ENVIRON["WANTED"] } index($0, wanted) { found = 1 } END { exit !found }' "$2" ||
        fail "$1" "$2 does not say \"$3\": $(cat "$2")"
}
