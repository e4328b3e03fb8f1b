#!/usr/bin/env python3
"""Draws Harrowmere's twelve sprite bitmaps and writes them as BMP files.

Every sprite is 10 x 10 pixels; the game draws each pixel as a 6 x 6 block,
so one sprite fills one 60 x 60 tile. Each picture below is a grid of
characters, top row first, one character per pixel, looked up in PALETTE.
A '.' is a fully transparent pixel.

Opaque pictures are written as 24-bit BMPs; pictures with a transparent
pixel, or that are meant to be drawn over something (the tops, the player,
the keys), as 32-bit BMPs whose fourth byte is the alpha. Both use the plain
40-byte info header, no compression, rows stored bottom-up and each row
padded to a multiple of four bytes.

Usage: make-images.py [OUTPUT_DIRECTORY]   (default: this script's folder)
"""

import os
import struct
import sys

PALETTE = {
    ".": (0, 0, 0, 0),
    # floor: sandstone slabs
    "f": (214, 192, 152, 255),
    "g": (198, 175, 134, 255),
    "j": (168, 146, 108, 255),
    "q": (228, 210, 174, 255),
    # wall: blue-grey stone bricks
    "m": (64, 62, 78, 255),
    "b": (122, 124, 146, 255),
    "B": (152, 155, 178, 255),
    "d": (98, 99, 120, 255),
    # arch stone of the start and goal doorways
    "a": (108, 94, 84, 255),
    "A": (148, 132, 118, 255),
    "k": (70, 58, 52, 255),
    # start doorway: cool blue light
    "s": (56, 92, 168, 255),
    "S": (112, 168, 236, 255),
    "t": (190, 224, 255, 255),
    # goal doorway: warm golden light
    "o": (176, 120, 30, 255),
    "O": (238, 190, 64, 255),
    "p": (255, 238, 150, 255),
    # player: green hooded traveller
    "h": (30, 70, 40, 255),
    "H": (58, 130, 72, 255),
    "F": (244, 204, 164, 255),
    "e": (30, 24, 36, 255),
    "c": (150, 54, 46, 255),
    "C": (196, 78, 60, 255),
    "l": (72, 48, 34, 255),
    # doors: oak planks, iron bands, brass lock
    "w": (136, 86, 42, 255),
    "W": (168, 112, 58, 255),
    "v": (96, 58, 28, 255),
    "i": (58, 58, 66, 255),
    "y": (236, 192, 56, 255),
    "x": (20, 16, 16, 255),
    # keys: gold with a dark outline
    "K": (246, 200, 52, 255),
    "L": (255, 240, 150, 255),
    "n": (120, 78, 10, 255),
}

FLOOR = [
    "qqqqqqqqqj",
    "qffffffgfj",
    "qfgffffffj",
    "qffffffffj",
    "qfffffgffj",
    "qffffffffj",
    "qffgffffgj",
    "qffffffffj",
    "qfffffgffj",
    "jjjjjjjjjj",
]

WALL = [
    "bBBbmbBBBb",
    "bbbdmbbbbd",
    "ddddmddddd",
    "mmmmmmmmmm",
    "BBmbBBBBmb",
    "bbmbbbbbmb",
    "ddmdddddmd",
    "mmmmmmmmmm",
    "bBBbmbBBBb",
    "ddddmddddd",
]

# The start and goal doorways share their stone frame; the frame's upper
# arch and its two pillars are also the top picture, so the figure standing
# on the square is seen through the doorway.
ARCH = [
    "kAAAkAAAAk",
    "Aak....kaA",
    "Ak......kA",
    "Aa......aA",
    "Ak......kA",
    "Aa......aA",
    "Ak......kA",
    "Aa......aA",
    "Ak......kA",
    "aa......aa",
]

START_LIGHT = [
    "..........",
    "...ssss...",
    "..ssSSss..",
    "..sSSSSs..",
    "..sSttSs..",
    "..sSttSs..",
    "..sSSSSs..",
    "..ssSSss..",
    "..ssssss..",
    "..ssssss..",
]

GOAL_LIGHT = [
    "..........",
    "...oooo...",
    "..ooOOoo..",
    "..oOOOOo..",
    "..oOppOo..",
    "..oOppOo..",
    "..oOOOOo..",
    "..ooOOoo..",
    "..oooooo..",
    "..oooooo..",
]

