#!/usr/bin/env python3
"""Generate the console's toolbar and status icons.

Pure Python 3 standard library (zlib, struct, math).  Every icon is drawn
in a 32x32 design space from a few primitives (circles, rounded
rectangles, strokes, arcs, polygons) and rasterised with supersampling
for anti-aliasing.  Output is deterministic; run it from any directory:

    python3 make_icons.py

The generated PNG/GIF/ICO files are committed, so the build does not
need Python.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 6  # supersampling factor per axis

# ---------------------------------------------------------------- palette
BLUE = (0x2F, 0x6F, 0xB5)
BLUE_L = (0x8D, 0xBA, 0xE6)
BLUE_D = (0x24, 0x4F, 0x80)
DARK = (0x33, 0x3F, 0x4C)
GREEN = (0x2E, 0xA0, 0x4F)
RED = (0xD9, 0x44, 0x3F)
ORANGE = (0xF0, 0xA0, 0x30)
ORANGE_D = (0xD0, 0x80, 0x1E)
FOLDER = (0xF4, 0xC4, 0x52)
FOLDER_D = (0xD9, 0x9A, 0x2B)
WOOD = (0xF6, 0xD9, 0xA8)
PINK = (0xE8, 0x84, 0x8C)
GREY = (0x8E, 0x96, 0x9E)
GREY_L = (0xC9, 0xCF, 0xD5)
WHITE = (0xFF, 0xFF, 0xFF)
PAPER = (0xF7, 0xF9, 0xFB)


# ------------------------------------------------------------- primitives
class Shape:
    """Base: cover(x, y) -> bool, bbox = (x0, y0, x1, y1) in design units."""

    bbox = (0.0, 0.0, 32.0, 32.0)

    def cover(self, x, y):
        raise NotImplementedError


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r2 = cx, cy, r * r
        self.bbox = (cx - r, cy - r, cx + r, cy + r)

    def cover(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return dx * dx + dy * dy <= self.r2


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, r
        self.bbox = (x0, y0, x1, y1)

    def cover(self, x, y):
        if x < self.x0 or x > self.x1 or y < self.y0 or y > self.y1:
            return False
        r = self.r
        if r <= 0:
            return True
        dx = max(self.x0 + r - x, 0.0, x - (self.x1 - r))
        dy = max(self.y0 + r - y, 0.0, y - (self.y1 - r))
        return dx * dx + dy * dy <= r * r


class Stroke(Shape):
    """Line segment with round caps, total width w."""

    def __init__(self, x0, y0, x1, y1, w):
        self.x0, self.y0 = x0, y0
        self.dx, self.dy = x1 - x0, y1 - y0
        self.len2 = self.dx * self.dx + self.dy * self.dy
        self.h2 = (w / 2.0) ** 2
        h = w / 2.0
        self.bbox = (min(x0, x1) - h, min(y0, y1) - h,
                     max(x0, x1) + h, max(y0, y1) + h)

    def cover(self, x, y):
        px, py = x - self.x0, y - self.y0
        t = 0.0
        if self.len2 > 0:
            t = (px * self.dx + py * self.dy) / self.len2
            t = min(1.0, max(0.0, t))
        ex, ey = px - t * self.dx, py - t * self.dy
        return ex * ex + ey * ey <= self.h2


class Polygon(Shape):
    def __init__(self, pts):
        self.pts = list(pts)
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def cover(self, x, y):
        inside = False
        pts = self.pts
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y):
                xc = xi + (y - yi) * (xj - xi) / (yj - yi)
                if x < xc:
                    inside = not inside
            j = i
        return inside


def _norm_angle(a):
    return a % 360.0


class Arc(Shape):
    """Ring segment of radius r, width w, from angle a0 counter-clockwise
    to a1 (degrees, 0 = right, 90 = up).  Butt ends."""

    def __init__(self, cx, cy, r, w, a0=0.0, a1=360.0):
        self.cx, self.cy = cx, cy
        self.rin2 = max(0.0, r - w / 2.0) ** 2
        self.rout2 = (r + w / 2.0) ** 2
        self.a0 = _norm_angle(a0)
        self.span = (a1 - a0) if (a1 - a0) >= 360 else _norm_angle(a1 - a0)
        ro = r + w / 2.0
        self.bbox = (cx - ro, cy - ro, cx + ro, cy + ro)

    def cover(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        d2 = dx * dx + dy * dy
        if d2 < self.rin2 or d2 > self.rout2:
            return False
        if self.span >= 360:
            return True
        ang = math.degrees(math.atan2(-dy, dx))
        return _norm_angle(ang - self.a0) <= self.span


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes
        self.bbox = (min(s.bbox[0] for s in shapes),
                     min(s.bbox[1] for s in shapes),
                     max(s.bbox[2] for s in shapes),
                     max(s.bbox[3] for s in shapes))

    def cover(self, x, y):
        for s in self.shapes:
            b = s.bbox
            if b[0] <= x <= b[2] and b[1] <= y <= b[3] and s.cover(x, y):
                return True
        return False


class Diff(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bbox = a.bbox

    def cover(self, x, y):
        return self.a.cover(x, y) and not self.b.cover(x, y)


class Transform(Shape):
    """Scale by s, rotate by deg (clockwise on screen), then translate to
    (tx, ty).  The inner shape is designed around the origin."""

    def __init__(self, shape, s=1.0, deg=0.0, tx=0.0, ty=0.0):
        self.shape = shape
        self.s = s
        a = math.radians(deg)
        self.c, self.n = math.cos(a), math.sin(a)
        self.tx, self.ty = tx, ty
        x0, y0, x1, y1 = shape.bbox
        pts = [self._fwd(px, py) for px in (x0, x1) for py in (y0, y1)]
        self.bbox = (min(p[0] for p in pts), min(p[1] for p in pts),
                     max(p[0] for p in pts), max(p[1] for p in pts))

    def _fwd(self, x, y):
        x, y = x * self.s, y * self.s
        return (x * self.c - y * self.n + self.tx,
                x * self.n + y * self.c + self.ty)

    def cover(self, x, y):
        x, y = x - self.tx, y - self.ty
        rx = x * self.c + y * self.n
        ry = -x * self.n + y * self.c
        return self.shape.cover(rx / self.s, ry / self.s)


def polyline(pts, w):
    return Union(*[Stroke(pts[i][0], pts[i][1], pts[i + 1][0],
                          pts[i + 1][1], w) for i in range(len(pts) - 1)])


def closed_outline(pts, w):
    return polyline(list(pts) + [pts[0]], w)


# ----------------------------------------------------------------- canvas
class Canvas:
    """Straight (non-premultiplied) RGBA floats in 0..1."""

    def __init__(self, size, design=32.0, height=None):
        self.size = size  # width
        self.height = height or size
        self.k = design / size  # design units per pixel
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * self.height)]
        step = 1.0 / SS
        self.offs = [(i + 0.5) * step for i in range(SS)]

    def _coverage(self, shape, ix, iy):
        k = self.k
        n = 0
        for oy in self.offs:
            y = (iy + oy) * k
            for ox in self.offs:
                if shape.cover((ix + ox) * k, y):
                    n += 1
        return n / float(SS * SS)

    def _range(self, shape):
        x0, y0, x1, y1 = shape.bbox
        k = self.k
        ix0 = max(0, int(math.floor(x0 / k)))
        iy0 = max(0, int(math.floor(y0 / k)))
        ix1 = min(self.size - 1, int(math.ceil(x1 / k)))
        iy1 = min(self.height - 1, int(math.ceil(y1 / k)))
        return ix0, iy0, ix1, iy1

    def fill(self, shape, color, alpha=1.0):
        cr, cg, cb = (c / 255.0 for c in color)
        ix0, iy0, ix1, iy1 = self._range(shape)
        for iy in range(iy0, iy1 + 1):
            for ix in range(ix0, ix1 + 1):
                cov = self._coverage(shape, ix, iy)
                if cov <= 0:
                    continue
                sa = alpha * cov
                p = self.px[iy * self.size + ix]
                da = p[3]
                oa = sa + da * (1.0 - sa)
                if oa <= 0:
                    continue
                f = da * (1.0 - sa)
                p[0] = (cr * sa + p[0] * f) / oa
                p[1] = (cg * sa + p[1] * f) / oa
                p[2] = (cb * sa + p[2] * f) / oa
                p[3] = oa

    def erase(self, shape):
        ix0, iy0, ix1, iy1 = self._range(shape)
        for iy in range(iy0, iy1 + 1):
            for ix in range(ix0, ix1 + 1):
                cov = self._coverage(shape, ix, iy)
                if cov > 0:
                    self.px[iy * self.size + ix][3] *= (1.0 - cov)

    def rgba8(self):
        out = []
        for p in self.px:
            a = p[3]
            if a <= 0.0:
                out.append((0, 0, 0, 0))
            else:
                out.append(tuple(int(round(min(1.0, max(0.0, v)) * 255))
                                 for v in p))
        return out


# ---------------------------------------------------------------- writers
def _png_chunk(tag, data):
    c = struct.pack(">I", len(data)) + tag + data
    return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def png_bytes(size, pixels):
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter: none
        for x in range(size):
            raw.extend(pixels[y * size + x])
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", ihdr) +
            _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            _png_chunk(b"IEND", b""))


def ico_dib_entry(size, pixels):
    """32-bit BGRA DIB with AND mask, as stored inside an ICO file."""
    hdr = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                      0, 0, 0, 0, 0)
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixels[y * size + x]
            xor.extend((b, g, r, a))
    row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(size):
            if pixels[y * size + x][3] == 0:
                row[x >> 3] |= 0x80 >> (x & 7)
        mask.extend(row)
    return hdr + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, pixels)."""
    n = len(images)
    blobs = [ico_dib_entry(s, p) for s, p in images]
    out = struct.pack("<HHH", 0, 1, n)
    offset = 6 + 16 * n
    for (s, _), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32,
                           len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {}, eoi + 1, min_code_size + 1

    table, next_code, width = reset()
    emit(clear, width)
    prefix = indices[0]
    for k in indices[1:]:
        key = (prefix, k)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        if next_code >= 4095:
            emit(clear, width)
            table, next_code, width = reset()
        prefix = k
    emit(prefix, width)
    emit(eoi, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_bytes(size, pixels, height=None):
    """GIF89a with a 1-bit transparency (alpha < 50 % -> transparent)."""
    height = height or size
    palette = [(0, 0, 0)]  # index 0 = transparent
    lookup = {}
    idx = []
    for r, g, b, a in pixels:
        if a < 128:
            idx.append(0)
            continue
        c = (r, g, b)
        if c not in lookup:
            lookup[c] = len(palette)
            palette.append(c)
        idx.append(lookup[c])
    if len(palette) > 256:
        raise ValueError("too many colours for GIF: %d" % len(palette))
    bits = 1
    while (1 << bits) < len(palette):
        bits += 1
    while len(palette) < (1 << bits):
        palette.append((0, 0, 0))
    min_code = max(2, bits)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", size, height, 0x80 | 0x70 | (bits - 1), 0, 0)
    for c in palette:
        out.extend(c)
    # graphic control extension: transparent colour index 0
    out += b"\x21\xF9\x04\x01\x00\x00\x00\x00"
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, height, 0)
    out.append(min_code)
    data = lzw_encode(idx, min_code)
    for i in range(0, len(data), 255):
        blk = data[i:i + 255]
        out.append(len(blk))
        out.extend(blk)
    out.append(0)
    out.append(0x3B)
    return bytes(out)


