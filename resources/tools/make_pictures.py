#!/usr/bin/env python3
"""Draws the wizard's two pictures and writes them as PNG files.

    make_pictures.py COVER.png LOGO.png

COVER.png (343 x 615, opaque) is the side picture: a calm blue sky, lighter towards the top, over still water with a
small cairn of smooth stones, its top stone the program's pebble with the removal mark. The sky's colour depends on
the row alone, so its rows filter to nothing and the picture costs the executable little. LOGO.png (75 x 75, with
alpha) is that pebble alone, as in the program's icon, with a soft shadow so that it stands on light and dark pages
alike.

Every shape is described by a signed distance (negative inside, in pixels). Hard edges are supersampled 4x4 where a
pixel straddles the edge; soft edges fade over their feather width. The files are written with the best of several
PNG row filters at zlib level 9, so the pictures cost the executable little.
"""
import math
import sys

from png_writer import png

COVER_SIZE = (343, 615)
LOGO_SIZE = (75, 75)
SAMPLES = 4

# The icon's colours: one family of blues for everything.
PEBBLE_TOP = (0x6F, 0xB6, 0xF2)
PEBBLE_BOTTOM = (0x1F, 0x5F, 0xB8)
WHITE = (0xFF, 0xFF, 0xFF)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smoothstep(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


# ---------------------------------------------------------------------------------------------------------------------
# Shapes. A shape knows its bounding box, its signed distance at a point and its colour there.


class Pebble:
    """A tilted ellipse, flatter below its long axis than above (pebbles rest on their flat side)."""

    def __init__(self, cx, cy, rx, ry_top, ry_bottom, tilt_degrees):
        self.cx, self.cy, self.rx = cx, cy, rx
        self.ry_top, self.ry_bottom = ry_top, ry_bottom
        t = math.radians(tilt_degrees)
        self.c, self.s = math.cos(t), math.sin(t)

    def local(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return dx * self.c + dy * self.s, -dx * self.s + dy * self.c

    def distance(self, x, y):
        u, v = self.local(x, y)
        ry = self.ry_top if v < 0 else self.ry_bottom
        k0 = math.hypot(u / self.rx, v / ry)
        k1 = math.hypot(u / (self.rx * self.rx), v / (ry * ry))
        if k1 == 0.0:
            return -min(self.rx, ry)
        return k0 * (k0 - 1.0) / k1

    def box(self):
        r = max(self.rx, self.ry_top, self.ry_bottom)
        return self.cx - r, self.cy - r, self.cx + r, self.cy + r


class Bar:
    """A rounded bar (the removal mark), tilted with the pebble that carries it."""

    def __init__(self, cx, cy, half_w, half_h, radius, tilt_degrees):
        self.cx, self.cy = cx, cy
        self.hw, self.hh, self.r = half_w, half_h, radius
        t = math.radians(tilt_degrees)
        self.c, self.s = math.cos(t), math.sin(t)

    def distance(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        u, v = abs(dx * self.c + dy * self.s), abs(-dx * self.s + dy * self.c)
        qx, qy = u - self.hw + self.r, v - self.hh + self.r
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - self.r

    def box(self):
        r = math.hypot(self.hw, self.hh)
        return self.cx - r, self.cy - r, self.cx + r, self.cy + r


class Layer:
    """A shape painted with a colour (a tuple, or a function of x and y) at an opacity, with a soft edge of
    `feather` pixels (0: a crisp, supersampled edge)."""

    def __init__(self, shape, colour, opacity=1.0, feather=0.0, offset=(0.0, 0.0)):
        self.shape, self.colour, self.opacity, self.feather = shape, colour, opacity, feather
        self.ox, self.oy = offset

    def coverage(self, x, y):
        sx, sy = x - self.ox, y - self.oy
        d = self.shape.distance(sx, sy)
        if self.feather > 0.0:
            return smoothstep(0.5 - d / self.feather)
        if d >= 1.0:
            return 0.0
        if d <= -1.0:
            return 1.0
        inside = 0
        for j in range(SAMPLES):
            for i in range(SAMPLES):
                px = sx - 0.5 + (i + 0.5) / SAMPLES
                py = sy - 0.5 + (j + 0.5) / SAMPLES
                if self.shape.distance(px, py) < 0.0:
                    inside += 1
        return inside / (SAMPLES * SAMPLES)

    def colour_at(self, x, y):
        return self.colour(x, y) if callable(self.colour) else self.colour

    def box(self, width, height):
        x0, y0, x1, y1 = self.shape.box()
        grow = self.feather + 2.0
        return (max(int(x0 + self.ox - grow), 0), max(int(y0 + self.oy - grow), 0),
                min(int(math.ceil(x1 + self.ox + grow)), width), min(int(math.ceil(y1 + self.oy + grow)), height))


class Canvas:
    """Premultiplied RGBA in floats, 0..255 per channel, pixel centres at (x + 0.5, y + 0.5)."""

    def __init__(self, width, height, background=None):
        self.width, self.height = width, height
        self.rgb = [[0.0, 0.0, 0.0] for _ in range(width * height)]
        self.alpha = [0.0] * (width * height)
        if background:
            for y in range(height):
                for x in range(width):
                    self.rgb[y * width + x] = list(background(x + 0.5, y + 0.5))
                    self.alpha[y * width + x] = 1.0

    def paint(self, layer):
        x0, y0, x1, y1 = layer.box(self.width, self.height)
        for y in range(y0, y1):
            for x in range(x0, x1):
                fx, fy = x + 0.5, y + 0.5
                a = layer.coverage(fx, fy) * layer.opacity
                if a <= 0.0:
                    continue
                c = layer.colour_at(fx, fy)
                i = y * self.width + x
                p = self.rgb[i]
                p[0] = c[0] * a + p[0] * (1.0 - a)
                p[1] = c[1] * a + p[1] * (1.0 - a)
                p[2] = c[2] * a + p[2] * (1.0 - a)
                self.alpha[i] = a + self.alpha[i] * (1.0 - a)

    def rows(self, with_alpha):
        out = []
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                i = y * self.width + x
                a = self.alpha[i]
                if with_alpha:
                    if a <= 0.0:
                        row += b'\0\0\0\0'
                        continue
                    row += bytes(min(255, int(round(v / a))) for v in self.rgb[i])
                    row.append(int(round(a * 255)))
                else:
                    row += bytes(min(255, max(0, int(round(v)))) for v in self.rgb[i])
            out.append(bytes(row))
        return out


# ---------------------------------------------------------------------------------------------------------------------
# The program's pebble: the icon's shape and gradient, at any place and size.


def brand_pebble(canvas, cx, cy, size, shadow_colour, shadow_opacity):
    rx, ry, tilt = 0.46 * size, 0.36 * size, -10.3  # the icon's ellipse (tilt -0.18 rad)
    pebble = Pebble(cx, cy, rx, ry, ry * 0.94, tilt)
    top_y, bottom_y = cy - ry, cy + ry

    def body(x, y):
        return mix(PEBBLE_TOP, PEBBLE_BOTTOM, (y - top_y) / (bottom_y - top_y))

    canvas.paint(Layer(pebble, shadow_colour, shadow_opacity, feather=0.16 * size, offset=(0.0, 0.07 * size)))
    canvas.paint(Layer(pebble, body))
    # A soft sheen along the upper edge, as light falls on a smooth stone.
    sheen = Pebble(cx - 0.06 * size, cy - 0.17 * size, rx * 0.62, ry * 0.30, ry * 0.30, tilt)
    canvas.paint(Layer(sheen, WHITE, 0.22, feather=0.10 * size))
    canvas.paint(Layer(Bar(cx, cy + 0.03 * size, 0.23 * size, 0.06 * size, 0.025 * size, 0.0), WHITE))


# ---------------------------------------------------------------------------------------------------------------------
# The side picture.

SKY_TOP = (0x8C, 0xC6, 0xF5)
SKY_BOTTOM = (0x16, 0x4A, 0x98)
STONE_LIGHT = (0xF4, 0xF8, 0xFD)
STONE_DARK = (0xB9, 0xD3, 0xEE)
SHADOW = (0x0B, 0x2A, 0x5E)


def cover():
    w, h = COVER_SIZE

    def sky(x, y):
        # A vertical gradient with a faint glow along the top, where the light comes from. Row by row only: a colour
        # that varies across a row as well (a diagonal, a round glow, soft shapes) costs tens of kilobytes.
        t = y / h
        base = mix(SKY_TOP, SKY_BOTTOM, smoothstep(t) * 0.55 + t * 0.45)
        glow = math.exp(-((y - 0.05 * h) ** 2) / (2 * (0.30 * h) ** 2))
        return mix(base, WHITE, 0.14 * glow)

    canvas = Canvas(w, h, sky)

    # Ripples of still water where the cairn stands.
    ground_y = 0.885 * h
    for k, (rx, opacity) in enumerate(((0.46, 0.10), (0.34, 0.12), (0.22, 0.14))):
        ring_outer = Pebble(0.5 * w, ground_y + 6, rx * w, 0.045 * w * (3 - k), 0.045 * w * (3 - k), 0)
        canvas.paint(Layer(ring_outer, WHITE, opacity, feather=0.035 * w))

    # The cairn: smooth pale stones, largest at the bottom, each with a soft shadow under it.
    stones = ((0.50, 0.842, 0.33, 0.085, 0.070, -3), (0.53, 0.738, 0.25, 0.072, 0.060, 5),
              (0.48, 0.652, 0.18, 0.058, 0.050, -6))
    for cx, cy, rx, ry_top, ry_bottom, tilt in stones:
        shape = Pebble(cx * w, cy * h, rx * w, ry_top * h, ry_bottom * h, tilt)
        canvas.paint(Layer(shape, SHADOW, 0.30, feather=0.07 * w, offset=(0.0, 0.012 * h)))
        # Lit from above: the shading follows the picture's rows, not the stone's tilt.
        top, depth = cy * h - ry_top * h, (ry_top + ry_bottom) * h
        canvas.paint(Layer(shape, lambda x, y, top=top, depth=depth: mix(STONE_LIGHT, STONE_DARK,
                                                                         min(max((y - top) / depth, 0.0), 1.0) ** 1.4)))
        sheen = Pebble(cx * w - 0.05 * rx * w, cy * h - 0.45 * ry_top * h, rx * w * 0.62, ry_top * h * 0.28,
                       ry_top * h * 0.28, tilt)
        canvas.paint(Layer(sheen, WHITE, 0.55, feather=0.03 * w))

    # The program's pebble crowns the cairn.
    brand_pebble(canvas, 0.50 * w, 0.553 * h, 0.36 * w, SHADOW, 0.35)
    return canvas.rows(with_alpha=False), 2


def logo():
    w, h = LOGO_SIZE
    canvas = Canvas(w, h)
    brand_pebble(canvas, 0.5 * w, 0.47 * h, 0.86 * w, (0x10, 0x30, 0x60), 0.30)
    return canvas.rows(with_alpha=True), 6


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    for path, picture in ((sys.argv[1], cover), (sys.argv[2], logo)):
        rows, colour_type = picture()
        with open(path, 'wb') as f:
            f.write(png(rows, colour_type))


if __name__ == '__main__':
    main()
