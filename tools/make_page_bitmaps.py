#!/usr/bin/env python3
"""Makes the pictures of the plant dialog's Care page (bitmap resources of
VGServer.exe), drawn as small pixel maps below:

    164 water button         165 fertilizer button
    212 dry    211 wet       203 barren   201 pure fertilizer
    205 darkness 204 sun     209 cold     208 hot

Each is an 8-bit bitmap with a colour table of the colours it uses. The two
button pictures are loaded with LR_LOADMAP3DCOLORS, so their background is
the 3D face grey (192, 192, 192) and their shading uses (128, 128, 128) and
(223, 223, 223), which the system replaces by its own 3D colours. Only the
standard library is used.

    python3 tools/make_page_bitmaps.py [output-folder]
"""

import os
import struct
import sys

# Colours by letter.
COLOURS = {
    ".": (192, 192, 192),  # 3D face (button background)
    "s": (128, 128, 128),  # 3D shadow
    "h": (223, 223, 223),  # 3D light
    "k": (20, 20, 20),
    "w": (255, 255, 255),
    "B": (0, 0, 200),      # water
    "b": (90, 150, 255),
    "c": (200, 225, 255),  # pale sky
    "S": (236, 214, 160),  # sand
    "D": (150, 100, 50),   # dry earth
    "d": (110, 70, 35),
    "E": (120, 60, 40),    # soil / fertilizer brown
    "e": (80, 45, 25),
    "G": (30, 150, 40),
    "g": (120, 210, 90),
    "Y": (255, 220, 0),
    "y": (255, 250, 170),
    "o": (255, 150, 0),
    "N": (20, 25, 70),     # night
    "n": (50, 60, 120),
    "R": (220, 20, 20),
    "r": (255, 170, 160),
    "f": (245, 245, 235),  # card
    "t": (170, 170, 170),
}

PICTURES = {}

PICTURES["dry.bmp"] = [  # an empty drop over cracked earth
    "SSSSSSSSSSSSSSSS",
    "SSSSSSSDSSSSSSSS",
    "SSSSSSDSDSSSSSSS",
    "SSSSSSDSDSSSSSSS",
    "SSSSSDSSSDSSSSSS",
    "SSSSDSSSSSDSSSSS",
    "SSSSDSSSSSDSSSSS",
    "SSSSDSSSSSDSSSSS",
    "SSSSSDSSSDSSSSSS",
    "SSSSSSDDDSSSSSSS",
    "SSSSSSSSSSSSSSSS",
    "DDDDDDDDDDDDDDDD",
    "DDdDDDDDDdDDDDDD",
    "DDDdDDDDdDDdDDDD",
    "DdDDdDDdDDdDDdDD",
    "dDDDDdDDDDDDdDDd",
]

PICTURES["wet.bmp"] = [  # a full drop
    "cccccccccccccccc",
    "cccccccBcccccccc",
    "ccccccBBBccccccc",
    "ccccccBBBccccccc",
    "cccccBBBBBcccccc",
    "ccccBBBBBBBccccc",
    "cccBBwbBBBBBcccc",
    "cccBwbBBBBBBcccc",
    "ccBBwbBBBBBBBccc",
    "ccBBbBBBBBBBBccc",
    "ccBBBBBBBBBBBccc",
    "cccBBBBBBBBBcccc",
    "ccccBBBBBBBccccc",
    "cccccBBBBBcccccc",
    "cccccccccccccccc",
    "bbbbbbbbbbbbbbbb",
]

PICTURES["barren.bmp"] = [  # bare pale soil under a grey sky, nothing in it
    "tttttttttttttttt",
    "tttttttttttttttt",
    "tttttttttttttttt",
    "tttttttttttttttt",
    "tttttttttttttttt",
    "tttttttttttttttt",
    "tttttttttttttttt",
    "tttttttDDttttttt",
    "tttttDDDDDDttttt",
    "ttttDDDDDDDDDttt",
    "tttDDDDdDDDDDDtt",
    "DDDDDDDDDDDdDDDD",
    "DDdDDDDDDDDDDDDD",
    "DDDDDDDdDDDDDdDD",
    "DDDDdDDDDDDDDDDD",
    "dDDDDDDDDdDDDDDd",
]

PICTURES["fertilizer.bmp"] = [  # rich soil, full of granules, with a sprout
    "yyyyyyyyyyyyyyyy",
    "yyyyyyGGyyyyyyyy",
    "yyyygGGGyyGGgyyy",
    "yyyGGGGGyGGGGGyy",
    "yyyyGGGGGGGGyyyy",
    "yyyyyyyGGyyyyyyy",
    "yyyyyyyGGyyyyyyy",
    "yyyyyyyGGyyyyyyy",
    "yyyyyEEGGEEyyyyy",
    "yyyEEEEEEEEEEyyy",
    "eEEEwEEEEbEEEEEe",
    "EEbEEEEgEEEEwEEE",
    "EEEEEwEEEEEEEEgE",
    "EgEEEEEEbEEwEEEE",
    "EEEwEEgEEEEEEbEE",
    "eEEEEEEEEEgEEEEe",
]

