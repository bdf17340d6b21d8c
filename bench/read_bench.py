#!/usr/bin/env python3
"""How fast orrim reads OBJ files, side by side with tinyobjloader and assimp
(Debian's packages) and with `wc -l` as the floor: the million-quad grid and
the largest models of a corpus, on one core and on all cores, with peak
memory. With --baseline, also the whole `orrim --check` of the grid against
another build of orrim (today's, say), interleaved.

    bench/read_bench.py BUILD [--corpus DIR] [--baseline ORRIM] [--runs N]

BUILD is a build folder with bin/obj_read_timing and bin/orrim (`./dev bench`
builds build/run). Every measurement is repeated RUNS times, the readers
taking turns within each round; the table gives medians. obj_read_timing
reads the file four times in one process: the first read, in memory new to
the process, and the median of the other three, in memory the first freed,
are given apart (a virtual machine can make new memory far slower than
reused memory); each read is timed with the freeing of what it made, and
the peak memory is the first read's. `wc -l` and `orrim --check` are timed
as whole processes, their peak memory GNU time's. On one core orrim's reader
is told to use one thread (pinning the process to a core would measure
whatever else that core serves on a shared machine); tinyobjloader, assimp
and wc use one thread in any case.
"""
import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from machine import processor

READERS = ["orrim", "tinyobjloader", "assimp"]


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
    """Medians of (first read s, later reads s, peak kB) by (file, reader, cores)."""
    samples = {}
    for _ in range(runs):
        for path in files:
            for cores in ("1", "all"):
                _, wall, peak = run(["wc", "-l", path])
                samples.setdefault((path, "wc -l", cores), []).append((wall, wall, peak))
                for reader in READERS:
                    threads = ["1"] if cores == "1" and reader == "orrim" else []
                    output, _, _ = run([timing, reader, path] + threads)
                    first, later, peak, _ = output.split()
                    samples.setdefault((path, reader, cores), []).append((float(first), float(later), int(peak)))
        if baseline:
            for name, program in (("orrim --check, baseline", baseline), ("orrim --check", orrim)):
                _, wall, peak = run([program, "--check", files[0]])
                samples.setdefault((files[0], name, "all"), []).append((wall, wall, peak))
    return {key: tuple(statistics.median(sample[i] for sample in values) for i in range(3))
            for key, values in samples.items()}


def print_table(medians, files, runs):
    print(f"processor: {processor()}; medians of {runs} runs; s: seconds of a read in reused memory "
          f"(first: in memory new to the process)")
    print()
    print("| file | MB | reader | 1 core s | MB/s | all cores s | MB/s | all / 1 core | first, 1 core | "
          "first, all cores | peak MB |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for path in files:
        megabytes = path.stat().st_size / 1e6
        readers = list(dict.fromkeys(r for (p, r, c) in medians if p == path))
        for reader in readers:
            one, every = medians.get((path, reader, "1")), medians[(path, reader, "all")]
            if one is None:
                print(f"| {path.name} | {megabytes:.1f} | {reader} | | | {every[0]:.3f} | {megabytes / every[0]:.0f} "
                      f"| | | | {every[2] / 1024:.0f} |")
                continue
            print(f"| {path.name} | {megabytes:.1f} | {reader} | {one[1]:.3f} | {megabytes / one[1]:.0f} | "
                  f"{every[1]:.3f} | {megabytes / every[1]:.0f} | {one[1] / every[1]:.2f} | {one[0]:.3f} | "
                  f"{every[0]:.3f} | {max(one[2], every[2]) / 1024:.0f} |")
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
