"""A small anti-aliased vector rasteriser for the built-in pictures (standard library only).

Shapes are signed distance functions in pixel space (negative inside); a pixel's coverage is
0.5 - distance, clamped, sampled at the pixel centre. That gives clean edges at one evaluation
per pixel, which keeps the whole picture set quick to draw in pure Python.
"""

import math


def clamp(value, low=0.0, high=1.0):
    return low if value < low else high if value > high else value


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def shade(colour, factor):
    """Darker (factor < 1) version of a colour."""
    return tuple(c * factor for c in colour[:3])


def tint(colour, amount):
    """Towards white by amount (0..1)."""
    return tuple(c + (255 - c) * amount for c in colour[:3])


class Shape:
    """A signed distance function with a bounding box (x0, y0, x1, y1) in pixels."""

    def __init__(self, sdf, box):
        self.sdf = sdf
        self.box = box

    def offset(self, amount):
        """Grows the shape by amount pixels (shrinks when negative)."""
        sdf = self.sdf
        x0, y0, x1, y1 = self.box
        grow = max(amount, 0.0)
        return Shape(lambda x, y: sdf(x, y) - amount, (x0 - grow, y0 - grow, x1 + grow, y1 + grow))

    def ring(self, width, inset=True):
        """A band of the given width along the outline (inside the shape when inset)."""
        sdf = self.sdf
        half = width / 2.0
        shift = half if inset else 0.0
        x0, y0, x1, y1 = self.box
        grow = 0.0 if inset else half
        return Shape(lambda x, y: abs(sdf(x, y) + shift) - half, (x0 - grow, y0 - grow, x1 + grow, y1 + grow))

    def __or__(self, other):
        a, b = self.sdf, other.sdf
        return Shape(lambda x, y: min(a(x, y), b(x, y)), union_box(self.box, other.box))

    def __and__(self, other):
        a, b = self.sdf, other.sdf
        return Shape(lambda x, y: max(a(x, y), b(x, y)), intersect_box(self.box, other.box))

    def __sub__(self, other):
        a, b = self.sdf, other.sdf
        return Shape(lambda x, y: max(a(x, y), -b(x, y)), self.box)


def union_box(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def intersect_box(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    if abs(rx - ry) < 1e-6:
        return circle(cx, cy, rx)

    def sdf(x, y):
        px, py = (x - cx) / rx, (y - cy) / ry
        k0 = math.hypot(px, py)
        k1 = math.hypot(px / rx, py / ry)
        if k1 < 1e-9:
            return -min(rx, ry)
        return k0 * (k0 - 1.0) / k1

    return Shape(sdf, (cx - rx, cy - ry, cx + rx, cy + ry))


def rect(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0, (y1 - y0) / 2.0
    radius = min(radius, hx, hy)

    def sdf(x, y):
        qx = abs(x - cx) - hx + radius
        qy = abs(y - cy) - hy + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return Shape(sdf, (x0, y0, x1, y1))


def _segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else clamp(((x - ax) * dx + (y - ay) * dy) / length2)
    return math.hypot(x - ax - dx * t, y - ay - dy * t)


def polygon(points):
    pts = list(points)
    edges = [(pts[i][0], pts[i][1], pts[(i + 1) % len(pts)][0], pts[(i + 1) % len(pts)][1]) for i in range(len(pts))]

    def sdf(x, y):
        best = 1e9
        inside = False
        for ax, ay, bx, by in edges:
            d = _segment_distance(x, y, ax, ay, bx, by)
            if d < best:
                best = d
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return -best if inside else best

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def polyline(points, width):
    """A stroked open path with round ends and joins."""
    pts = list(points)
    half = width / 2.0
    segments = [(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]) for i in range(len(pts) - 1)]

    def sdf(x, y):
        return min(_segment_distance(x, y, *s) for s in segments) - half

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(sdf, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half))


def line(x0, y0, x1, y1, width):
    return polyline([(x0, y0), (x1, y1)], width)


def arc(cx, cy, r, width, start, end):
    """A stroked circular arc with round ends; angles in degrees, clockwise on screen from +x."""
    a0, a1 = math.radians(start), math.radians(end)
    if a1 < a0:
        a1 += 2 * math.pi
    half = width / 2.0
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a1)]

    def sdf(x, y):
        angle = math.atan2(y - cy, x - cx)
        while angle < a0:
            angle += 2 * math.pi
        if angle <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - half
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - half

    return Shape(sdf, (cx - r - half, cy - r - half, cx + r + half, cy + r + half))