# ------------------------------------------------------------------ icons
# Each icon function draws onto a Canvas in 32x32 design units.

def pencil(s=1.0, deg=-45.0, tx=16.0, ty=16.0):
    """Pencil laid along the x axis (tip at -x), centred on the origin."""
    parts = [
        (Polygon([(-7, -3), (-7, 3), (-13, 0)]), WOOD),
        (Polygon([(-11, -1), (-11, 1), (-13, 0)]), DARK),
        (RoundRect(-7, -3, 8, 3), ORANGE),
        (RoundRect(-7, 0, 8, 3), ORANGE_D),
        (RoundRect(8, -3, 10, 3), GREY),
        (RoundRect(9.5, -3, 13, 3, 1.2), PINK),
        (RoundRect(9.5, -3, 11, 3), PINK),
    ]
    return [(Transform(sh, s, deg, tx, ty), col) for sh, col in parts]


def icon_add(c):
    c.fill(Circle(16, 16, 14), GREEN)
    c.fill(RoundRect(14, 8, 18, 24, 1), WHITE)
    c.fill(RoundRect(8, 14, 24, 18, 1), WHITE)


def icon_delete(c):
    c.fill(Diff(RoundRect(12, 3.5, 20, 9, 1.8),
                RoundRect(14, 5.3, 18, 9, 0.6)), BLUE_D)
    c.fill(RoundRect(6, 7, 26, 10.5, 1.2), RED)
    c.fill(Polygon([(8, 11.8), (24, 11.8), (22.4, 28.5), (9.6, 28.5)]), RED)
    for x0, x1 in ((12.3, 12.9), (16, 16), (19.7, 19.1)):
        c.fill(Stroke(x0, 15.3, x1, 25.2, 1.8), WHITE)


