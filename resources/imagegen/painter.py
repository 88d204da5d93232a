"""Drawing in design units: every motif is drawn on a 32-unit grid and scaled to its size.

The house look: shapes lit from the top left (a light-to-dark gradient along the diagonal),
an inner outline in a darker shade of the fill, badges in the bottom-right corner over a
light halo. The flat mode (old system tray pictures, XPM pictures) drops gradients and
anti-aliasing so that a picture keeps a handful of colours and hard edges.
"""

from . import raster
from .raster import shade, tint

GRID = 32.0


class Painter:
    def __init__(self, canvas, scale, tx=0.0, ty=0.0, flat=False):
        self.canvas = canvas
        self.scale = scale
        self.tx = tx
        self.ty = ty
        self.flat = flat

    @classmethod
    def for_size(cls, canvas, size, flat=False):
        return cls(canvas, size / GRID, flat=flat)

    def sub(self, dx, dy, factor):
        """A painter whose grid sits at (dx, dy) of this one, scaled by factor."""
        return Painter(self.canvas, self.scale * factor, self.tx + dx * self.scale, self.ty + dy * self.scale,
                       self.flat)

    # Coordinates and lengths
    def x(self, value):
        return value * self.scale + self.tx

    def y(self, value):
        return value * self.scale + self.ty

    def d(self, value):
        return value * self.scale

    def pt(self, points):
        return [(self.x(px), self.y(py)) for px, py in points]

    @property
    def outline(self):
        """Outline width in pixels: one pixel on small pictures, a little more on large ones."""
        return max(1.0, round(self.scale * 1.2 * 4) / 4)

    # Shapes (design units in, pixel-space shapes out)
    def circle(self, cx, cy, r):
        return raster.circle(self.x(cx), self.y(cy), self.d(r))

    def ellipse(self, cx, cy, rx, ry):
        return raster.ellipse(self.x(cx), self.y(cy), self.d(rx), self.d(ry))

    def rect(self, x0, y0, x1, y1, radius=0.0):
        return raster.rect(self.x(x0), self.y(y0), self.x(x1), self.y(y1), self.d(radius))

    def poly(self, points):
        return raster.polygon(self.pt(points))

    def polyline(self, points, width):
        return raster.polyline(self.pt(points), max(self.d(width), 1.0))

    def line(self, x0, y0, x1, y1, width):
        return self.polyline([(x0, y0), (x1, y1)], width)

    def arc(self, cx, cy, r, width, start, end):
        return raster.arc(self.x(cx), self.y(cy), self.d(r), max(self.d(width), 1.0), start, end)

    def rotate(self, shape, degrees, cx, cy):
        return raster.rotated(shape, degrees, self.x(cx), self.y(cy))

    # Paints
    def lin(self, x0, y0, c0, x1, y1, c1):
        return raster.linear(self.x(x0), self.y(y0), c0, self.x(x1), self.y(y1), c1)

    def rad(self, cx, cy, r, stops):
        return raster.radial(self.x(cx), self.y(cy), self.d(r), stops)

    # Filling
    def fill(self, shape, paint, opacity=1.0):
        if self.flat and callable(paint):
            paint = paint.average
        if self.flat and opacity < 0.5:
            return
        self.canvas.fill(shape, paint, 1.0 if self.flat else opacity, hard=self.flat)

    def body(self, shape, colour, edge=None, light=0.45, dark=0.8, box=None):
        """A lit shape with an inner outline: the basic stroke of the house style."""
        x0, y0, x1, y1 = box or (0, 0, GRID, GRID)
        self.fill(shape, self.lin(x0, y0, tint(colour, light), x1, y1, shade(colour, dark)))
        self.stroke(shape, edge or shade(colour, 0.5))

    def stroke(self, shape, colour, width=None):
        self.fill(shape.ring(width or self.outline), colour)

    def halo(self, shape, amount=1.2):
        """A light rim that parts a badge from the picture under it."""
        self.fill(shape.offset(max(self.outline * amount, 1.0)), (255, 255, 255), 0.9)