def rotated(shape, degrees, cx, cy):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    sdf = shape.sdf

    def inverse(x, y):
        dx, dy = x - cx, y - cy
        return sdf(cx + dx * c + dy * s, cy - dx * s + dy * c)

    x0, y0, x1, y1 = shape.box
    corners = [(x0, y0), (x1, y0), (x0, y1), (x1, y1)]
    moved = [(cx + (px - cx) * c - (py - cy) * s, cy + (px - cx) * s + (py - cy) * c) for px, py in corners]
    xs = [p[0] for p in moved]
    ys = [p[1] for p in moved]
    return Shape(inverse, (min(xs), min(ys), max(xs), max(ys)))


# Paints: a colour (r, g, b) or (r, g, b, a), or a function (x, y) -> (r, g, b, a).

def linear(x0, y0, c0, x1, y1, c1):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1.0
    c0, c1 = _rgba(c0), _rgba(c1)

    def paint(x, y):
        return mix(c0, c1, clamp(((x - x0) * dx + (y - y0) * dy) / length2))

    paint.average = mix(c0, c1, 0.5)
    return paint


def radial(cx, cy, r, stops):
    stops = [(t, _rgba(c)) for t, c in stops]

    def paint(x, y):
        t = clamp(math.hypot(x - cx, y - cy) / r)
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t <= t1:
                return mix(c0, c1, 0.0 if t1 == t0 else (t - t0) / (t1 - t0))
        return stops[-1][1]

    paint.average = stops[len(stops) // 2][1]
    return paint


def _rgba(colour):
    return tuple(colour) if len(colour) == 4 else (colour[0], colour[1], colour[2], 255.0)


class Canvas:
    """Premultiplied RGBA floats (0..1), rows top to bottom."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, paint, opacity=1.0, hard=False):
        x0, y0, x1, y1 = shape.box
        ix0, iy0 = max(int(math.floor(x0 - 1)), 0), max(int(math.floor(y0 - 1)), 0)
        ix1, iy1 = min(int(math.ceil(x1 + 1)), self.width), min(int(math.ceil(y1 + 1)), self.height)
        sdf = shape.sdf
        solid = None if callable(paint) else _rgba(paint)
        pixels = self.pixels
        width = self.width
        for py in range(iy0, iy1):
            y = py + 0.5
            row = py * width
            for px in range(ix0, ix1):
                x = px + 0.5
                d = sdf(x, y)
                if hard:
                    coverage = 1.0 if d < 0.0 else 0.0
                else:
                    coverage = 0.5 - d
                    coverage = 0.0 if coverage < 0.0 else 1.0 if coverage > 1.0 else coverage
                if coverage <= 0.0:
                    continue
                r, g, b, a = solid if solid is not None else paint(x, y)
                alpha = coverage * opacity * a / 255.0
                if alpha <= 0.0:
                    continue
                dst = pixels[row + px]
                keep = 1.0 - alpha
                dst[0] = r / 255.0 * alpha + dst[0] * keep
                dst[1] = g / 255.0 * alpha + dst[1] * keep
                dst[2] = b / 255.0 * alpha + dst[2] * keep
                dst[3] = alpha + dst[3] * keep

    def rgba_bytes(self):
        """(r, g, b, a) tuples 0..255, not premultiplied."""
        out = []
        for r, g, b, a in self.pixels:
            if a <= 0.0:
                out.append((0, 0, 0, 0))
            else:
                out.append((round(clamp(r / a) * 255), round(clamp(g / a) * 255), round(clamp(b / a) * 255),
                            round(clamp(a) * 255)))
        return out