def icon_devinfo(c):
    c.fill(Circle(16, 16, 14), BLUE)
    c.fill(Circle(16, 9.3, 2.3), WHITE)
    c.fill(RoundRect(14, 13.5, 18, 23.5, 1), WHITE)
    c.fill(RoundRect(12, 21.5, 20, 24, 1), WHITE)
    c.fill(RoundRect(12, 13.5, 16, 15.5, 0.8), WHITE)


def icon_help(c):
    c.fill(Circle(16, 16, 14), BLUE)
    cx, cy, r, w = 16.0, 12.2, 4.4, 3.4
    c.fill(Arc(cx, cy, r, w, -40, 195), WHITE)
    a = math.radians(195)
    c.fill(Circle(cx + r * math.cos(a), cy - r * math.sin(a), w / 2), WHITE)
    a = math.radians(-40)
    ex, ey = cx + r * math.cos(a), cy - r * math.sin(a)
    c.fill(polyline([(ex, ey), (16, 17.6), (16, 19.4)], w), WHITE)
    c.fill(Circle(16, 24.3, 2.1), WHITE)


def icon_ir_ctrl(c):
    cy = 11.5
    for r in (4.2, 8.0):
        c.fill(Arc(16, cy, r, 2.0, 52, 128), RED)
        for a in (52, 128):
            ar = math.radians(a)
            c.fill(Circle(16 + r * math.cos(ar), cy - r * math.sin(ar), 1.0),
                   RED)
    c.fill(RoundRect(10, 12, 22, 31, 3), DARK)
    c.fill(Circle(16, 15.5, 1.7), RED)
    for row in range(3):
        for col in range(2):
            c.fill(RoundRect(12.5 + col * 4.5, 19 + row * 3.6,
                             15 + col * 4.5, 21 + row * 3.6, 0.8), GREY_L)


