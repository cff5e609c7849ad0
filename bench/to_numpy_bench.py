#!/usr/bin/env python3
"""The Python package's to_numpy() against the C library's own decode of the same
picture (bench/to_numpy.md). Each round of either opens a decoder over the file's
bytes in memory, allocates the (height, width, 3) pixels, fills them with one
tovix_decode_all and lets it all go: in C, tovix_decode_all_bench in a process of
its own; in Python, tovix.from_bytes(data).to_numpy() here. The figures are the best
and the median of the rounds, the two taken in turn a few times so that the
machine's drift falls on both alike; the target is a best round within 1.3 times
the C library's.

    build/tovix_bench --quick --only 1K --runs 1 --keep --dir /tmp/pictures
    TOVIX_LIBRARY=build/libtovix.so.1 PYTHONPATH=python \\
      python3 bench/to_numpy_bench.py --c-bench build/tovix_decode_all_bench /tmp/pictures/*1K.PIC

Exit status 0 when every picture meets the target."""
import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy

import tovix

TARGET = 1.3


def python_rounds(data, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        with tovix.from_bytes(data) as picture:
            pixels = picture.to_numpy()
        times.append((time.perf_counter() - start) * 1e3)
        del pixels
    return times


def c_rounds(program, path, rounds):
    done = subprocess.run([program, path, str(rounds)], capture_output=True, text=True, check=True)
    best, median = (float(figure) for figure in done.stdout.split())
    return best, median


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--c-bench", required=True, help="tovix_decode_all_bench of the same build")
    parser.add_argument("--rounds", type=int, default=30, help="rounds of each turn (default 30)")
    parser.add_argument("--turns", type=int, default=5, help="turns of C and Python (default 5)")
    parser.add_argument("pictures", nargs="+")
    arguments = parser.parse_args()

    print(f"tovix {tovix.version()} at {tovix._library.lib._name}, numpy {numpy.__version__}, "
          f"Python {sys.version.split()[0]}, load {os.getloadavg()[0]:.2f}")
    print("| picture | size | C best ms | C median ms | to_numpy best ms | to_numpy median ms | best ratio | target |")
    print("|---|---|---|---|---|---|---|---|")
    met = True
    for path in arguments.pictures:
        with open(path, "rb") as file:
            data = file.read()
        with tovix.from_bytes(data) as picture:
            size = f"{picture.width}x{picture.height}"
            expected = picture.to_numpy()
        c_best, c_medians, python_times = [], [], []
        for _ in range(arguments.turns):
            best, median = c_rounds(arguments.c_bench, path, arguments.rounds)
            c_best.append(best)
            c_medians.append(median)
            python_times += python_rounds(data, arguments.rounds)
        with tovix.from_bytes(data) as picture:
            assert (picture.to_numpy() == expected).all()
        ratio = min(python_times) / min(c_best)
        ok = ratio <= TARGET
        met = met and ok
        print(f"| {os.path.basename(path)} | {size} | {min(c_best):.3f} | {statistics.median(c_medians):.3f} | "
              f"{min(python_times):.3f} | {statistics.median(python_times):.3f} | {ratio:.2f} | "
              f"{'ok' if ok else 'MISS'} |")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