PICTURES["darkness.bmp"] = [  # night: a crescent moon and stars
    "NNNNNNNNNNNNNNNN",
    "NNNwNNNNNNNNNNNN",
    "NNNNNNNNNNyyyNNN",
    "NNNNNNNNNyyNNNNN",
    "NNNNNNNNyyNNNNwN",
    "NNNNNNNNyyNNNNNN",
    "NNwNNNNyyyNNNNNN",
    "NNNNNNNyyyNNNNNN",
    "NNNNNNNyyyNNNNNN",
    "NNNNNNNNyyNNNNNN",
    "NNNNNNNNyyNNNwNN",
    "NNNNNNNNNyyNNNNN",
    "NNNNwNNNNNyyyNNN",
    "NNNNNNNNNNNNNNNN",
    "NNNNNNNNNNNNNNNN",
    "nnnnnnnnnnnnnnnn",
]

PICTURES["sun.bmp"] = [  # a blazing sun
    "ccccccccoccccccc",
    "ccoccccoYoccccoc",
    "cccocccoYocccocc",
    "ccccoYYYYYYYoccc",
    "cccccYYYYYYYcccc",
    "ccooYYYYYYYYYooc",
    "coYYYYYyyYYYYYYo",
    "ooYYYYyyyyYYYYYo",
    "coYYYYYyyYYYYYYo",
    "ccooYYYYYYYYYooc",
    "cccccYYYYYYYcccc",
    "ccccoYYYYYYYoccc",
    "cccocccoYocccocc",
    "ccoccccoYoccccoc",
    "ccccccccoccccccc",
    "cccccccccccccccc",
]

PICTURES["cold.bmp"] = [  # a thermometer low, and a snowflake
    "wwwwwwwwwwwwwwww",
    "wwwkkkwwwwwwwwww",
    "wwkwwwkwwwbwbwbw",
    "wwkwwwkwwwwbbbww",
    "wwkwwwkwwwbbBbbw",
    "wwkwwwkwwwwbbbww",
    "wwkwwwkwwwbwbwbw",
    "wwkwwwkwwwwwwwww",
    "wwkwwwkwwwwwwwww",
    "wwkwbwkwwwwwwwww",
    "wwkwbwkwwwwwwwww",
    "wkwbBbwkwwwwwwww",
    "wkwBBBwkwwwwwwww",
    "wkwbBbwkwwwwwwww",
    "wwkwwwkwwwwwwwww",
    "wwwkkkwwwwwwwwww",
]

PICTURES["hot.bmp"] = [  # a thermometer full, and heat waves
    "wwwwwwwwwwwwwwww",
    "wwwkkkwwwwwwwwww",
    "wwkwRwkwwwowwoww",
    "wwkwRwkwwowwowww",
    "wwkwRwkwwwowwoww",
    "wwkwRwkwwwwowwow",
    "wwkwRwkwwwowwoww",
    "wwkwRwkwwowwowww",
    "wwkwRwkwwwwwwwww",
    "wwkwRwkwwwwwwwww",
    "wwkwRwkwwwwwwwww",
    "wkwrRRwkwwwwwwww",
    "wkwRRRwkwwwwwwww",
    "wkwRRRwkwwwwwwww",
    "wwkwwwkwwwwwwwww",
    "wwwkkkwwwwwwwwww",
]

PICTURES["water_button.bmp"] = [  # a watering can pouring
    "......................",
    "......................",
    ".....kkkk.............",
    "....k....k......kk....",
    "...kkkkkkkkk...kBk..B.",
    "..kk.kbbbbbbkk.kBk....",
    "..k..kbbbbbbbkkBk...B.",
    ".k...kBBBBBBBBBk..B...",
    ".k...kBBBBBBBBk.....B.",
    "..k..kBBBBBBBBk...B...",
    "...kkkBBBBBBBBk.......",
    ".....kBBBBBBBBk.......",
    ".....kkkkkkkkkk.......",
    "......................",
]

PICTURES["fertilizer_button.bmp"] = [  # a fertilizer bag spilling granules
    "......................",
    "......kkkkkkkk........",
    ".....kffffffffk.......",
    ".....kfkfkkfkfk.......",
    "....kffffffffffk......",
    "....kfEEEEEEEEfk......",
    "....kfEGGfGGEEfk......",
    "....kfEEGGGEEEfk......",
    "....kfEEEGEEEEfk..E...",
    "....kfEEEGEEEEfk.E.E..",
    "....kffffffffffkE.E.E.",
    "....kkkkkkkkkkkkEEEEE.",
    "......................",
    "......................",
]

NAMES = {
    "water_button.bmp": 164, "fertilizer_button.bmp": 165,
    "fertilizer.bmp": 201, "barren.bmp": 203, "sun.bmp": 204, "darkness.bmp": 205,
    "hot.bmp": 208, "cold.bmp": 209, "wet.bmp": 211, "dry.bmp": 212,
}


def bmp_bytes(rows):
    height, width = len(rows), len(rows[0])
    assert all(len(r) == width for r in rows), rows
    letters = sorted(set("".join(rows)))
    index = {ch: i for i, ch in enumerate(letters)}
    table = b"".join(struct.pack("<BBBB", COLOURS[ch][2], COLOURS[ch][1], COLOURS[ch][0], 0)
                     for ch in letters)
    row_bytes = (width + 3) // 4 * 4
    bits = bytearray()
    for row in reversed(rows):  # bottom row first
        bits += bytes(index[ch] for ch in row) + bytes(row_bytes - width)
    offset = 14 + 40 + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 0, 0,
                              len(letters), 0)
    return file_header + info_header + table + bytes(bits)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources"
    for name, rows in PICTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bmp_bytes(rows))


if __name__ == "__main__":
    main()
