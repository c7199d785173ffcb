#!/usr/bin/env python3
"""Makes resources/verdigrove.ico, the icon of Verdigrove.exe (icon resource
105): a small potted plant, in 16, 32 and 48 pixels.

Each image is drawn on a 48 x 48 design grid (a terracotta pot on a saucer,
a green stem with three leaves), sampled 4 x 4 per pixel, and stored as a
32-bit BGRA bitmap with its AND mask. Only the standard library is used.

    python3 tools/make_app_icon.py [output.ico]
"""

import math
import struct
import sys

SIZES = (16, 32, 48)

POT = (186, 92, 52)
POT_RIM = (160, 74, 40)
SAUCER = (140, 66, 36)
STEM = (46, 110, 40)
LEAF = (64, 168, 58)
LEAF_DARK = (40, 124, 44)
SOIL = (74, 48, 30)


def in_ellipse(x, y, cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    u = dx * c + dy * s
    v = -dx * s + dy * c
    return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0


def colour_at(x, y):
    """Colour of the design at (x, y) on the 48-unit grid, or None."""
    # Saucer.
    if 41.0 <= y <= 45.0 and 7.0 <= x <= 41.0:
        return SAUCER
    # Pot: a trapezoid narrowing downwards, with a rim.
    if 26.0 <= y <= 30.0 and 10.0 <= x <= 38.0:
        return POT_RIM
    if 30.0 < y < 41.0:
        t = (y - 30.0) / 11.0
        half = 12.5 - 3.5 * t
        if abs(x - 24.0) <= half:
            return POT
    if 24.5 <= y < 26.0 and 12.0 <= x <= 36.0:
        return SOIL
    # Leaves.
    leaves = (
        (15.0, 15.0, 8.5, 4.0, -0.6, LEAF),
        (33.0, 12.0, 8.5, 4.0, 0.6, LEAF),
        (24.0, 6.5, 4.0, 7.0, 0.0, LEAF_DARK),
    )
    for cx, cy, rx, ry, a, col in leaves:
        if in_ellipse(x, y, cx, cy, rx, ry, a):
            return col
    # Stem.
    if 22.5 <= x <= 25.5 and 10.0 <= y < 25.0:
        return STEM
    return None


def render(size):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    n = 4
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * 48.0 / size
                    y = (py + (sy + 0.5) / n) * 48.0 / size
                    c = colour_at(x, y)
                    if c:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits * 2 >= n * n:
                row.append((acc[0] // hits, acc[1] // hits, acc[2] // hits, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(size):
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(
        bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + xor + bytes(mask)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/verdigrove.ico"
    images = [icon_image(s) for s in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
