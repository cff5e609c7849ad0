#!/usr/bin/env python3
"""Writes a stored (-lh0-) LZH archive with level-0 headers, for the benchmarks: no
LZH archiver is in Debian without Java.

Usage: stored_lzh.py ARCHIVE NAME=FILE...   (NAME is the member's name as stored,
with DOS separators, e.g. CG\\P1.PIC=x/cg/P1.PIC)
"""
import sys


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def member(name, data):
    # The header after its size and sum: method, packed and original sizes, the DOS
    # time and date, the attribute, level 0, the name and the data's CRC.
    header = b"-lh0-" + len(data).to_bytes(4, "little") * 2
    header += (0x20A3).to_bytes(2, "little") + (0x2A43).to_bytes(2, "little") + b"\x20\x00"
    header += bytes([len(name)]) + name + crc16(data).to_bytes(2, "little")
    return bytes([len(header), sum(header) & 255]) + header + data


def main():
    out = bytearray()
    for argument in sys.argv[2:]:
        name, _, path = argument.partition("=")
        with open(path, "rb") as source:
            out += member(name.encode(), source.read())
    out += b"\0"
    with open(sys.argv[1], "wb") as archive:
        archive.write(out)


if __name__ == "__main__":
    main()
