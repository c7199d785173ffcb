#!/usr/bin/env python3
"""Makes resources/tab_images.bmp, the images of the plant dialog's tabs
(bitmap resource 207).

A strip of three 16 x 16 images, 48 x 16 pixels, 24 bits per pixel, on
magenta (255, 0, 255), which the tab control's image list takes as
transparent:

    0  Care     a watering can
    1  Options  a pot with a paint brush
    2  Info     an "i" in a blue circle

Only the standard library is used.

    python3 tools/make_tab_images.py [output.bmp]
"""

import struct
import sys

SIZE = 16
COUNT = 3
MAGENTA = (255, 0, 255)

# One character per pixel; "." is the transparent background.
COLOURS = {
    ".": MAGENTA,
    "k": (0, 0, 0),        # outline
    "s": (64, 112, 176),   # can, dark blue
    "S": (120, 168, 224),  # can, light blue
    "w": (40, 96, 232),    # water drops
    "p": (168, 72, 32),    # pot, terracotta
    "P": (216, 120, 64),   # pot, light terracotta
    "b": (128, 80, 32),    # brush handle
    "h": (232, 200, 64),   # brush hair
    "r": (200, 32, 32),    # paint
    "g": (40, 144, 40),    # leaf
    "c": (24, 72, 176),    # info circle
    "W": (255, 255, 255),  # white
}

CARE = [
    "................",
    "................",
    "....kkkk........",
    "...k....k.......",
    "...k....k.....w.",
    "..kkkkkkkk...w..",
    ".kSSSSSSSSk.kw..",
    ".kSSSSSSSSkkSk..",
    ".kSssssssSkSk..w",
    ".kSssssssSSk..w.",
    ".kSssssssSk.....",
    ".kSssssssSk...w.",
    ".kSSSSSSSSk.....",
    ".kkkkkkkkkk.....",
    "................",
    "................",
]

OPTIONS = [
    "............kh..",
    "...........khh..",
    "..........kbhk..",
    ".........kbbk...",
    "...g....kbbk....",
    "..ggg..kbbk.....",
    "..gggg.kbk......",
    "...gg.kbk.......",
    "kkkkkkkkkkkkk...",
    "kPPPPPPPPPPPk...",
    ".kpppprrppppk...",
    ".kpppprrrppk....",
    "..kpppppppk.....",
    "..kpppppppk.....",
    "...kkkkkkk......",
    "................",
]

INFO = [
    "................",
    ".....kkkkkk.....",
    "...kkccccccc....",
    "..kcccccccccc...",
    "..kccccWWcccc...",
    ".kcccccWWccccc..",
    ".kcccccccccccc..",
    ".kccccWWWccccc..",
    ".kcccccWWccccc..",
    ".kcccccWWccccc..",
    ".kcccccWWccccc..",
    "..kccccWWcccc...",
    "..kccccWWWWcc...",
    "...kcccccccc....",
    ".....cccccc.....",
    "................",
]

IMAGES = [CARE, OPTIONS, INFO]


def make_rows():
    """Rows of (r, g, b), top first."""
    for image in IMAGES:
        assert len(image) == SIZE and all(len(row) == SIZE for row in image)
    rows = []
    for y in range(SIZE):
        row = []
        for image in IMAGES:
            row.extend(COLOURS[cell] for cell in image[y])
        rows.append(row)
    return rows


def write_bmp(path, rows):
    width, height = SIZE * COUNT, SIZE
    stride = (width * 3 + 3) & ~3
    pixel_bytes = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixel_bytes += line
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixel_bytes), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixel_bytes),
                              2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(file_header + info_header + pixel_bytes)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "resources/tab_images.bmp"
    write_bmp(path, make_rows())


if __name__ == "__main__":
    main()
