#!/usr/bin/python3
"""The size of the converter's PNG image data against Pillow's default save.

For every picture (the real pictures of ../shared/corpus/ and the benchmark's
pictures, which `tovix_bench --keep --dir DIR` leaves in DIR), each tovix given
converts it with `tovix .png -d-`; the sum of the lengths of its IDAT chunks is
set against that of Pillow's `Image.save(file, 'PNG')` with its defaults, of the
pixels Pillow reads from the (last) tovix's file, in the mode Pillow reads it
in: P (palette) stays P at the same bit depth (Pillow writes 4 bits for a
palette of 16 entries), RGB stays RGB, and a 4-bit grey picture, which Pillow
reads as 8-bit L, is set against Pillow's 8-bit L. Every tovix must give the
same pixels (read by Pillow) as the first one.

    bench/png_size.py [--corpus DIR] [--pictures DIR] [--md FILE] LABEL=TOVIX...

The goals (the exit status is 0 when the last tovix meets them): every corpus
picture of at least 1 KiB of image data (ours or Pillow's) within 1.05 times
Pillow's, the corpus in all within 1.00 times, and every benchmark picture
within 1.05 times.
"""
import argparse
import io
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def chunks(data):
    """The chunks of a PNG file as (type, data) pairs."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('no PNG signature')
    at, found = 8, []
    while at + 12 <= len(data):
        (length,) = struct.unpack('>I', data[at:at + 4])
        found.append((data[at + 4:at + 8].decode('latin1'), data[at + 8:at + 8 + length]))
        at += 12 + length
    return found


def idat_bytes(data):
    return sum(len(body) for kind, body in chunks(data) if kind == 'IDAT')


def form_of(data):
    """IHDR's bit depth and colour type, as 'P8', 'P4', 'L4', 'L8' or 'RGB8'."""
    header = dict(chunks(data))['IHDR']
    depth, colour = header[8], header[9]
    return {0: 'L', 2: 'RGB', 3: 'P'}.get(colour, '?') + str(depth)


def pixels_of(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    palette = image.getpalette() if image.mode == 'P' else None
    return image.mode, image.size, image.tobytes(), palette


def pillow_idat(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    out = io.BytesIO()
    image.save(out, 'PNG')
    saved = out.getvalue()
    return idat_bytes(saved), form_of(saved)


def convert(tovix, picture, scratch):
    """The PNG file tovix makes of the picture, as bytes (the C locale writes its
    name in capitals)."""
    into = tempfile.mkdtemp(dir=scratch)
    run = subprocess.run([tovix, '.png', '-d-', '--output-dir=' + into, picture],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL='C'))
    made = [name for name in os.listdir(into) if name.lower().endswith('.png')]
    if run.returncode != 0 or len(made) != 1:
        raise RuntimeError(f'{tovix} failed on {picture}: {run.stderr.decode(errors="replace")}')
    with open(os.path.join(into, made[0]), 'rb') as file:
        data = file.read()
    os.remove(os.path.join(into, made[0]))
    os.rmdir(into)
    return data


def pictures_in(folder):
    if not folder or not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.lower().endswith('.pic'))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--corpus', default=os.path.join(HERE, '..', '..', 'shared', 'corpus'))
    parser.add_argument('--pictures', default='', help="the benchmark's pictures (tovix_bench --keep --dir DIR)")
    parser.add_argument('--md', default='', help='also write the table here, in Markdown')
    parser.add_argument('programs', nargs='+', help='LABEL=TOVIX, the last one judged')
    args = parser.parse_args()
    programs = [entry.split('=', 1) for entry in args.programs]

    groups = [('corpus', pictures_in(args.corpus)), ('bench', pictures_in(args.pictures))]
    labels = [label for label, _ in programs]
    lines = ['| set | picture | form | Pillow form | Pillow IDAT | ' +
             ' | '.join(f'{label} IDAT | {label} ×' for label in labels) + ' |',
             '|---|---|---|---|---:|' + '---:|---:|' * len(labels)]
    totals = {}
    worst = {}
    with tempfile.TemporaryDirectory() as scratch:
        for group, pictures in groups:
            for picture in pictures:
                files = [convert(tovix, picture, scratch) for _, tovix in programs]
                first = pixels_of(files[0])
                for (label, _), data in zip(programs, files):
                    if pixels_of(data) != first:
                        raise RuntimeError(f'{label} gives other pixels than {labels[0]} for {picture}')
                theirs, their_form = pillow_idat(files[-1])
                row = [group, os.path.basename(picture), form_of(files[-1]), their_form, str(theirs)]
                for (label, _), data in zip(programs, files):
                    ours = idat_bytes(data)
                    ratio = ours / theirs
                    row += [str(ours), f'{ratio:.3f}']
                    total = totals.setdefault((group, label), [0, 0])
                    total[0] += ours
                    total[1] += theirs
                    judged = group == 'bench' or max(ours, theirs) >= 1024
                    if judged:
                        key = (group, label)
                        if key not in worst or ratio > worst[key][0]:
                            worst[key] = (ratio, os.path.basename(picture))
                lines.append('| ' + ' | '.join(row) + ' |')
                print(lines[-1], flush=True)

    summary = ['', '| set | program | ours | Pillow | in all × | worst × (pictures of 1 KiB or more) |',
               '|---|---|---:|---:|---:|---|']
    for group, pictures in groups:
        if not pictures:
            continue
        for label in labels:
            ours, theirs = totals[(group, label)]
            ratio, name = worst.get((group, label), (0, '-'))
            summary.append(f'| {group} | {label} | {ours} | {theirs} | {ours / theirs:.4f} | {ratio:.3f} ({name}) |')
    print('\n'.join(summary))
    if args.md:
        with open(args.md, 'w') as out:
            out.write('\n'.join(lines + summary) + '\n')

    last = labels[-1]
    met = True
    if ('corpus', last) in totals:
        ours, theirs = totals[('corpus', last)]
        met = met and ours <= theirs and worst.get(('corpus', last), (0,))[0] <= 1.05
    if ('bench', last) in totals:
        met = met and worst[('bench', last)][0] <= 1.05
    print(f'\n{last}: ' + ('every goal met' if met else 'some goals missed'))
    return 0 if met else 1


if __name__ == '__main__':
    sys.exit(main())
