#!/usr/bin/env python3
"""Draws the uninstaller's icon (a pebble with a removal mark) and writes it as a Windows .ico file.

    make_icon.py OUT.ico

The icon holds 16, 20, 24, 32, 40, 48, 64 and 256 pixel images, all drawn from the same shapes with 4x4
supersampling, so every size is sharp without hand-made pixels. Every image is stored as a 32-bit RGBA PNG (the
system loads PNG images of any size in an icon since Windows Vista): the whole icon costs the executable about 6 KB,
a seventh of what uncompressed bitmaps did.
"""
import math
import struct
import sys

from png_writer import png

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SAMPLES = 4

PEBBLE_TOP = (0x6F, 0xB6, 0xF2)     # light blue
PEBBLE_BOTTOM = (0x1F, 0x5F, 0xB8)  # deep blue
MARK = (0xFF, 0xFF, 0xFF)


def inside_pebble(x, y):
    # A slightly tilted, flattened ellipse: the pebble.
    cx, cy, rx, ry, tilt = 0.5, 0.53, 0.46, 0.36, -0.18
    dx, dy = x - cx, y - cy
    c, s = math.cos(tilt), math.sin(tilt)
    u, v = dx * c - dy * s, dx * s + dy * c
    return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0


def inside_mark(x, y):
    # A bold minus sign across the middle: "remove".
    return 0.27 <= x <= 0.73 and 0.47 <= y <= 0.59


def render(size):
    """Returns rows (top first) of (r, g, b, a) tuples."""
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            cover = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if inside_pebble(x, y):
                        cover += 1
                        if inside_mark(x, y):
                            mark += 1
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            t = py / max(size - 1, 1)
            base = [PEBBLE_TOP[i] + (PEBBLE_BOTTOM[i] - PEBBLE_TOP[i]) * t for i in range(3)]
            m = mark / cover
            colour = tuple(int(round(base[i] + (MARK[i] - base[i]) * m)) for i in range(3))
            row.append(colour + (int(round(255 * cover / n)),))
        rows.append(row)
    return rows


def png_image(size):
    # Fully transparent pixels are written as transparent black, so they compress to almost nothing.
    return png([b''.join(bytes(pixel) for pixel in row) for row in render(size)], 6)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = [(size, png_image(size)) for size in SIZES]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