def icon_log(c):
    page = [(6.5, 3), (20, 3), (26, 9), (26, 29), (6.5, 29)]
    c.fill(Polygon(page), PAPER)
    c.fill(Polygon([(20, 3), (20, 9), (26, 9)]), GREY_L)
    c.fill(closed_outline(page, 1.6), DARK)
    c.fill(polyline([(20, 3), (20, 9), (26, 9)], 1.4), DARK)
    for y, x1 in ((13.5, 22.5), (17.5, 20), (21.5, 22.5), (25.5, 17.5)):
        c.fill(Stroke(10.5, y, x1, y, 1.9), BLUE)


def icon_modify(c):
    c.fill(RoundRect(3, 26.5, 17, 28.5, 1), GREY_L)
    for sh, col in pencil(1.0, -45.0, 17.0, 15.0):
        c.fill(sh, col)


def monitor(c, frame, screen):
    c.fill(Polygon([(13, 22), (19, 22), (20.5, 27.5), (11.5, 27.5)]), frame)
    c.fill(RoundRect(8, 26.5, 24, 28.8, 1.1), frame)
    c.fill(RoundRect(2.5, 4, 29.5, 23.5, 2.2), frame)
    c.fill(RoundRect(4.8, 6.3, 27.2, 21.2, 0.8), screen)


def icon_online(c):
    monitor(c, DARK, BLUE_L)
    c.fill(Polygon([(4.8, 21.2), (4.8, 13.5), (14, 6.3), (20, 6.3)]),
           WHITE, 0.25)
    c.erase(Circle(24.5, 24.5, 7.4))
    c.fill(Circle(24.5, 24.5, 5.6), GREEN)
    c.fill(polyline([(21.9, 24.7), (23.8, 26.6), (27.2, 22.6)], 1.8), WHITE)


def icon_offline(c):
    monitor(c, GREY, GREY_L)
    c.erase(Circle(24.5, 24.5, 7.4))
    c.fill(Circle(24.5, 24.5, 5.6), GREY)
    c.fill(Stroke(21.8, 24.5, 27.2, 24.5, 1.9), WHITE)


