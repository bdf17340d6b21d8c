#!/usr/bin/env python3
"""orrim --fix on every file of a corpus with found faces, against --check.

For each OBJ file under the corpus folder that --check finds faces in, runs
`orrim --check FILE` and then `orrim --check FILE --fix FIXED --report R`
(one after the other, each timed: wall, processor, peak memory), and from the
report and the fixed file works out: faces turned, split, left alone (by
reason), pieces written, faces of more than 64 corners (the search is
exhaustive up to 64), and slivers: pieces whose smallest angle is under one
degree, measured here on the fixed file. Writes one CSV line per file and
prints a summary, and the files where the fix takes longest against the check.

    bench/fix_corpus.py ORRIM CORPUS OUT.csv [--old OLD_ORRIM]

With --old, runs an earlier orrim's fix as well and counts the faces that
change: mended now and not before, fewer pieces, more pieces.
"""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

from machine import processor


def run(command):
    """Runs the command; its exit status, wall seconds, processor seconds, peak MB.
    The memory is time(1)'s: a child of this process would count this
    process's own size as its peak."""
    with tempfile.NamedTemporaryFile() as measured:
        start = time.perf_counter()
        status = subprocess.call(['/usr/bin/time', '-f', '%U %S %M', '-o', measured.name] + command,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        user, system, kb = open(measured.name).read().split()[-3:]
    return status, wall, float(user) + float(system), float(kb) / 1024


def statements(path):
    """The file's lines (bytes, without line ends), and for each statement's
    first line how many lines it spans (a backslash carries it on)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    lines = data.split(b'\n')
    spans = {}
    start = None
    for number, line in enumerate(lines, 1):
        if start is None:
            start = number
        if line.rstrip(b'\r').endswith(b'\\') and number < len(lines):
            continue
        spans[start] = number - start + 1
        start = None
    return lines, spans


def vertices_before(lines):
    """The vertices, and the count of them read before each line (for negative indices)."""
    vertices, before = [], []
    for line in lines:
        before.append(len(vertices))
        words = line.split(b'#')[0].split()
        if words and words[0] == b'v':
            try:
                vertices.append(tuple(float(w) for w in words[1:4]))
            except ValueError:
                vertices.append((0.0, 0.0, 0.0))
    return vertices, before


def smallest_angle(points):
    """The smallest angle at a corner of a polygon, in degrees, reflex corners as more than 180."""
    n = len(points)
    normal = [0.0, 0.0, 0.0]
    for i in range(n):
        a, b = points[i], points[(i + 1) % n]
        normal[0] += (a[1] - b[1]) * (a[2] + b[2])
        normal[1] += (a[2] - b[2]) * (a[0] + b[0])
        normal[2] += (a[0] - b[0]) * (a[1] + b[1])
    smallest = 360.0
    for i in range(n):
        u = [points[i - 1][k] - points[i][k] for k in range(3)]
        w = [points[(i + 1) % n][k] - points[i][k] for k in range(3)]
        lu, lw = math.sqrt(sum(x * x for x in u)), math.sqrt(sum(x * x for x in w))
        if lu == 0 or lw == 0:
            return 0.0
        cross = [w[1] * u[2] - w[2] * u[1], w[2] * u[0] - w[0] * u[2], w[0] * u[1] - w[1] * u[0]]
        angle = math.degrees(math.atan2(math.sqrt(sum(x * x for x in cross)), sum(u[k] * w[k] for k in range(3))))
        if sum(cross[k] * normal[k] for k in range(3)) < 0:
            angle = 360 - angle
        smallest = min(smallest, angle)
    return smallest


def corners(line, vertices, before):
    words = line.split(b'#')[0].split()[1:]
    points = []
    for word in words:
        index = int(word.split(b'/')[0])
        points.append(vertices[index - 1 if index > 0 else before + index])
    return points


def reason_kind(reason):
    if 'lie on one line' in reason and 'triangle' not in reason:
        return 'on one line'
    if 'crosses itself' in reason:
        return 'outline crosses itself'
    if 'more than 64 corners' in reason:
        return 'large face, in parts'
    if 'from the origin' in reason:
        return 'far from the origin'
    if 'sides run up to' in reason:
        return 'large triangle'
    if 'lie on one line' in reason:
        return 'triangle on one line'
    return 'other'


def fix_outcomes(orrim, scene, work):
    fixed, report = os.path.join(work, 'fixed.obj'), os.path.join(work, 'report.json')
    for path in (fixed, report):
        if os.path.exists(path):
            os.remove(path)
    status, wall, cpu, mb = run([orrim, '--quiet', '--check', scene, '--fix', fixed, '--report', report])
    with open(report) as f:
        line = json.loads(f.readline())
    return status, wall, cpu, mb, line, fixed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('orrim')
    parser.add_argument('corpus')
    parser.add_argument('csv')
    parser.add_argument('--old')
    options = parser.parse_args()
    scenes = sorted(os.path.join(folder, name) for folder, _, names in os.walk(options.corpus)
                    for name in names if name.lower().endswith('.obj'))
    totals = {'files': 0, 'found': 0, 'turned': 0, 'split': 0, 'pieces': 0, 'large': 0, 'large_pieces': 0,
              'slivers': 0, 'split_with_sliver': 0, 'not_written': 0, 'quads_with_sliver': 0,
              'quads_sliver_either_way': 0}
    left = {}
    ratios, rows = [], []
    changes = {'mended now, not before': 0, 'left now, mended before': 0, 'fewer pieces': 0, 'more pieces': 0}
    with tempfile.TemporaryDirectory() as work, open(options.csv, 'w') as csv:
        csv.write('file,found,turned,split,pieces,left,slivers,check_s,fix_s,check_mb,fix_mb\n')
        for scene in scenes:
            report = os.path.join(work, 'check.json')
            status, check_wall, check_cpu, check_mb = run([options.orrim, '--quiet', '--check', scene,
                                                           '--report', report])
            with open(report) as f:
                checked = json.loads(f.readline())
            if checked.get('found', 0) == 0:
                continue
            status, fix_wall, fix_cpu, fix_mb, line, fixed = fix_outcomes(options.orrim, scene, work)
            totals['files'] += 1
            if not line.get('fix', {}).get('written'):
                totals['not_written'] += 1
                print('not written: %s: %s' % (scene, line.get('fix', {}).get('error')), file=sys.stderr)
                continue
            lines, spans = statements(scene)
            fixed_lines, _ = statements(fixed)
            vertices, before = vertices_before(fixed_lines)
            counts = {'turned': 0, 'split': 0, 'pieces': 0, 'left': 0, 'slivers': 0}
            added = 0
            for surface in sorted(line['surfaces'], key=lambda s: s['line']):
                fix = surface['fix']
                totals['found'] += 1
                if fix['done'] in ('not_fixed', 'kept'):
                    counts['left'] += 1
                    kind = reason_kind(fix.get('reason', 'kept'))
                    left[kind] = left.get(kind, 0) + 1
                    continue
                first = surface['line'] + added
                added += fix['pieces'] - spans[surface['line']]
                if fix['done'] == 'turned':
                    counts['turned'] += 1
                    continue
                counts['split'] += 1
                counts['pieces'] += fix['pieces']
                slivers = 0
                for k in range(fix['pieces']):
                    piece = fixed_lines[first - 1 + k]
                    if smallest_angle(corners(piece, vertices, before[first - 1 + k])) < 1:
                        slivers += 1
                counts['slivers'] += slivers
                totals['split_with_sliver'] += slivers > 0
                if slivers > 0 and spans[surface['line']] == 1:
                    face = corners(lines[surface['line'] - 1], vertices, before[surface['line'] - 1])
                    if len(face) == 4:
                        # Along either diagonal, or in a corner of its own: no cut in two avoids it.
                        along = [min(smallest_angle([face[0], face[1], face[2]]), smallest_angle([face[0], face[2], face[3]])),
                                 min(smallest_angle([face[1], face[2], face[3]]), smallest_angle([face[0], face[1], face[3]]))]
                        totals['quads_with_sliver'] += 1
                        totals['quads_sliver_either_way'] += max(along) < 1
                words = b' '.join(lines[surface['line'] - 1 + j].rstrip(b'\r\\') for j in range(spans[surface['line']]))
                if len(words.split(b'#')[0].split()) - 1 > 64:
                    totals['large'] += 1
                    totals['large_pieces'] += fix['pieces']
            for key in ('turned', 'split', 'pieces', 'slivers'):
                totals[key] += counts[key]
            ratio = fix_wall / check_wall
            ratios.append(ratio)
            rows.append((ratio, scene, check_wall, fix_wall, check_mb, fix_mb))
            csv.write('%s,%d,%d,%d,%d,%d,%d,%.3f,%.3f,%.0f,%.0f\n' % (
                os.path.relpath(scene, options.corpus), len(line['surfaces']), counts['turned'], counts['split'],
                counts['pieces'], counts['left'], counts['slivers'], check_wall, fix_wall, check_mb, fix_mb))
            if options.old:
                _, _, _, _, old_line, _ = fix_outcomes(options.old, scene, work)
                for new, old in zip(line['surfaces'], old_line['surfaces']):
                    mended_now = new['fix']['done'] in ('turned', 'split')
                    mended_before = old['fix']['done'] in ('turned', 'split')
                    if mended_now and not mended_before:
                        changes['mended now, not before'] += 1
                    elif mended_before and not mended_now:
                        changes['left now, mended before'] += 1
                    elif mended_now and new['fix']['pieces'] < old['fix']['pieces']:
                        changes['fewer pieces'] += 1
                    elif mended_now and new['fix']['pieces'] > old['fix']['pieces']:
                        changes['more pieces'] += 1
    print('processor: %s' % processor())
    print('files with found faces: %d (fixed copy not written: %d)' % (totals['files'], totals['not_written']))
    print('found faces: %d; turned %d; split %d into %d pieces (%.3f a face); left alone %d' % (
        totals['found'], totals['turned'], totals['split'], totals['pieces'],
        totals['pieces'] / max(totals['split'], 1), sum(left.values())))
    for kind, count in sorted(left.items(), key=lambda item: -item[1]):
        print('  left alone, %s: %d' % (kind, count))
    print('split faces of more than 64 corners (searched in parts): %d, in %d pieces' % (
        totals['large'], totals['large_pieces']))
    print('pieces with an angle under 1 degree: %d, in %d split faces; of those %d quads, %d have one along either '
          'diagonal' % (totals['slivers'], totals['split_with_sliver'], totals['quads_with_sliver'],
                        totals['quads_sliver_either_way']))
    if options.old:
        for change, count in changes.items():
            print('against the earlier fix: %s: %d' % (change, count))
    quartiles = statistics.quantiles(ratios, n=4)
    print('fix / check, wall time, per file: median %.2f, quartiles %.2f and %.2f, largest %.1f' % (
        statistics.median(ratios), quartiles[0], quartiles[2], max(ratios)))
    print('longest against the check:')
    for ratio, scene, check_wall, fix_wall, check_mb, fix_mb in sorted(rows, reverse=True)[:10]:
        print('  %6.1f  %7.3f s  %7.3f s  %5.0f MB %5.0f MB  %s' % (
            ratio, check_wall, fix_wall, check_mb, fix_mb, os.path.relpath(scene, options.corpus)))


if __name__ == '__main__':
    main()
