#!/usr/bin/env python3
"""Writes the seeds of the fuzz driver: small, valid files of every kind of outside data the program reads.

    make_seeds.py LOCALIZATIONS.zip OUT_FOLDER

The kind of each seed is its extension, which the driver reads to choose the parsers it feeds: .zip (the
localization archive, copied), .png, .gif, .jpg, .bmp, .ico (pictures), .plist (a stored picture list) and
.stored (a picture as a form stores it: class name, then the graphic's data). The files are made here from
scratch, with encoders written for the purpose, so that they are the same on every machine.
"""
import math
import os
import shutil
import struct
import sys
import zlib


def pattern(width, height, x, y):
    """A picture with edges and gradients, so that the encoders have something to code."""
    r = (x * 255 // max(width - 1, 1)) & 255
    g = (y * 255 // max(height - 1, 1)) & 255
    b = 255 if (x // 3 + y // 3) % 2 else 40
    return r, g, b


# --- PNG -------------------------------------------------------------------------------------------------------
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, color_type, depth, rows, palette=None, trns=None, interlace=0):
    """rows: the scan lines as bytes, without filter bytes (a filter byte 0 is put before each). With interlace,
    rows is a function (x0, y0, dx, dy) giving the rows of one pass of the seven."""
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace))
    if palette:
        out += png_chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    if trns is not None:
        out += png_chunk(b"tRNS", trns)
    out += png_chunk(b"tEXt", b"Comment\x00fuzz seed")
    if interlace:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        rows = [row for p in passes if p[0] < width and p[1] < height for row in rows(*p)]
    raw = b"".join(b"\x00" + row for row in rows)
    data = zlib.compress(raw, 9)
    # Two image data chunks, as large files have.
    out += png_chunk(b"IDAT", data[: len(data) // 2]) + png_chunk(b"IDAT", data[len(data) // 2:])
    out += png_chunk(b"IEND", b"")
    return out


def png_seeds():
    w, h = 12, 9
    rgba = [bytes(c for x in range(w) for c in pattern(w, h, x, y) + ((x * 20) & 255,)) for y in range(h)]
    rgb16 = [bytes(c for x in range(w) for v in pattern(w, h, x, y) for c in (v, v ^ 0x5A)) for y in range(h)]
    palette = [pattern(4, 4, i % 4, i // 4) for i in range(16)]
    indexed4 = [bytes(((x % 16) << 4 | ((x + y) % 16)) for x in range(w // 2)) for y in range(h)]
    grey1 = [bytes((0xAA if y % 2 else 0x55,) * 2) for y in range(h)]
    return {
        "rgba.png": png(w, h, 6, 8, rgba),
        "rgb16.png": png(w, h, 2, 16, rgb16),
        "palette-alpha.png": png(w, h, 3, 4, indexed4, palette, bytes([0, 128, 255, 64])),
        "grey1.png": png(w, h, 0, 1, grey1),
        "interlaced.png": png(w, h, 2, 8, lambda x0, y0, dx, dy: [
            bytes(c for x in range(x0, w, dx) for c in pattern(w, h, x, y)) for y in range(y0, h, dy)], interlace=1),
    }


# --- GIF -------------------------------------------------------------------------------------------------------
def lzw(indexes, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, width = end + 1, min_code_size + 1
    bits, count, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, count
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8

    emit(clear)
    current = b""
    for i in indexes:
        candidate = current + bytes([i])
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            next_code, width = end + 1, min_code_size + 1
        current = bytes([i])
    if current:
        emit(table[current])
    emit(end)
    if count:
        out.append(bits & 255)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def gif_seed():
    w, h = 10, 8
    palette = [pattern(4, 4, i % 4, i // 4) for i in range(16)]
    out = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | 0x30 | 3, 0, 0)
    out += bytes(c for rgb in palette for c in rgb)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    frames = [
        (0, 0, w, h, None, [(x * 3 + y) % 16 for y in range(h) for x in range(w)]),
        (2, 1, 5, 4, [(255, 0, 0), (0, 0, 255)], [(x + y) % 2 for y in range(4) for x in range(5)]),
        (1, 3, 8, 5, None, [(x ^ y) % 16 for y in range(5) for x in range(8)]),
    ]
    for n, (left, top, fw, fh, local, indexes) in enumerate(frames):
        transparent = 1 if n == 2 else 0
        out += b"\x21\xf9\x04" + bytes([(n % 3 + 1) << 2 | transparent, 7, 0, 5, 0])
        packed = 0
        table = b""
        if local:
            packed = 0x80  # two colours
            table = bytes(c for rgb in local for c in rgb)
        out += b"\x2c" + struct.pack("<HHHHB", left, top, fw, fh, packed) + table
        out += lzw(indexes, 2 if local else 4)
    out += b"\x21\xfe\x09fuzz seed\x00"  # comment
    return out + b"\x3b"


# --- JPEG ------------------------------------------------------------------------------------------------------
ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
QUANT = [max(1, min(255, 4 + (i % 8 + i // 8) * 3)) for i in range(64)]  # in natural order


def canonical_huffman(lengths):
    """lengths: {symbol: code length}. Returns (the DHT counts and symbols, {symbol: (code, length)})."""
    by_length = sorted(lengths.items(), key=lambda item: (item[1], item[0]))
    codes, code, previous = {}, 0, 0
    for symbol, length in by_length:
        code <<= length - previous
        previous = length
        codes[symbol] = (code, length)
        code += 1
    counts = [sum(1 for _, n in by_length if n == k) for k in range(1, 17)]
    return bytes(counts) + bytes(s for s, _ in by_length), codes


DC_SPEC, DC_CODES = canonical_huffman({c: (2 if c < 2 else 5) for c in range(12)})
AC_SYMBOLS = [0x00, 0xF0] + [(run << 4) | size for run in range(16) for size in range(1, 11)]
AC_SPEC, AC_CODES = canonical_huffman({s: (2 if s == 0 else 9) for s in AC_SYMBOLS})


class BitWriter:
    def __init__(self):
        self.out, self.bits, self.count = bytearray(), 0, 0

    def put(self, code, length):
        for i in range(length - 1, -1, -1):
            self.bits = (self.bits << 1) | ((code >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.bits)
                if self.bits == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.bits, self.count = 0, 0

    def flush(self):
        while self.count:
            self.put(1, 1)


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def encode_block(writer, block, previous_dc):
    coefficients = []
    for v in range(8):
        for u in range(8):
            cu, cv = (math.sqrt(0.5) if u == 0 else 1), (math.sqrt(0.5) if v == 0 else 1)
            s = sum(block[y * 8 + x] * math.cos((2 * x + 1) * u * math.pi / 16) *
                    math.cos((2 * y + 1) * v * math.pi / 16) for y in range(8) for x in range(8))
            coefficients.append(round(0.25 * cu * cv * s / QUANT[v * 8 + u]))
    zz = [coefficients[i] for i in ZIGZAG]
    size, bits = magnitude(zz[0] - previous_dc)
    writer.put(*DC_CODES[size])
    writer.put(bits, size)
    run = 0
    for value in zz[1:]:
        if value == 0:
            run += 1
            continue
        while run > 15:
            writer.put(*AC_CODES[0xF0])
            run -= 16
        size, bits = magnitude(max(-1023, min(1023, value)))
        writer.put(*AC_CODES[(run << 4) | size])
        writer.put(bits, size)
        run = 0
    if run:
        writer.put(*AC_CODES[0x00])
    return zz[0]


def jpeg(width, height, components, restart=0):
    """components: (id, sampling h, sampling v, sample(x, y) -> 0..255) each; baseline, one interleaved scan."""
    hmax, vmax = max(c[1] for c in components), max(c[2] for c in components)
    mcu_w, mcu_h = 8 * hmax, 8 * vmax
    mcus_x, mcus_y = -(-width // mcu_w), -(-height // mcu_h)
    segment = lambda marker, data: b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data
    out = b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xDB, b"\x00" + bytes(QUANT[i] for i in ZIGZAG))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, len(components)) +
                   b"".join(bytes([cid, h << 4 | v, 0]) for cid, h, v, _ in components))
    out += segment(0xC4, b"\x00" + DC_SPEC) + segment(0xC4, b"\x10" + AC_SPEC)
    if restart:
        out += segment(0xDD, struct.pack(">H", restart))
    out += segment(0xDA, bytes([len(components)]) + b"".join(bytes([cid, 0x00]) for cid, _, _, _ in components) +
                   b"\x00\x3f\x00")
    writer = BitWriter()
    predictions = [0] * len(components)
    for m in range(mcus_x * mcus_y):
        if restart and m and m % restart == 0:
            writer.flush()
            writer.out += bytes([0xFF, 0xD0 + (m // restart - 1) % 8])
            predictions = [0] * len(components)
        mx, my = m % mcus_x, m // mcus_x
        for n, (_, h, v, sample) in enumerate(components):
            for by in range(v):
                for bx in range(h):
                    block = []
                    for y in range(8):
                        for x in range(8):
                            # Component pixel -> picture pixel, clamped to the picture.
                            px = min(width - 1, (mx * mcu_w + (bx * 8 + x) * hmax // h))
                            py = min(height - 1, (my * mcu_h + (by * 8 + y) * vmax // v))
                            block.append(sample(px, py) - 128)
                    predictions[n] = encode_block(writer, block, predictions[n])
    writer.flush()
    return out + bytes(writer.out) + b"\xff\xd9"


def jpeg_seeds():
    w, h = 24, 16
    luma = lambda x, y: sum(c * k for c, k in zip(pattern(w, h, x, y), (0.299, 0.587, 0.114)))
    cb = lambda x, y: 128 + (pattern(w, h, x, y)[2] - luma(x, y)) * 0.564
    cr = lambda x, y: 128 + (pattern(w, h, x, y)[0] - luma(x, y)) * 0.713
    clamp = lambda f: (lambda x, y: int(max(0, min(255, f(x, y)))))
    return {
        "colour-420.jpg": jpeg(w, h, [(1, 2, 2, clamp(luma)), (2, 1, 1, clamp(cb)), (3, 1, 1, clamp(cr))], restart=2),
        "grey.jpg": jpeg(17, 9, [(1, 1, 1, clamp(luma))]),
    }


# --- Bitmaps and icons -----------------------------------------------------------------------------------------
def dib(width, height, bits, compression, pixel_rows_or_data, palette=(), masks=None, top_down=False):
    """Returns the packed DIB (header, masks or colours, pixels). pixel_rows_or_data: rows (bottom-up as stored)
    that are padded here, or the finished bytes of a compressed stream."""
    if isinstance(pixel_rows_or_data, bytes):
        data = pixel_rows_or_data
    else:
        data = b"".join(row + b"\x00" * (-len(row) % 4) for row in pixel_rows_or_data)
    header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, compression,
                         len(data), 2835, 2835, len(palette), 0)
    extra = struct.pack("<III", *masks) if masks else b""
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    return header + extra + table + data


def bmp_file(width, height, bits, compression, rows, palette=(), masks=None, top_down=False):
    packed = dib(width, height, bits, compression, rows, palette, masks, top_down)
    pixels_at = 14 + 40 + (12 if masks else 0) + 4 * len(palette)
    return b"BM" + struct.pack("<IHHI", 14 + len(packed), 0, 0, pixels_at) + packed


def rle8(rows):
    out = bytearray()
    for row in rows:
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and row[x + run] == row[x] and run < 255:
                run += 1
            if run >= 3 or len(row) - x < 3:
                out += bytes([run, row[x]])
                x += run
            else:
                literal = row[x:x + 3]
                out += bytes([0, len(literal)]) + literal + b"\x00" * (len(literal) % 2)
                x += len(literal)
        out += b"\x00\x00"
    out[-2:] = b"\x00\x01"
    return bytes(out)


def rle4(rows):
    out = bytearray()
    for n, row in enumerate(rows):
        for x in range(0, len(row), 2):
            pair = row[x:x + 2]
            out += bytes([len(pair), pair[0] << 4 | (pair[1] if len(pair) > 1 else 0)])
        if n == 1:
            out += b"\x00\x02\x01\x00"  # a move right
        out += b"\x00\x00"
    return bytes(out + b"\x00\x01")


def bitmap_seeds():
    w, h = 11, 7
    palette16 = [pattern(4, 4, i % 4, i // 4) for i in range(16)]
    index_rows = [[(x + 2 * y) % 16 for x in range(w)] for y in range(h)]
    rgb_rows = [bytes(c for x in range(w) for c in reversed(pattern(w, h, x, y))) for y in range(h)]

    def packed_bits(row, bits):
        out, acc, n = bytearray(), 0, 0
        for value in row:
            acc = acc << bits | value
            n += bits
            if n == 8:
                out.append(acc)
                acc, n = 0, 0
        if n:
            out.append(acc << (8 - n))
        return bytes(out)

    def rgb565(r, g, b):
        return struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)

    return {
        "rgb24.bmp": bmp_file(w, h, 24, 0, rgb_rows),
        "rgb24-top-down.bmp": bmp_file(w, h, 24, 0, rgb_rows, top_down=True),
        "argb32.bmp": bmp_file(w, h, 32, 0, [bytes(c for x in range(w) for c in pattern(w, h, x, y)[::-1] + (x * 20,))
                                              for y in range(h)]),
        "pal8.bmp": bmp_file(w, h, 8, 0, [bytes(r) for r in index_rows], palette16),
        "pal4.bmp": bmp_file(w, h, 4, 0, [packed_bits(r, 4) for r in index_rows], palette16),
        "mono.bmp": bmp_file(w, h, 1, 0, [packed_bits([v % 2 for v in r], 1) for r in index_rows],
                             [(0, 0, 0), (255, 255, 255)]),
        "rgb565.bmp": bmp_file(w, h, 16, 3, [b"".join(rgb565(*pattern(w, h, x, y)) for x in range(w)) for y in range(h)],
                               masks=(0xF800, 0x07E0, 0x001F)),
        "rle8.bmp": bmp_file(w, h, 8, 1, rle8([bytes(r) for r in index_rows]), palette16),
        "rle4.bmp": bmp_file(w, h, 4, 2, rle4(index_rows), palette16),
    }


def icon_image_bmp(size):
    colour = b"".join(bytes(reversed(pattern(size, size, x, y))) + bytes([255 if (x + y) % 5 else 0])
                      for y in range(size) for x in range(size))
    mask = b"".join(b"\x00" * (-(-size // 32) * 4) for _ in range(size))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def icon(images):
    """images: (size, bytes) each."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icon_seeds():
    png32 = png(32, 32, 6, 8, [bytes(c for x in range(32) for c in pattern(32, 32, x, y) + (200,)) for y in range(32)])
    return {
        "bitmaps.ico": icon([(16, icon_image_bmp(16)), (24, icon_image_bmp(24))]),
        "png-and-bitmap.ico": icon([(32, png32), (16, icon_image_bmp(16))]),
    }


# --- Stored forms ----------------------------------------------------------------------------------------------
def picture_list(pictures):
    return struct.pack("<i", len(pictures)) + b"".join(struct.pack("<q", len(p)) + p for p in pictures)


def stored(class_name, payload):
    return bytes([len(class_name)]) + class_name.encode("ascii") + payload


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    seeds = {}
    seeds.update(png_seeds())
    seeds["frames.gif"] = gif_seed()
    seeds.update(jpeg_seeds())
    seeds.update(bitmap_seeds())
    seeds.update(icon_seeds())
    seeds["three.plist"] = picture_list([seeds["rgba.png"], b"", seeds["pal8.bmp"]])
    seeds["mixed.plist"] = picture_list([seeds["frames.gif"], seeds["grey.jpg"], seeds["bitmaps.ico"]])
    seeds["png.stored"] = stored("TPngImage", seeds["palette-alpha.png"])
    seeds["bitmap.stored"] = stored("TBitmap", struct.pack("<i", len(seeds["rle4.bmp"])) + seeds["rle4.bmp"])
    seeds["gif.stored"] = stored("TGifImage", seeds["frames.gif"])
    seeds["jpeg.stored"] = stored("TJpegImage", seeds["colour-420.jpg"])
    seeds["icon.stored"] = stored("TIcon", seeds["png-and-bitmap.ico"])
    seeds["none.stored"] = stored("", b"")
    for name in os.listdir(folder):
        if name not in seeds and name != "localizations.zip" and not name.startswith("."):
            os.remove(os.path.join(folder, name))
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    shutil.copyfile(archive, os.path.join(folder, "localizations.zip"))


if __name__ == "__main__":
    main()
