#!/usr/bin/env python3
"""Draws the Velmora icon (a tray column with condenser, reboiler and feed) and writes
assets/orvelicon.ico holding PNG images of 16 to 256 pixels. Standard library only."""
import struct
import sys
import zlib
from pathlib import Path

BLUE = (31, 111, 209)
DARK = (20, 62, 122)
WHITE = (255, 255, 255)
ORANGE = (242, 140, 40)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


# Shapes on a 64 x 64 design grid, painted in order.
SHAPES = [
    (rounded_rect(2, 2, 62, 62, 12), BLUE),
    # vapour line from the column top to the condenser, reflux back down
    (rect(31, 6, 49, 9), WHITE),
    (rect(46, 6, 49, 16), WHITE),
    (circle(47.5, 18, 6), ORANGE),
    (rect(46, 22, 49, 28), WHITE),
    (rect(38, 25, 49, 28), WHITE),
    # reboiler at the foot of the column
    (rect(38, 50, 50, 53), WHITE),
    (rounded_rect(44, 44, 56, 56, 3), ORANGE),
    # feed from the left
    (rect(8, 31, 18, 34), ORANGE),
    (triangle((17, 27.5), (17, 37.5), (23, 32.5)), ORANGE),
    # the column shell and its trays
    (rounded_rect(22, 6, 40, 58, 7), WHITE),
]
for i, y in enumerate(range(15, 53, 6)):
    x0, x1 = (25, 35) if i % 2 == 0 else (27, 37)
    SHAPES.append((rect(x0, y, x1, y + 1.6), DARK))


def render(size, samples=4):
    rows = []
    step = 64.0 / (size * samples)
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                y = (py * samples + sy + 0.5) * step
                for sx in range(samples):
                    x = (px * samples + sx + 0.5) * step
                    colour = None
                    for inside, c in SHAPES:
                        if inside(x, y):
                            colour = c
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            n = samples * samples
            a = acc[3] / n
            if a > 0:
                # straight (not premultiplied) colour of the covered part
                row += bytes([round(acc[0] * 255 / acc[3]), round(acc[1] * 255 / acc[3]),
                              round(acc[2] * 255 / acc[3]), round(a)])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(w, h, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    # ICONDIR, then one ICONDIRENTRY per image; each image is stored as PNG.
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parent.parent / "assets" / "orvelicon.ico"
    images = [(s, render(s)) for s in (16, 32, 48, 64, 128, 256)]
    target.write_bytes(ico(images))
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
