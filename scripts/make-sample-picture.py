#!/usr/bin/env python3
"""Writes examples/sample_picture.png: a small map to lay under the sample grid.

A 192 x 128 picture (the sample grid's 3:2 extent) in a few flat colours, so it stays a few
kilobytes: fields in two greens, a river from the north-west to the south-east, a lake, a
road and a light grid of lines every 32 pixels. Only the standard library is used, so the
file can be made again anywhere: python3 scripts/make-sample-picture.py [OUT]
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 192, 128

MEADOW = (196, 222, 160)
FIELD = (170, 204, 130)
WATER = (90, 150, 210)
SHORE = (222, 214, 170)
ROAD = (150, 110, 80)
GRID = (235, 235, 225)


def colour(x, y):
    # the river: a wavy band from the north-west to the south-east
    centre = 0.55 * x + 12 + 10 * math.sin(x / 17.0)
    distance = abs(y - centre)
    if distance < 4:
        return WATER
    lake = ((x - 140) / 22.0) ** 2 + ((y - 34) / 14.0) ** 2
    if lake < 1:
        return WATER
    if distance < 6 or lake < 1.25:
        return SHORE
    if abs(x - 60 - 0.25 * y) < 1.5:
        return ROAD
    if x % 32 == 0 or y % 32 == 0:
        return GRID
    return FIELD if ((x // 24) + (y // 20)) % 2 else MEADOW


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "examples/sample_picture.png"
    rows = bytearray()
    for y in range(HEIGHT):  # top row first
        rows.append(0)  # no filter
        for x in range(WIDTH):
            rows.extend(colour(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)
    print("wrote %s (%d bytes)" % (out, len(png)))


if __name__ == "__main__":
    main()
