#!/usr/bin/env python3
"""How much faster `orrim --check` goes over a corpus with several jobs:
`--jobs 1` (one scene after the other, as before) against `--jobs N`, each
run R times, taking turns, medians given, with peak memory (GNU time's
maximum resident set) and processor time. Each run must print the same
summary and exit with the same status as the one-job run: a faster run
that says something else is no result.

    bench/jobs_bench.py ORRIM [--corpus DIR] [--jobs 1,2] [--runs R] [--outputs quiet,text,report]

ORRIM is the program (build/run/bin/orrim, which `./dev bench` builds).
The corpus's OBJ files are listed sorted, as `find DIR -name '*.obj' |
sort` lists them, and given with --files-from; each run is `orrim --check
--files-from LIST --jobs N` (the corpus's four unreadable files make the
status 2 in every run) with the outputs of one of these, each timed on its
own:

    quiet   --quiet: the summary alone
    text    the text a person reads, every found surface listed, to a file
    report  --quiet --report FILE: the JSON Lines report
    all     the text, the report, --sarif, --gitlab and --junit at once

The outputs of every run must be those of the first, byte for byte. The
first round is thrown away: it fills the page cache with the corpus for all
that follow.
"""
import hashlib
import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile

from machine import processor


OUTPUTS = {
    "quiet": ["--quiet"],
    "text": [],
    "report": ["--quiet", "--report", "{scratch}/report.jsonl"],
    "all": ["--report", "{scratch}/report.jsonl", "--sarif", "{scratch}/run.sarif", "--gitlab", "{scratch}/gitlab.json",
            "--junit", "{scratch}/junit.xml"],
}


def digest(paths):
    """One digest of the files' bytes, in turn."""
    summed = hashlib.sha256()
    for path in paths:
        with open(path, "rb") as data:
            for block in iter(lambda: data.read(1 << 20), b""):
                summed.update(block)
    return summed.hexdigest()


def timed_run(orrim, scene_list, jobs, scratch, outputs):
    """One run: seconds, processor seconds, peak MB, status, the outputs' digest, the text's last line."""
    times = scratch / "time"
    text = scratch / "text"
    options = [o.format(scratch=scratch) for o in OUTPUTS[outputs]]
    written = [text] + [pathlib.Path(o) for o in options if o.startswith(str(scratch))]
    command = ["/usr/bin/time", "-o", str(times), "-f", "%e %U %S %M", str(orrim), "--check", *options,
               "--files-from", str(scene_list), "--jobs", str(jobs)]
    with open(text, "wb") as out:
        result = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL)
    elapsed, user, system, peak_kb = times.read_text().split()[-4:]
    with open(text, "rb") as out:
        out.seek(max(0, text.stat().st_size - 4096))
        summary = out.read().decode(errors="replace").strip().splitlines()[-1]
    return (float(elapsed), float(user) + float(system), int(peak_kb) / 1024, result.returncode, digest(written),
            summary)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("orrim", type=pathlib.Path)
    parser.add_argument("--corpus", type=pathlib.Path, default=pathlib.Path("/work/corpus"))
    parser.add_argument("--jobs", default="1,2", help="the numbers of jobs to compare, the first the baseline")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--outputs", default="quiet,text,report",
                        help="the outputs to time the runs with, each on its own: " + ", ".join(OUTPUTS))
    args = parser.parse_args()
    if args.runs < 3:
        sys.exit("jobs_bench.py: at least 3 runs, for a median")
    jobs_list = [int(j) for j in args.jobs.split(",")]
    outputs_list = args.outputs.split(",")
    for outputs in outputs_list:
        if outputs not in OUTPUTS:
            sys.exit(f"jobs_bench.py: no outputs called {outputs!r}; there are " + ", ".join(OUTPUTS))
    files = sorted(str(p) for p in args.corpus.rglob("*.obj"))
    if not files:
        sys.exit(f"jobs_bench.py: no OBJ files under {args.corpus}")
    print(f"{len(files)} files of {args.corpus}; {processor()}; medians of {args.runs} runs, taking turns")
    with tempfile.TemporaryDirectory() as folder:
        scratch = pathlib.Path(folder)
        scene_list = scratch / "list"
        scene_list.write_text("".join(f + "\n" for f in files))
        for outputs in outputs_list:
            compare(args, scene_list, scratch, jobs_list, outputs)


def compare(args, scene_list, scratch, jobs_list, outputs):
    """The runs with the given outputs, the table of their medians."""
    results = {jobs: [] for jobs in jobs_list}
    expected = None
    for round_number in range(args.runs + 1):
        for jobs in jobs_list:
            elapsed, processor_time, peak, status, written, summary = timed_run(args.orrim, scene_list, jobs,
                                                                               scratch, outputs)
            if expected is None:
                expected = (status, written, summary)
            elif (status, written) != expected[:2]:
                sys.exit(f"jobs_bench.py: with {outputs} outputs, --jobs {jobs} wrote other outputs "
                         f"(status {status}, the first run's {expected[0]})")
            if round_number > 0:
                results[jobs].append((elapsed, processor_time, peak))
        print(f"{outputs}, round {round_number}: " + ", ".join(
            f"jobs {j} {results[j][-1][0]:.2f} s" for j in jobs_list if round_number > 0), file=sys.stderr)
    print()
    shown = " ".join(o.replace("{scratch}/", "") for o in OUTPUTS[outputs]) or "the text to a file"
    print(f"outputs: {outputs} ({shown}); {expected[2]}")
    print()
    print("| jobs | s (median) | s (fastest, slowest) | of one job's | processor s | peak MB |")
    print("|---|---|---|---|---|---|")
    first = statistics.median(r[0] for r in results[jobs_list[0]])
    for jobs in jobs_list:
        runs = results[jobs]
        elapsed = statistics.median(r[0] for r in runs)
        print(f"| {jobs} | {elapsed:.2f} | {min(r[0] for r in runs):.2f}, {max(r[0] for r in runs):.2f} "
              f"| {elapsed / first:.2f} | {statistics.median(r[1] for r in runs):.2f} "
              f"| {statistics.median(r[2] for r in runs):.0f} |")


if __name__ == "__main__":
    main()