def icon_open(c):
    c.fill(RoundRect(2.5, 5, 13, 11, 1.5), FOLDER_D)
    c.fill(RoundRect(2.5, 8, 26, 27, 1.5), FOLDER_D)
    c.fill(RoundRect(6, 10.5, 23.5, 22, 0.6), WHITE)
    c.fill(Stroke(9, 14, 20.5, 14, 1.2), GREY_L)
    c.fill(Stroke(9, 17, 18, 17, 1.2), GREY_L)
    c.fill(Polygon([(7.5, 14.5), (30, 14.5), (25.5, 27), (2.5, 27)]), FOLDER)


def icon_save(c):
    body = Diff(RoundRect(4, 4, 28, 28, 2.2),
                Polygon([(23, 3), (29, 3), (29, 9)]))
    c.fill(body, BLUE)
    c.fill(RoundRect(9, 4, 22.5, 12.5, 0.8), GREY_L)
    c.fill(RoundRect(17.5, 5.7, 20.5, 10.8, 0.5), BLUE_D)
    c.fill(RoundRect(8, 16, 24, 28, 1), WHITE)
    for y in (19.5, 22.5, 25.5):
        c.fill(Stroke(10.8, y, 21.2, y, 1.2), GREY_L)


def icon_schedule(c):
    c.fill(Circle(16, 16, 14), BLUE)
    c.fill(Circle(16, 16, 11.3), WHITE)
    for a in range(0, 360, 30):
        ar = math.radians(a)
        r0 = 8.6 if a % 90 == 0 else 9.4
        c.fill(Stroke(16 + r0 * math.cos(ar), 16 - r0 * math.sin(ar),
                      16 + 10.2 * math.cos(ar), 16 - 10.2 * math.sin(ar),
                      1.4 if a % 90 == 0 else 1.0), BLUE_D)
    c.fill(Stroke(16, 16, 16, 8.3, 2.2), DARK)
    c.fill(Stroke(16, 16, 21.5, 19.2, 2.2), DARK)
    c.fill(Circle(16, 16, 1.9), RED)


def icon_search(c):
    c.fill(Stroke(20.5, 20.5, 28, 28, 5.0), DARK)
    c.fill(Circle(13, 13, 7.4), BLUE_L, 0.45)
    c.fill(Arc(13, 13, 8.6, 3.0), BLUE)
    c.fill(Arc(13, 13, 4.6, 1.6, 100, 170), WHITE)


def icon_serial(c):
    outer = [(2.5, 8), (29.5, 8), (26, 24), (6, 24)]
    inner = [(5.2, 10.4), (26.8, 10.4), (24.1, 21.6), (7.9, 21.6)]
    c.fill(Polygon(outer), DARK)
    c.fill(closed_outline(outer, 1.6), DARK)
    c.fill(Polygon(inner), GREY_L)
    for i in range(5):
        c.fill(Circle(8.6 + i * 3.7, 13.6, 1.25), DARK)
    for i in range(4):
        c.fill(Circle(10.45 + i * 3.7, 18.4, 1.25), DARK)
    c.fill(RoundRect(12, 24, 20, 29.5, 1), GREY)


def icon_ir_valid(c):
    c.fill(Circle(16, 16, 14.5), GREEN)
    c.fill(polyline([(8.8, 16.5), (13.8, 21.5), (23.4, 10.8)], 4.6), WHITE)


# The bezel and gap picture of the video wall dialog, in pixels: two monitors of a wall with the outer
# (OW, OH) and viewable (VW, VH) sizes the dialog asks for, on a white card.
DIMENSION_SIZE = (340, 170)
BEZEL = (0x4A, 0x55, 0x61)


def glyph(ch, x, y, w=1.8):
    """A capital O, W, V or H, 10 units high, its top-left corner at (x, y)."""
    if ch == "O":
        # a little taller than the straight letters, so that it looks as tall
        return Diff(RoundRect(x, y - 0.4, x + 8, y + 10.4, 4),
                    RoundRect(x + w, y - 0.4 + w, x + 8 - w, y + 10.4 - w, 4 - w))
    if ch == "W":
        return polyline([(x, y), (x + 2.3, y + 10), (x + 4.5, y + 3),
                         (x + 6.7, y + 10), (x + 9, y)], w)
    if ch == "V":
        return polyline([(x, y), (x + 3.5, y + 10), (x + 7, y)], w)
    return Union(Stroke(x, y, x, y + 10, w), Stroke(x + 7, y, x + 7, y + 10, w),
                 Stroke(x, y + 5, x + 7, y + 5, w))


