#!/usr/bin/env python3
"""Writes the seed pictures of the picture reader's fuzz target into the given folder: small
BMP files of every bit count and compression the reader takes, and PNG files of every colour
type. Binary seeds are generated rather than kept in the tree."""
import struct
import sys
import zlib
from pathlib import Path


def bmp(width, height, bits, rows, palette=b"", compression=0, masks=b"", colours_used=0):
    """A BMP file from its pixel bytes (rows already padded, bottom row first)."""
    header_size = 40
    offset = 14 + header_size + len(masks) + len(palette)
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, len(rows),
                       2835, 2835, colours_used, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + masks + palette + rows


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def palette(n):
    return b"".join(bytes((i * 40 % 256, i * 90 % 256, i * 17 % 256, 0)) for i in range(n))


def png(width, height, colour_type, depth, raw_rows, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    data = b"".join(b"\0" + r for r in raw_rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b"")


def seeds():
    yield "rgb24.bmp", bmp(3, 2, 24, padded(bytes(range(9))) + padded(bytes(range(9, 18))))
    yield "top_down32.bmp", bmp(2, -2, 32, bytes(range(16)))
    yield "pal8.bmp", bmp(4, 2, 8, bytes([0, 1, 2, 3, 3, 2, 1, 0]), palette(4), colours_used=4)
    yield "pal4.bmp", bmp(3, 1, 4, padded(bytes([0x12, 0x30])), palette(16))
    yield "mono1.bmp", bmp(9, 2, 1, padded(b"\xAA\x80") + padded(b"\x55\x00"), palette(2))
    yield "rle8.bmp", bmp(4, 2, 8, bytes([2, 1, 0, 2, 1, 2, 0, 0, 0, 3, 3, 1, 2, 0, 0, 0, 1]), palette(4), 1)
    yield "rle4.bmp", bmp(4, 1, 4, bytes([4, 0x12, 0, 1]), palette(16), 2)
    yield "bitfields16.bmp", bmp(2, 1, 16, padded(b"\x1f\x00\xe0\x03"), compression=3,
                                 masks=struct.pack("<III", 0x7C00, 0x03E0, 0x001F))
    yield "gray8.png", png(2, 2, 0, 8, [b"\x00\xff", b"\x80\x40"])
    yield "rgb8.png", png(2, 1, 2, 8, [bytes(range(6))])
    yield "rgba8.png", png(1, 2, 6, 8, [b"\x10\x20\x30\x80", b"\xff\x00\x00\x00"])
    yield "palette.png", png(3, 1, 3, 8, [b"\x00\x01\x02"],
                             extra=b"\x00\x00\x00\x09PLTE" + bytes(range(9)) + struct.pack(">I", zlib.crc32(b"PLTE" + bytes(range(9)))))
    yield "gray16.png", png(1, 1, 0, 16, [b"\x12\x34"])


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in seeds():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
