"""PNG writing for the pictures drawn at build time: 8-bit RGB or RGBA rows, every row filtered with the filter that
leaves the smallest residuals or one filter for all rows, whichever compresses best at zlib level 9."""
import struct
import zlib


def filter_row(kind, row, prior, bpp):
    """One PNG row filter (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) applied to a row of bytes."""
    out = bytearray(len(row))
    for i, value in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prior[i]
        c = prior[i - bpp] if i >= bpp else 0
        if kind == 0:
            predictor = 0
        elif kind == 1:
            predictor = a
        elif kind == 2:
            predictor = b
        elif kind == 3:
            predictor = (a + b) // 2
        else:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        out[i] = (value - predictor) & 0xFF
    return bytes(out)


def encode(rows, bpp, choose):
    """zlib data of the filtered rows: each row with the filter of the smallest residuals (choose None), or one
    filter for every row."""
    prior = bytes(len(rows[0]))
    raw = bytearray()
    for row in rows:
        if choose is None:
            candidates = [(kind, filter_row(kind, row, prior, bpp)) for kind in range(5)]
            kind, data = min(candidates, key=lambda kd: sum(v if v < 128 else 256 - v for v in kd[1]))
        else:
            kind, data = choose, filter_row(choose, row, prior, bpp)
        raw.append(kind)
        raw += data
        prior = row
    return zlib.compress(bytes(raw), 9)


def png(rows, colour_type):
    """The PNG file of rows (bytes objects, one per row) of colour type 2 (RGB) or 6 (RGBA)."""
    bpp = 4 if colour_type == 6 else 3
    height, width = len(rows), len(rows[0]) // bpp
    data = min((encode(rows, bpp, choose) for choose in (None, 0, 1, 2, 4)), key=len)

    def chunk(kind, payload):
        return (struct.pack('>I', len(payload)) + kind + payload +
                struct.pack('>I', zlib.crc32(kind + payload) & 0xFFFFFFFF))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b'IDAT', data) + chunk(b'IEND', b''))
