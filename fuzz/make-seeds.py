#!/usr/bin/env python3
"""Writes the fuzzer's seed files into fuzz/corpus/: small BMP files in every
layout the reader accepts (24- and 32-bit, bottom-up and top-down, 40-, 108-
and 124-byte headers, BGRA bit fields, colour tables, gaps and trailing
bytes), and a few it rejects near the edge of acceptance. The shipped images
are added by the fuzz test itself. Run it again only to change the seeds."""

import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
MASKS = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)


def bmp(width=3, height=2, depth=24, compression=0, header=40, palette=0,
        offset=None, image_size=None, file_size=None, trailing=0, masks=MASKS, planes=1):
    rows = abs(height)
    stride = (width * depth + 31) // 32 * 4
    separate_masks = 12 if compression == 3 and header == 40 else 0
    if offset is None:
        offset = 14 + header + separate_masks + 4 * palette
    pixel_bytes = stride * rows
    size = max(offset, 14 + header + separate_masks) + pixel_bytes + trailing
    b = bytearray(size)
    struct.pack_into("<2sIHHI", b, 0, b"BM", size if file_size is None else file_size, 0, 0, offset)
    struct.pack_into("<IiiHHIIiiII", b, 14, header, width, height, planes, depth, compression,
                     pixel_bytes if image_size is None else image_size, 2835, 2835, palette, 0)
    if header >= 56 or separate_masks:
        for i in range(3 if separate_masks else 4):
            struct.pack_into("<I", b, 54 + 4 * i, masks[i])
    per_pixel = depth // 8
    for y in range(rows):
        stored = y if height < 0 else rows - 1 - y
        for x in range(width):
            at = offset + stored * stride + x * per_pixel
            for c in range(per_pixel):
                b[at + c] = (17 * x + 71 * y + 29 * c + 5) & 0xFF
    return bytes(b)


SEEDS = {
    "24-bottom-up-1x3": bmp(1, 3),
    "24-bottom-up-3x2": bmp(3, 2),
    "24-top-down-5x4": bmp(5, -4),
    "24-unpadded-4x2": bmp(4, 2),
    "32-bottom-up-3x3": bmp(3, 3, 32),
    "32-top-down-1x2": bmp(1, -2, 32),
    "24-image-size-0": bmp(5, 2, image_size=0),
    "24-trailing-bytes": bmp(3, 2, image_size=26, trailing=2),
    "24-file-size-0": bmp(3, 2, file_size=0),
    "24-gap-before-pixels": bmp(3, 2, offset=100),
    "24-colour-table": bmp(3, 2, palette=2),
    "24-v4-header": bmp(3, -2, header=108),
    "32-v5-header": bmp(3, 2, 32, header=124),
    "32-bitfields-40": bmp(3, 2, 32, compression=3),
    "32-bitfields-v5": bmp(5, -3, 32, compression=3, header=124),
    "reject-depth-16": bmp(3, 2, 16),
    "reject-rle8": bmp(3, 2, compression=1),
    "reject-rgba-masks": bmp(3, 2, 32, compression=3, masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000)),
    "reject-cut-rows": bmp(3, 2)[:-1],
    "reject-two-planes": bmp(3, 2, planes=2),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name + ".bmp"), "wb") as f:
            f.write(data)