GLYPH_WIDTH = {"O": 8, "W": 9, "V": 7, "H": 7}


def label(c, text, cx, cy):
    """The text centred on (cx, cy) over a white patch that cuts the line beneath."""
    width = sum(GLYPH_WIDTH[ch] for ch in text) + 3 * (len(text) - 1)
    x = cx - width / 2.0
    c.fill(RoundRect(x - 4, cy - 8, x + width + 4, cy + 8, 2), WHITE)
    for ch in text:
        c.fill(glyph(ch, x, cy - 5), DARK)
        x += GLYPH_WIDTH[ch] + 3


def dimension(c, x0, y0, x1, y1, text):
    """A double arrow from (x0, y0) to (x1, y1), horizontal or vertical, with its label."""
    horizontal = y0 == y1
    c.fill(Stroke(x0, y0, x1, y1, 1.4), DARK)
    head, half = 7.0, 3.5
    if horizontal:
        c.fill(Polygon([(x0, y0), (x0 + head, y0 - half), (x0 + head, y0 + half)]), DARK)
        c.fill(Polygon([(x1, y1), (x1 - head, y1 - half), (x1 - head, y1 + half)]), DARK)
    else:
        c.fill(Polygon([(x0, y0), (x0 - half, y0 + head), (x0 + half, y0 + head)]), DARK)
        c.fill(Polygon([(x1, y1), (x1 - half, y1 - head), (x1 + half, y1 - head)]), DARK)
    label(c, text, (x0 + x1) / 2.0, (y0 + y1) / 2.0)


def leader(c, x0, y0, x1, y1):
    c.fill(Stroke(x0, y0, x1, y1, 1.0), GREY)


def picture_dimension(c):
    w, h = DIMENSION_SIZE
    c.fill(RoundRect(0.5, 0.5, w - 0.5, h - 0.5, 6), GREY_L)
    c.fill(RoundRect(1.5, 1.5, w - 1.5, h - 1.5, 5), WHITE)
    top, bottom, inset = 44, 124, 9
    monitors = [(70, 180), (186, 296)]
    for left, right in monitors:
        c.fill(RoundRect(left, top, right, bottom, 3), BEZEL)
        c.fill(RoundRect(left + inset, top + inset, right - inset, bottom - inset, 1), BLUE)
        c.fill(RoundRect(left + inset, top + inset, right - inset, top + inset + 14, 1), BLUE_L, 0.35)
    (left, right), (_, right2) = monitors
    # outer width above the left monitor, viewable width below it
    leader(c, left, top - 2, left, 20)
    leader(c, right, top - 2, right, 20)
    dimension(c, left, 26, right, 26, "OW")
    leader(c, left + inset, bottom - inset, left + inset, 152)
    leader(c, right - inset, bottom - inset, right - inset, 152)
    dimension(c, left + inset, 146, right - inset, 146, "VW")
    # outer height left of the wall, viewable height right of it
    leader(c, left - 2, top, 30, top)
    leader(c, left - 2, bottom, 30, bottom)
    dimension(c, 36, top, 36, bottom, "OH")
    leader(c, right2 - inset, top + inset, 324, top + inset)
    leader(c, right2 - inset, bottom - inset, 324, bottom - inset)
    dimension(c, 318, top + inset, 318, bottom - inset, "VH")


def icon_matrix_edit(c):
    for row in range(3):
        for col in range(3):
            x = 2 + col * 8
            y = 2 + row * 8
            c.fill(RoundRect(x, y, x + 6, y + 6, 1.0),
                   BLUE if (row + col) % 2 == 0 else BLUE_L)
    c.erase(Transform(RoundRect(-14.5, -5, 15, 5, 4), 1.0, -45.0, 19, 17))
    for sh, col in pencil(1.0, -45.0, 19.0, 17.0):
        c.fill(sh, col)


def arrow_arc(c, cx, cy, r, w, a0, a1, color):
    """Counter-clockwise arc from a0 to a1 with an arrow head at a1."""
    c.fill(Arc(cx, cy, r, w, a0, a1), color)
    t = math.radians(a1)
    ex, ey = cx + r * math.cos(t), cy - r * math.sin(t)
    tx, ty = -math.sin(t), -math.cos(t)  # screen-space tangent (ccw)
    nx, ny = math.cos(t), -math.sin(t)   # screen-space radial
    hl, hw = w * 1.5, w * 1.35
    c.fill(Polygon([(ex + tx * hl, ey + ty * hl),
                    (ex + nx * hw, ey + ny * hw),
                    (ex - nx * hw, ey - ny * hw)]), color)


