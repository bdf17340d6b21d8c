#!/usr/bin/env python3
"""How fast orrim reads OBJ files, side by side with tinyobjloader and assimp
(Debian's packages) and with `wc -l` as the floor: the million-quad grid and
the largest models of a corpus, on one core and on all cores, with each
process's peak memory. With --baseline, also the whole `orrim --check` of the
grid against another build of orrim (today's, say), interleaved.

    bench/read_bench.py BUILD [--corpus DIR] [--baseline ORRIM] [--runs N]

BUILD is a build folder with bin/obj_read_timing and bin/orrim (`./dev bench`
builds build/run). Every measurement is repeated RUNS times, the readers
taking turns within each round; the table gives medians. The read is timed
inside the process (the file read and what the reader made freed again); `wc
-l` and `orrim --check` are timed as whole processes; peak memory is GNU
time's. On one core, orrim's reader is told to use one thread (pinning the
process to a core would measure whatever else that core serves on a shared
machine); tinyobjloader, assimp and wc use one thread in any case, and run
alike in both columns.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

READERS = ["orrim", "tinyobjloader", "assimp"]


def processor():
    name = "unknown processor"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                name = line.split(":", 1)[1].strip()
                break
    return f"{name}, {len(os.sched_getaffinity(0))} cores"


def write_grid(path, side=1000):
    """The million-quad grid: (side + 1)^2 vertices at integer coordinates
    and side^2 quads over them, in one object, as bench/fix_bench.sh writes
    it before bending any."""
    with open(path, "w") as out:
        row = side + 1
        out.writelines(f"v {i} {j} 0\n" for j in range(row) for i in range(row))
        out.write("o grid\n")
        for j in range(side):
            out.writelines(
                f"f {a} {a + 1} {a + row + 1} {a + row}\n" for a in range(j * row + 1, j * row + side + 1))


def largest_models(corpus, count):
    files = [p for p in pathlib.Path(corpus).rglob("*.obj") if p.is_file()]
    return sorted(files, key=lambda p: p.stat().st_size, reverse=True)[:count]


def run(command):
    """Runs a command; returns (its output, wall seconds, peak memory in kB
    as GNU time measures it)."""
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + [str(c) for c in command],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        checked = len(command) > 1 and command[1] == "--check"
        if done.returncode != 0 and not (checked and done.returncode == 1):
            sys.exit(f"read_bench: {' '.join(map(str, command))} failed")
        return done.stdout.decode(), wall, int(peak.read().split()[-1])


def measure(timing, files, orrim, baseline, runs):
    """Medians of (seconds, peak kB) by (file, reader, cores)."""
    samples = {}
    for _ in range(runs):
        for path in files:
            for cores in ("1", "all"):
                _, wall, peak = run(["wc", "-l", path])
                samples.setdefault((path, "wc -l", cores), []).append((wall, peak))
                for reader in READERS:
                    threads = ["1"] if cores == "1" and reader == "orrim" else []
                    output, _, peak = run([timing, reader, path] + threads)
                    samples.setdefault((path, reader, cores), []).append((float(output.split()[0]), peak))
        if baseline:
            for name, program in (("orrim --check, baseline", baseline), ("orrim --check", orrim)):
                _, wall, peak = run([program, "--check", files[0]])
                samples.setdefault((files[0], name, "all"), []).append((wall, peak))
    return {key: (statistics.median(s for s, _ in values), statistics.median(p for _, p in values))
            for key, values in samples.items()}


def print_table(medians, files, runs):
    print(f"processor: {processor()}; medians of {runs} runs")
    print()
    print("| file | MB | reader | 1 core s | MB/s | peak MB | all cores s | MB/s | peak MB | all / 1 core |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    cell = lambda key, megabytes: (f"{medians[key][0]:.3f} | {megabytes / medians[key][0]:.0f} | "
                                   f"{medians[key][1] / 1024:.0f}" if key in medians else "| |")
    for path in files:
        megabytes = path.stat().st_size / 1e6
        readers = list(dict.fromkeys(r for (p, r, c) in medians if p == path))
        for reader in readers:
            one, every = (path, reader, "1"), (path, reader, "all")
            ratio = f"{medians[one][0] / medians[every][0]:.2f}" if one in medians else ""
            print(f"| {path.name} | {megabytes:.1f} | {reader} | {cell(one, megabytes)} | {cell(every, megabytes)} | "
                  f"{ratio} |")
    baseline, current = (files[0], "orrim --check, baseline", "all"), (files[0], "orrim --check", "all")
    if baseline in medians:
        print()
        print(f"orrim --check {files[0].name}: {medians[current][0]:.3f} s against the baseline's "
              f"{medians[baseline][0]:.3f} s, {medians[current][0] / medians[baseline][0]:.2f} of its time")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--corpus", type=pathlib.Path, help="the largest .obj files under it are read too")
    parser.add_argument("--largest", type=int, default=3, help="how many of the corpus's largest (3)")
    parser.add_argument("--baseline", type=pathlib.Path, help="another orrim, for the whole --check of the grid")
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    timing = options.build / "bin" / "obj_read_timing"
    orrim = options.build / "bin" / "orrim"
    if not timing.exists():
        sys.exit(f"read_bench: no {timing} (built where tinyobjloader and assimp are installed)")
    with tempfile.TemporaryDirectory() as work:
        grid = pathlib.Path(work) / "grid.obj"
        write_grid(grid)
        files = [grid] + (largest_models(options.corpus, options.largest) if options.corpus else [])
        medians = measure(timing, files, orrim, options.baseline, options.runs)
        print_table(medians, files, options.runs)


if __name__ == "__main__":
    main()
