#!/usr/bin/env python3
"""orrim --fix --max-move on the corpus files with the most found faces.

Finds, with one `orrim --report` over the corpus, the TOP files with the most
found faces; for each runs `orrim --check FILE` and then, each just after
the check, `orrim --check FILE --fix FIXED --max-move D --report R` with D a
thousandth of the model's bounding-box diagonal (its v lines as written) and
with D = 0.001. From each report: faces flattened, left to turn or split
(turned, split, not fixed), vertices moved, the largest move; the wall time
against the check's. Writes one CSV line per file and D, and prints the
totals with the processor.

    bench/flatten_corpus.py ORRIM CORPUS OUT.csv [--top 40]
"""
import argparse
import csv
import json
import math
import os
import statistics
import subprocess
import tempfile
import time

from machine import processor


def timed(command):
    start = time.perf_counter()
    subprocess.call(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def diagonal(path):
    """The bounding box's diagonal of the file's v lines."""
    low = [math.inf] * 3
    high = [-math.inf] * 3
    with open(path, 'rb') as f:
        for line in f:
            words = line.split()
            if len(words) >= 4 and words[0] == b'v':
                try:
                    xyz = [float(w) for w in words[1:4]]
                except ValueError:
                    continue
                for k in range(3):
                    low[k] = min(low[k], xyz[k])
                    high[k] = max(high[k], xyz[k])
    return math.dist(low, high) if low[0] <= high[0] else 0.0


def most_found(orrim, corpus, top, work):
    files = sorted(os.path.join(root, name) for root, _, names in os.walk(corpus)
                   for name in names if name.endswith('.obj'))
    listing = os.path.join(work, 'files')
    with open(listing, 'wb') as f:
        f.write(b''.join(os.fsencode(p) + b'\0' for p in files))
    report = os.path.join(work, 'all.json')
    subprocess.call([orrim, '--quiet', '--null', '--files-from', listing, '--report', report],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = []
    with open(report) as f:
        for line in f:
            scene = json.loads(line)
            if scene.get('found'):
                found.append((scene['found'], scene['scene']))
    found.sort(reverse=True)
    return found[:top], len(found), sum(n for n, _ in found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('orrim')
    parser.add_argument('corpus')
    parser.add_argument('out')
    parser.add_argument('--top', type=int, default=40)
    args = parser.parse_args()
    rows = []
    with tempfile.TemporaryDirectory() as work:
        chosen, with_found, all_found = most_found(args.orrim, args.corpus, args.top, work)
        fixed = os.path.join(work, 'fixed.obj')
        report = os.path.join(work, 'report.json')
        for count, path in chosen:
            size = diagonal(path)
            for label, max_move in (('diagonal/1000', size / 1000), ('0.001', 0.001)):
                if not max_move > 0:
                    continue
                check = timed([args.orrim, '--check', path])
                for name in (fixed, report):
                    if os.path.exists(name):
                        os.remove(name)
                fix_time = timed([args.orrim, '--check', path, '--fix', fixed, '--max-move', repr(max_move),
                                  '--report', report])
                with open(report) as f:
                    fix = json.loads(f.readline()).get('fix', {})
                rows.append({
                    'file': os.path.relpath(path, args.corpus), 'found': count, 'D': label,
                    'max_move': max_move, 'written': fix.get('written', False),
                    'flattened': fix.get('flattened', 0), 'turned': fix.get('turned', 0),
                    'split': fix.get('split', 0), 'not_fixed': fix.get('not_fixed', 0),
                    'vertices_moved': fix.get('vertices_moved', 0), 'largest_move': fix.get('largest_move', 0),
                    'check_s': check, 'fix_s': fix_time})
                print(f"{count:7d} {label:14s} flattened {rows[-1]['flattened']:6d} "
                      f"left {rows[-1]['turned'] + rows[-1]['split'] + rows[-1]['not_fixed']:6d} "
                      f"largest {rows[-1]['largest_move']:.3g} time x {fix_time / check:.1f}  "
                      f"{os.path.basename(path)}", flush=True)
    with open(args.out, 'w', newline='') as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
        writer.writeheader()
        writer.writerows(rows)
    print(f"processor: {processor()}")
    print(f"corpus: {with_found} files with found faces, {all_found} found faces; measured the {len(chosen)} "
          f"with the most, {sum(n for n, _ in chosen)} found faces")
    for label in ('diagonal/1000', '0.001'):
        part = [r for r in rows if r['D'] == label]
        if not part:
            continue
        flattened = sum(r['flattened'] for r in part)
        left = sum(r['turned'] + r['split'] + r['not_fixed'] for r in part)
        ratios = [r['fix_s'] / r['check_s'] for r in part if r['check_s'] > 0]
        print(f"D = {label}: {flattened} flattened, {left} left to turn or split "
              f"({sum(r['not_fixed'] for r in part)} of them left as they were), "
              f"{sum(r['vertices_moved'] for r in part)} vertices moved, largest move "
              f"{max(r['largest_move'] for r in part):.3g}; fix / check time: median {statistics.median(ratios):.1f}, "
              f"largest {max(ratios):.1f}; total {sum(r['fix_s'] for r in part):.0f} s against "
              f"{sum(r['check_s'] for r in part):.0f} s; not written: {sum(not r['written'] for r in part)}")


if __name__ == '__main__':
    main()