PLAYER = [
    "....hh....",
    "...hHHh...",
    "..hHHHHh..",
    "..hFFFFh..",
    "..hFeFeh..",
    "...FFFF...",
    "..cCCCCc..",
    "..FcCCcF..",
    "...cCCc...",
    "...l..l...",
]

LOCKED = [
    "kAAAAAAAAk",
    "AvwWwWwWvA",
    "AvwWwWwWvA",
    "AiiiiiiiiA",
    "AvwWwyyWvA",
    "AvwWwxyWvA",
    "AvwWwWwWvA",
    "AiiiiiiiiA",
    "AvwWwWwWvA",
    "AvwWwWwWvA",
]

# The opened door leaf stands against the left post; the doorway shows the
# floor through it.
UNLOCKED = [
    "kAAAAAAAAk",
    "AWvqqqqqjA",
    "AWvffgffjA",
    "AivffffgjA",
    "AWvffffffA",
    "AWvgffffjA",
    "AWvffffgjA",
    "AivffffffA",
    "AWvfgfffjA",
    "AWvjjjjjjA",
]

UNLOCKED_TOP = [
    "kAAAAAAAAk",
    "AWv......A",
    "AWv......A",
    "Aiv......A",
    "AWv......A",
    "AWv......A",
    "AWv......A",
    "Aiv......A",
    "AWv......A",
    "AWv......A",
]

KEY_SHAPE = [
    "..........",
    "..........",
    ".nnn......",
    "nLKKn.....",
    "nK.Knnnnnn",
    "nKKKKKKKKn",
    ".nnn.nKnKn",
    ".....nKnKn",
    "......n.n.",
    "..........",
]


def overlay(bottom, top):
    """The picture `top` drawn over `bottom`: top's transparent pixels let
    bottom's show."""
    return ["".join(t if t != "." else b for b, t in zip(brow, trow))
            for brow, trow in zip(bottom, top)]


def check(name, rows):
    if len(rows) != 10 or any(len(row) != 10 for row in rows):
        raise SystemExit(f"{name}: every picture must be 10 x 10 pixels")
    for row in rows:
        for ch in row:
            if ch not in PALETTE:
                raise SystemExit(f"{name}: no colour for {ch!r}")


def bmp_bytes(rows, bits):
    """The BMP file of the picture, 24 or 32 bits per pixel."""
    height = len(rows)
    width = len(rows[0])
    bytes_per_pixel = bits // 8
    row_size = (width * bytes_per_pixel + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(rows):  # BMP rows run from the bottom up
        line = bytearray()
        for ch in row:
            r, g, b, a = PALETTE[ch]
            line += bytes((b, g, r))
            if bits == 32:
                line.append(a)
        line += bytes(row_size - len(line))
        pixels += line
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0,
                              len(pixels), 2835, 2835, 0, 0)
    return file_header + info_header + pixels


# The dark stone behind the doorway's light, seen where neither the arch nor
# the light covers it.
DOORWAY_SHADOW = ["kkkkkkkkkk"] * 10


def pictures():
    start = overlay(START_LIGHT, ARCH)
    goal = overlay(GOAL_LIGHT, ARCH)
    key = overlay(FLOOR, KEY_SHAPE)
    # Opaque pictures are 24-bit; the others keep an alpha channel. The key
    # on the stage lies on its own floor (the key tile is drawn instead of
    # the floor), so it is opaque, but it is kept 32-bit like the other key.
    return [
        ("floor.bmp", FLOOR, 24),
        ("wall.bmp", WALL, 24),
        ("start.bmp", overlay(DOORWAY_SHADOW, start), 24),
        ("start-top.bmp", ARCH, 32),
        ("goal.bmp", overlay(DOORWAY_SHADOW, goal), 24),
        ("goal-top.bmp", ARCH, 32),
        ("player.bmp", PLAYER, 32),
        ("locked.bmp", LOCKED, 24),
        ("unlocked.bmp", UNLOCKED, 24),
        ("unlocked-top.bmp", UNLOCKED_TOP, 32),
        ("key.bmp", key, 32),
        ("inventory-key.bmp", KEY_SHAPE, 32),
    ]


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, rows, bits in pictures():
        check(name, rows)
        if bits == 24 and any(PALETTE[ch][3] != 255 for row in rows for ch in row):
            raise SystemExit(f"{name}: a 24-bit picture cannot be transparent")
        with open(os.path.join(directory, name), "wb") as out:
            out.write(bmp_bytes(rows, bits))


if __name__ == "__main__":
    main()
