#!/usr/bin/env python3
"""How much faster `orrim --check` goes over a corpus with several jobs:
`--jobs 1` (one scene after the other, as before) against `--jobs N`, each
run R times, taking turns, medians given, with peak memory (GNU time's
maximum resident set) and processor time. Each run must print the same
summary and exit with the same status as the one-job run: a faster run
that says something else is no result.

    bench/jobs_bench.py ORRIM [--corpus DIR] [--jobs 1,2] [--runs R]

ORRIM is the program (build/run/bin/orrim, which `./dev bench` builds).
The corpus's OBJ files are listed sorted, as `find DIR -name '*.obj' |
sort` lists them, and given with --files-from; each run is `orrim --check
--quiet --files-from LIST --jobs N` (the corpus's four unreadable files
make the status 2 in every run). The first round is thrown away: it fills
the page cache with the corpus for all that follow.
"""
import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile

from machine import processor


def timed_run(orrim, scene_list, jobs, scratch):
    """One run: seconds, processor seconds, peak MB, status, standard output."""
    times = scratch / "time"
    command = ["/usr/bin/time", "-o", str(times), "-f", "%e %U %S %M", str(orrim), "--check", "--quiet",
               "--files-from", str(scene_list), "--jobs", str(jobs)]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    elapsed, user, system, peak_kb = times.read_text().split()[-4:]
    return float(elapsed), float(user) + float(system), int(peak_kb) / 1024, result.returncode, result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("orrim", type=pathlib.Path)
    parser.add_argument("--corpus", type=pathlib.Path, default=pathlib.Path("/work/corpus"))
    parser.add_argument("--jobs", default="1,2", help="the numbers of jobs to compare, the first the baseline")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if args.runs < 3:
        sys.exit("jobs_bench.py: at least 3 runs, for a median")
    jobs_list = [int(j) for j in args.jobs.split(",")]
    files = sorted(str(p) for p in args.corpus.rglob("*.obj"))
    if not files:
        sys.exit(f"jobs_bench.py: no OBJ files under {args.corpus}")
    with tempfile.TemporaryDirectory() as folder:
        scratch = pathlib.Path(folder)
        scene_list = scratch / "list"
        scene_list.write_text("".join(f + "\n" for f in files))
        results = {jobs: [] for jobs in jobs_list}
        expected = None
        for round_number in range(args.runs + 1):
            for jobs in jobs_list:
                elapsed, processor_time, peak, status, stdout = timed_run(args.orrim, scene_list, jobs, scratch)
                if expected is None:
                    expected = (status, stdout)
                elif (status, stdout) != expected:
                    sys.exit(f"jobs_bench.py: --jobs {jobs} said {stdout!r} (status {status}), "
                             f"not {expected[1]!r} (status {expected[0]})")
                if round_number > 0:
                    results[jobs].append((elapsed, processor_time, peak))
            print(f"round {round_number}: " + ", ".join(
                f"jobs {j} {results[j][-1][0]:.2f} s" for j in jobs_list if round_number > 0), file=sys.stderr)
    print(f"{len(files)} files of {args.corpus}; {processor()}; medians of {args.runs} runs, taking turns")
    print(expected[1].decode(errors="replace").strip())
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
