#!/usr/bin/env python3
"""Makes resources/banner.bmp, the "Drawing Plant..." banner of VGServer.exe
(bitmap resource 206).

112 x 32 pixels, 8 bits per pixel with a 256-entry grey colour table whose
darkest entry is (10, 10, 10): no pixel of the banner is black, which the
server's masks would take for transparent. The letters come from the small
bitmap font below, drawn bold. Only the standard library is used.

    python3 tools/make_banner.py [output.bmp]
"""

import struct
import sys

WIDTH, HEIGHT = 112, 32
TEXT = "Drawing Plant..."

# Palette: a grey ramp from 10 to 255; index i is grey level 10 + 245 * i / 255.
PALETTE = [10 + (245 * i) // 255 for i in range(256)]


def grey_index(level):
    """The palette index whose grey is nearest to level (10..255)."""
    return min(range(256), key=lambda i: abs(PALETTE[i] - level))


INK = 0  # (10, 10, 10)

# Glyphs, 9 rows each: 7 above the baseline, 2 for descenders.
FONT = {
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####.", ".....", "....."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#....", ".....", "....."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."],
    "g": [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "i": ["#", ".", "#", "#", "#", "#", "#", ".", "."],
    "l": ["#", "#", "#", "#", "#", "#", "#", ".", "."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."],
    "r": ["....", "....", "#.##", "##..", "#...", "#...", "#...", "....", "...."],
    "t": [".#..", ".#..", "###.", ".#..", ".#..", ".#..", "..##", "....", "...."],
    "w": [".......", ".......", "#.....#", "#.....#", "#..#..#", "#.#.#.#", ".#...#.", ".......", "......."],
    ".": [".", ".", ".", ".", ".", ".", "#", ".", "."],
    " ": ["..", "..", "..", "..", "..", "..", "..", "..", ".."],
}
GLYPH_ROWS = 9
ASCENT = 7
SPACING = 1  # blank columns between glyphs (after the bold column)


def text_width(text):
    total = 0
    for ch in text:
        glyph = FONT[ch]
        bold = 0 if ch == " " else 1
        total += len(glyph[0]) + bold + SPACING
    return total - SPACING


def draw_text(pixels, text, left, baseline):
    x = left
    top = baseline - ASCENT
    for ch in text:
        glyph = FONT[ch]
        bold = 0 if ch == " " else 1
        for gy, row in enumerate(glyph):
            for gx, cell in enumerate(row):
                if cell == "#":
                    for dx in range(1 + bold):
                        pixels[top + gy][x + gx + dx] = INK
        x += len(glyph[0]) + bold + SPACING


def make_pixels():
    # Background: a soft vertical gradient, light at the top.
    pixels = []
    for y in range(HEIGHT):
        level = 214 - (40 * y) // (HEIGHT - 1)
        pixels.append([grey_index(level)] * WIDTH)
    # A raised frame: light top and left edges, dark bottom and right edges.
    light, dark = grey_index(245), grey_index(96)
    for x in range(WIDTH):
        pixels[0][x] = light
        pixels[HEIGHT - 1][x] = dark
    for y in range(HEIGHT):
        pixels[y][0] = light
        pixels[y][WIDTH - 1] = dark
    width = text_width(TEXT)
    left = (WIDTH - width) // 2
    baseline = (HEIGHT - GLYPH_ROWS) // 2 + ASCENT
    draw_text(pixels, TEXT, left, baseline)
    return pixels


def bmp_bytes(pixels):
    row_bytes = (WIDTH * 8 + 31) // 32 * 4
    table = b"".join(struct.pack("<BBBB", g, g, g, 0) for g in PALETTE)
    bits = bytearray()
    for row in reversed(pixels):  # bottom row first
        bits += bytes(row) + bytes(row_bytes - WIDTH)
    offset = 14 + 40 + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(bits), 0, 0, 256, 0)
    return file_header + info_header + table + bytes(bits)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/banner.bmp"
    with open(out, "wb") as f:
        f.write(bmp_bytes(make_pixels()))


if __name__ == "__main__":
    main()