def icon_matrix_updated(c):
    arrow_arc(c, 16, 16, 10, 4.0, 20, 150, BLUE)
    arrow_arc(c, 16, 16, 10, 4.0, 200, 330, BLUE)


def icon_matrix_apply_ok(c):
    c.fill(polyline([(5, 16.5), (12.5, 24), (27, 8.5)], 6.0), GREEN)


def icon_matrix_apply_err(c):
    c.fill(Stroke(7.5, 7.5, 24.5, 24.5, 6.0), RED)
    c.fill(Stroke(24.5, 7.5, 7.5, 24.5, 6.0), RED)


def icon_app(c):
    """The application icon: a grid of screens, four of them joined into one video wall."""
    c.fill(RoundRect(1, 1, 31, 31, 5), BLUE_D)
    c.fill(RoundRect(2, 2, 30, 30, 4.25), BLUE)
    c.fill(RoundRect(4.5, 4.5, 19.25, 19.25, 1), ORANGE)
    c.fill(Polygon([(6, 17.25), (10.25, 11.5), (13, 14.75), (15, 12.5), (17.75, 17.25)]), ORANGE_D)
    c.fill(Circle(15.25, 8.25, 1.5), PAPER)
    for x, y in ((20.75, 4.5), (20.75, 12.5), (4.5, 20.75), (12.5, 20.75)):
        c.fill(RoundRect(x, y, x + 6.75, y + 6.75, 1), BLUE_L)
    c.fill(RoundRect(20.75, 20.75, 27.5, 27.5, 1), GREEN)
    c.fill(Polygon([(22.9, 22.4), (22.9, 25.9), (25.9, 24.15)]), PAPER)


# ------------------------------------------------------------------- main
def render(fn, size):
    c = Canvas(size)
    fn(c)
    return c.rgba8()


PNGS = [
    ("add.png", icon_add, 32),
    ("delete.png", icon_delete, 32),
    ("devinfo.png", icon_devinfo, 32),
    ("help.png", icon_help, 32),
    ("ir_ctrl.png", icon_ir_ctrl, 32),
    ("log.png", icon_log, 32),
    ("modify.png", icon_modify, 32),
    ("offline.png", icon_offline, 32),
    ("online.png", icon_online, 32),
    ("open.png", icon_open, 32),
    ("save.png", icon_save, 32),
    ("schedule.png", icon_schedule, 32),
    ("search.png", icon_search, 32),
    ("serial.png", icon_serial, 32),
    ("ir_valid.png", icon_ir_valid, 16),
]

# The application icon for the desktop's launchers, in the sizes of the icon theme's folders (not compiled
# into the program).
APP_ICON_SIZES = [48, 128, 256]

ICOS = [
    ("matrix_edit.ico", icon_matrix_edit),
    ("matrix_updated.ico", icon_matrix_updated),
    ("matrix_apply_ok.ico", icon_matrix_apply_ok),
    ("matrix_apply_err.ico", icon_matrix_apply_err),
]


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    print("wrote %-22s %6d bytes" % (name, len(data)))


# Sizes inside each ICO file: the status labels (16), the scene list (24) and their double-density forms.
ICO_SIZES = [16, 24, 32, 48, 64]


def main():
    for name, fn, size in PNGS:
        write(name, png_bytes(size, render(fn, size)))
        # Qt picks "<name>@2x.png" on screens with a device pixel ratio of 2.
        write(name.replace(".png", "@2x.png"), png_bytes(2 * size, render(fn, 2 * size)))
    w, h = DIMENSION_SIZE
    picture = Canvas(w, float(w), h)
    picture_dimension(picture)
    write("dimension.gif", gif_bytes(w, picture.rgba8(), h))
    for name, fn in ICOS:
        write(name, ico_bytes([(s, render(fn, s)) for s in ICO_SIZES]))
    for size in APP_ICON_SIZES:
        write("hoi-console-%d.png" % size, png_bytes(size, render(icon_app, size)))


if __name__ == "__main__":
    main()
