#!/usr/bin/env python3
"""Draws the uninstaller's icon (a pebble with a removal mark) and writes it as a Windows .ico file.

    make_icon.py OUT.ico

The icon holds 16, 20, 24, 32, 40, 48 and 64 pixel images as 32-bit bitmaps and a 256 pixel image as PNG, all
drawn from the same shapes with 4x4 supersampling, so every size is sharp without hand-made pixels.
"""
import math
import struct
import sys
import zlib

SIZES_BMP = (16, 20, 24, 32, 40, 48, 64)
SIZE_PNG = 256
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


def bmp_image(size):
    rows = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_image(size):
    rows = render(size)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = [(size, bmp_image(size)) for size in SIZES_BMP] + [(SIZE_PNG, png_image(SIZE_PNG))]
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
