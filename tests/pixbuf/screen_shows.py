#!/usr/bin/env python3
"""Whether a screenshot shows a picture pixel for pixel: finds the rows of the
picture (raw RGB, as a Q0 file holds them) one under another somewhere in the
screenshot (a binary PPM), and prints where.

Usage: screen_shows.py SCREENSHOT.ppm PICTURE.rgb WIDTH HEIGHT
Exit status 0 when found, 1 when not."""
import sys


def read_ppm(path):
    """The width, height and RGB bytes of a binary PPM with 8-bit samples."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"{path}: not a PPM with 8-bit samples")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def main(shot_path, picture_path, width, height):
    shot_width, shot_height, shot = read_ppm(shot_path)
    picture = open(picture_path, "rb").read()
    rows = [picture[y * width * 3:(y + 1) * width * 3] for y in range(height)]
    # A row of more than one colour anchors the search; a flat row is found in too
    # many places.
    anchor = next((y for y, row in enumerate(rows) if len(set(row[i:i + 3] for i in range(0, len(row), 3))) > 1), 0)
    for y in range(anchor, shot_height - (height - anchor) + 1):
        line = shot[y * shot_width * 3:(y + 1) * shot_width * 3]
        x = line.find(rows[anchor])
        while x >= 0:
            left, top = x // 3, y - anchor
            if x % 3 == 0 and left + width <= shot_width and all(
                    shot[((top + r) * shot_width + left) * 3:((top + r) * shot_width + left + width) * 3] == rows[r]
                    for r in range(height)):
                print(f"the picture is drawn at {left},{top}")
                return 0
            x = line.find(rows[anchor], x + 1)
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
