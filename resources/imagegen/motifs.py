"""The motifs of the built-in pictures, each drawn on the 32-unit grid of a Painter."""

import math

from .raster import shade, tint

# The palette of the whole set.
YELLOW = (250, 205, 45)
ORANGE = (245, 145, 35)
RED = (220, 50, 45)
GREEN = (65, 170, 60)
BLUE = (55, 115, 215)
SKY = (120, 180, 240)
PURPLE = (145, 90, 200)
GREY = (150, 152, 158)
STEEL = (175, 180, 190)
DARK = (70, 74, 84)
PAPER = (252, 252, 248)
FOLDER = (242, 192, 85)
GOLD = (236, 182, 52)
WOOD = (176, 124, 64)
WHITE = (255, 255, 255)


# Glyphs --------------------------------------------------------------------------------------

def glyph_exclamation(p, cx, top, bottom, width, colour):
    p.fill(p.line(cx, top + width / 2, cx, bottom - width * 2.1, width), colour)
    p.fill(p.circle(cx, bottom - width * 0.6, width * 0.62), colour)


def glyph_question(p, cx, top, bottom, width, colour):
    r = (bottom - top) * 0.24
    cy = top + r + width / 2
    end = math.radians(60)
    ex, ey = cx + r * math.cos(end), cy + r * math.sin(end)
    p.fill(p.arc(cx, cy, r, width, 195, 420), colour)
    p.fill(p.polyline([(ex, ey), (cx, cy + r * 1.35), (cx, bottom - width * 2.0)], width), colour)
    p.fill(p.circle(cx, bottom - width * 0.6, width * 0.62), colour)


def glyph_info(p, cx, top, bottom, width, colour):
    p.fill(p.circle(cx, top + width * 0.65, width * 0.68), colour)
    p.fill(p.line(cx, top + width * 2.3, cx, bottom - width / 2, width), colour)


# Badges (bottom-right corner, about 60 % of the picture) ---------------------------------------

def badge_painter(p, factor=0.6, corner="br"):
    offset = 32 * (1 - factor)
    dx = offset if corner in ("br", "tr") else 0
    dy = offset if corner in ("br", "bl") else 0
    return p.sub(dx, dy, factor)


def plus_sign(p, colour=GREEN):
    shape = p.rect(12, 3, 20, 29, 1.5) | p.rect(3, 12, 29, 20, 1.5)
    p.halo(shape)
    p.body(shape, colour)


def cross_sign(p, colour=RED):
    shape = p.line(8, 8, 24, 24, 7) | p.line(24, 8, 8, 24, 7)
    p.halo(shape)
    p.body(shape, colour)


def tick_sign(p, colour=GREEN):
    shape = p.polyline([(5, 17), (12.5, 24.5), (27, 8)], 6.5)
    p.halo(shape)
    p.body(shape, colour)


def star_sign(p, colour=YELLOW):
    points = []
    for i in range(10):
        angle = math.radians(-90 + i * 36)
        r = 14 if i % 2 == 0 else 6
        points.append((16 + r * math.cos(angle), 17 + r * math.sin(angle)))
    shape = p.poly(points)
    p.halo(shape)
    p.body(shape, colour, edge=shade(ORANGE, 0.7))


def alert_sign(p, colour=ORANGE):
    shape = p.circle(16, 16, 13)
    p.halo(shape)
    p.body(shape, colour)
    glyph_exclamation(p, 16, 7, 25.5, 4.5, WHITE)


def arrow_sign(p, degrees=0, colour=GREEN):
    points = [(3, 12), (15, 12), (15, 4.5), (29, 16), (15, 27.5), (15, 20), (3, 20)]
    shape = p.rotate(p.poly(points), degrees, 16, 16)
    p.halo(shape)
    p.body(shape, colour)


def clock_sign(p):
    face = p.circle(16, 16, 13)
    p.halo(face)
    p.body(face, (235, 240, 250), edge=shade(BLUE, 0.6))
    p.fill(p.polyline([(16, 8), (16, 16), (22, 19)], 3), shade(BLUE, 0.55))


def magnifier(p, cx=13, cy=13, r=9, colour=STEEL):
    handle = p.line(cx + r * 0.75, cy + r * 0.75, cx + r * 1.9, cy + r * 1.9, r * 0.62)
    lens = p.circle(cx, cy, r)
    p.halo(lens | handle)
    p.body(handle, (120, 80, 45))
    p.fill(lens, p.lin(cx - r, cy - r, (235, 245, 255), cx + r, cy + r, (150, 195, 240)), 0.95)
    ring = lens.ring(p.d(r * 0.3))
    p.fill(ring, p.lin(cx - r, cy - r, tint(colour, 0.5), cx + r, cy + r, shade(colour, 0.7)))
    p.stroke(lens, shade(colour, 0.45))


# Objects --------------------------------------------------------------------------------------

def bulb(p, colour, lit=True):
    glass = p.circle(16, 12, 10) | p.poly([(10, 16), (22, 16), (20, 23.5), (12, 23.5)])
    if lit:
        stops = [(0.0, tint(colour, 0.85)), (0.45, colour), (1.0, shade(colour, 0.75))]
    else:
        stops = [(0.0, WHITE), (0.5, tint(colour, 0.3)), (1.0, shade(colour, 0.85))]
    p.fill(glass, p.rad(12.5, 8, 15, stops))
    p.stroke(glass, shade(colour, 0.48))
    p.fill(p.rotate(p.ellipse(11.5, 7.5, 3.4, 2.1), -35, 11.5, 7.5), WHITE, 0.75)
    base = p.rect(11.5, 22.5, 20.5, 29, 1.2)
    p.fill(base, p.lin(11.5, 0, (228, 228, 228), 20.5, 0, (128, 128, 132)))
    p.stroke(base, (88, 88, 92))
    p.fill(p.line(12.5, 25, 19.5, 25, 0.9), (105, 105, 110))
    p.fill(p.line(12.5, 27, 19.5, 27, 0.9), (105, 105, 110))
    p.fill(p.rect(14, 28.5, 18, 31, 1), (70, 70, 74))


def chatty_bulbs(p):
    bulb(p.sub(7.5, -1, 0.6), GREEN)
    bulb(p.sub(-2, 12.5, 0.6), YELLOW)
    bulb(p.sub(15, 12.5, 0.6), ORANGE)


def person(p, colour):
    body = p.ellipse(16, 30, 11.5, 13) & p.rect(0, 0, 32, 30.5)
    head = p.circle(16, 10, 6.2)
    p.body(body, colour, box=(4, 17, 28, 31))
    p.fill(head, p.rad(13.5, 7.5, 9, [(0.0, tint(colour, 0.7)), (0.5, colour), (1.0, shade(colour, 0.8))]))
    p.stroke(head, shade(colour, 0.5))


def two_people(p, back=BLUE, front=GREEN):
    person(p.sub(9, -1, 0.78), back)
    person(p.sub(-2, 7, 0.78), front)


def speech_bubble(p, fill=PAPER, edge=None, dots=True, tail_left=True):
    tail = [(8, 20), (15, 20), (6, 28.5)] if tail_left else [(17, 20), (24, 20), (26, 28.5)]
    shape = p.rect(2.5, 3.5, 29.5, 22, 6.5) | p.poly(tail)
    p.fill(shape, p.lin(0, 3, tint(fill, 0.5), 0, 24, shade(fill, 0.9)))
    p.stroke(shape, edge or shade(BLUE, 0.7))
    if dots:
        for cx in (10, 16, 22):
            p.fill(p.circle(cx, 12.8, 2.1), edge or shade(BLUE, 0.7))


def round_bubble(p, colour, glyph):
    shape = p.circle(16, 14.5, 12.5) | p.poly([(7, 21), (14, 25), (4.5, 30.5)])
    p.fill(shape, p.rad(11, 8, 22, [(0.0, tint(colour, 0.6)), (0.5, colour), (1.0, shade(colour, 0.75))]))
    p.stroke(shape, shade(colour, 0.5))
    glyph(p, 16, 5.5, 24, 4.2, WHITE)


def padlock(p, colour=GOLD):
    shackle = p.arc(16, 12.5, 6.3, 3.2, 180, 360) | p.line(9.7, 12.5, 9.7, 16, 3.2) | p.line(22.3, 12.5, 22.3, 16, 3.2)
    p.body(shackle, STEEL, edge=(95, 98, 108))
    body = p.rect(6, 15, 26, 30, 2.5)
    p.body(body, colour, box=(6, 15, 26, 30))
    hole = p.circle(16, 20.8, 2.2) | p.poly([(15, 21), (17, 21), (17.7, 26.2), (14.3, 26.2)])
    p.fill(hole, shade(colour, 0.35))


def monitor(p, x0, y0, x1, y1, screen=SKY):
    frame = p.rect(x0, y0, x1, y1, 1.5)
    p.body(frame, (92, 96, 108), box=(x0, y0, x1, y1))
    inset = 2.2
    p.fill(p.rect(x0 + inset, y0 + inset, x1 - inset, y1 - inset, 0.5),
           p.lin(x0, y0, tint(screen, 0.6), x1, y1, shade(screen, 0.85)))
    cx = (x0 + x1) / 2
    stand = p.poly([(cx - 2, y1), (cx + 2, y1), (cx + 3, y1 + 3), (cx - 3, y1 + 3)]) | \
        p.rect(cx - 6, y1 + 2.5, cx + 6, y1 + 4.5, 1)
    p.body(stand, (110, 114, 126))


def person_at_screen(p, colour=BLUE):
    monitor(p, 11, 2, 31, 17)
    person(p.sub(-4, 8.5, 0.75), colour)


def linked_computers(p):
    cable = p.polyline([(9, 14), (9, 24), (23, 24)], 2.4)
    p.fill(cable, shade(GREEN, 0.85))
    monitor(p.sub(1, 0.5, 0.55), 1, 2, 31, 22)
    monitor(p.sub(14.5, 12.5, 0.55), 1, 2, 31, 22)


def newspaper(p):
    back = p.rect(6, 3, 30, 25, 1.2)
    p.body(back, (225, 225, 218))
    sheet = p.rect(2, 6, 26, 29, 1.2)
    p.body(sheet, PAPER, edge=(120, 120, 128), box=(2, 6, 26, 29))
    p.fill(p.rect(5, 9, 23, 13, 0.5), shade(BLUE, 0.8))
    p.fill(p.rect(5, 15, 12.5, 22, 0.5), tint(RED, 0.35))
    for y in (15.8, 18.6, 21.4):
        p.fill(p.line(14.5, y, 23, y, 1.3), (120, 120, 128))
    p.fill(p.line(5, 24.8, 23, 24.8, 1.3), (120, 120, 128))


def page(p, x0, y0, x1, y1, fold=7.0, lines=True):
    shape = p.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    p.body(shape, PAPER, edge=(118, 122, 132), box=(x0, y0, x1, y1))
    ear = p.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])
    p.fill(ear, (212, 214, 220))
    p.stroke(ear, (118, 122, 132))
    if lines:
        y = y0 + fold + 3
        while y < y1 - 3:
            p.fill(p.line(x0 + 3.5, y, x1 - 3.5, y, 1.3), (160, 168, 182))
            y += 3.6


def folder(p, colour=FOLDER):
    back = p.poly([(2, 6.5), (11, 6.5), (14, 9.5), (30, 9.5), (30, 27.5), (2, 27.5)])
    p.body(back, shade(colour, 0.88))
    front = p.poly([(2, 27.5), (4.5, 13), (31.5, 13), (30, 27.5)])
    p.body(front, colour, box=(2, 13, 30, 28))


def open_book(p):
    cover = p.poly([(1, 8), (16, 10.5), (31, 8), (31, 28), (16, 30.5), (1, 28)])
    p.body(cover, shade(BLUE, 0.85))
    left = p.poly([(16, 9), (3.5, 5.5), (3.5, 26), (16, 28.5)])
    right = p.poly([(16, 9), (28.5, 5.5), (28.5, 26), (16, 28.5)])
    p.body(left, PAPER, edge=(120, 124, 136), box=(3, 5, 16, 29))
    p.body(right, (240, 240, 236), edge=(120, 124, 136), box=(16, 5, 29, 29))
    for i in range(4):
        y = 11 + i * 3.6
        p.fill(p.line(6.5, y - 1.3, 13.5, y + 0.3, 1.1), (150, 158, 172))
        p.fill(p.line(18.5, y + 0.3, 25.5, y - 1.3, 1.1), (150, 158, 172))


def wrench(p, colour=STEEL):
    head = p.circle(22, 10, 7.5)
    jaw = p.rotate(p.rect(19.8, -1, 24.2, 10), 45, 22, 10)
    handle = p.line(21, 11, 6, 26, 6)
    shape = (head | handle) - jaw
    p.body(shape, colour, edge=(90, 94, 104))
    p.fill(p.circle(7.8, 24.2, 1.4), (90, 94, 104))


def logs(p):
    page(p, 4, 2, 23, 29, fold=6)
    magnifier(badge_painter(p, 0.62), 13, 13, 8.5)


def ribbon_page(p):
    page(p, 4, 3, 25, 30, fold=6, lines=True)
    ribbon = p.poly([(18, 0.5), (28, 0.5), (28, 23), (23, 18), (18, 23)])
    p.halo(ribbon, 0.8)
    p.body(ribbon, RED, box=(18, 0, 28, 24))


def file_page(p):
    page(p, 6, 2, 26, 30, fold=7)


def speaker(p):
    box = p.rect(3, 11.5, 10, 20.5, 1)
    cone = p.poly([(9, 11.5), (18, 4.5), (18, 27.5), (9, 20.5)])
    p.body(box | cone, DARK, box=(3, 4, 18, 28))
    for r in (5.5, 10):
        p.fill(p.arc(17, 16, r, 2.3, -50, 50), BLUE)


def headset(p):
    band = p.arc(16, 16, 11.5, 3.4, 180, 360)
    p.body(band, DARK)
    for x0 in (1.5, 23.5):
        cup = p.rect(x0, 12.5, x0 + 7, 25, 2.8)
        p.body(cup, BLUE, box=(x0, 12, x0 + 7, 25))
    boom = p.polyline([(6, 24), (8.5, 28.5), (16, 29.5)], 2)
    p.fill(boom, (90, 94, 104))
    mic = p.circle(17.5, 29.3, 2.3)
    p.body(mic, DARK)


def telephone(p, colour=RED):
    base = p.poly([(8.5, 16.5), (23.5, 16.5), (28.5, 28.5), (3.5, 28.5)]).offset(p.d(1))
    p.body(base, colour, box=(3, 16, 29, 29))
    dial = p.circle(16, 22.8, 3.6)
    p.fill(dial, tint(colour, 0.75))
    p.stroke(dial, shade(colour, 0.5))
    handset = p.arc(16, 17, 11, 4.4, 205, 335) | p.rect(2, 8.5, 10.5, 14.5, 2.5) | p.rect(21.5, 8.5, 30, 14.5, 2.5)
    p.body(handset, shade(colour, 0.9), box=(2, 5, 30, 15))


def easel(p, board=PAPER, ink=(RED, BLUE), frame=WOOD):
    for leg in (p.line(8, 20, 4.5, 30.5, 2.4), p.line(24, 20, 27.5, 30.5, 2.4), p.line(16, 20, 16, 29.5, 2.4)):
        p.body(leg, frame)
    surface = p.rect(2.5, 2.5, 29.5, 21, 1.2)
    p.fill(surface, frame)
    p.fill(p.rect(4.5, 4.5, 27.5, 19, 0.4), p.lin(4, 4, tint(board, 0.6), 28, 19, shade(board, 0.92)))
    p.stroke(surface, shade(frame, 0.55))
    p.fill(p.polyline([(7, 15), (10.5, 8.5), (14, 14), (17.5, 7.5)], 1.7), ink[0])
    p.fill(p.rect(19.5, 9, 25, 15.5).ring(p.d(1.6)), ink[1])
    p.body(p.rect(2, 20.5, 30, 23, 0.8), frame)


def ghost(p):
    shape = (p.circle(16, 13, 10.5) | p.rect(5.5, 13, 26.5, 28.5)) - p.circle(11, 29.5, 2.7) - p.circle(21, 29.5, 2.7)
    p.fill(shape, p.lin(8, 4, WHITE, 24, 28, (205, 220, 240)))
    p.stroke(shape, (112, 132, 170))
    p.fill(p.ellipse(12.5, 12.5, 1.7, 2.4), (60, 66, 90))
    p.fill(p.ellipse(19.5, 12.5, 1.7, 2.4), (60, 66, 90))


def small_window(p, title=BLUE):
    frame = p.rect(2, 3, 28, 25, 1.5)
    p.fill(frame, p.lin(0, 3, WHITE, 0, 25, (225, 228, 236)))
    p.fill(p.rect(2, 3, 28, 9, 1.5) | p.rect(2, 6, 28, 9), p.lin(0, 3, tint(title, 0.3), 0, 9, shade(title, 0.85)))
    p.stroke(frame, shade(title, 0.5))


def warning_triangle(p):
    shape = p.poly([(16, 4.5), (28.5, 26.5), (3.5, 26.5)]).offset(p.d(2))
    p.body(shape, YELLOW, edge=shade(ORANGE, 0.6))
    glyph_exclamation(p, 16, 10, 26, 3.6, (50, 40, 20))


def status_bar(p):
    shape = p.rect(3, 12.5, 29, 19.5, 3.5)
    p.body(shape, GREY)


def sort_arrow(p, up):
    points = [(16, 10), (25, 21), (7, 21)] if up else [(16, 22), (25, 11), (7, 11)]
    p.fill(p.poly(points), (96, 100, 110))


def placeholder_picture(p):
    p.fill(p.rect(-1, -1, 33, 33), p.lin(0, 0, (234, 237, 243), 0, 32, (204, 209, 220)))
    head = p.circle(16, 12.5, 6.5)
    body = p.ellipse(16, 33, 12.5, 13.5)
    p.fill(head | body, p.lin(0, 6, (172, 180, 196), 0, 32, (140, 148, 166)))
    p.fill(p.rect(0, 0, 32, 32).ring(p.d(0.6)), (160, 166, 180))


# Whiteboard tools ------------------------------------------------------------------------------

INK = (40, 70, 140)


def tool_rect(p, filled):
    shape = p.rect(5, 7, 27, 25, 1)
    if filled:
        p.body(shape, BLUE)
    else:
        p.fill(shape.ring(p.d(2.6)), INK)


def tool_line(p):
    p.fill(p.line(6, 26, 26, 6, 2.8), INK)


def tool_circle(p, filled):
    shape = p.circle(16, 16, 11)
    if filled:
        p.fill(shape, p.rad(12, 11, 17, [(0.0, tint(BLUE, 0.6)), (0.5, BLUE), (1.0, shade(BLUE, 0.75))]))
        p.stroke(shape, shade(BLUE, 0.5))
    else:
        p.fill(shape.ring(p.d(2.6)), INK)


def tool_ellipse(p, filled):
    shape = p.ellipse(16, 16, 13, 8)
    if filled:
        p.body(shape, BLUE)
    else:
        p.fill(shape.ring(p.d(2.6)), INK)


def pointer(p):
    shape = p.poly([(9, 3), (9, 25), (14, 20.5), (18, 28.5), (21.5, 27), (17.5, 19.5), (24, 19)])
    p.fill(shape, WHITE)
    p.stroke(shape, (30, 30, 36))


def pencil(p):
    shaft = p.rect(13, 3, 19, 23)
    tip = p.poly([(13, 23), (19, 23), (16, 30)])
    eraser = p.rect(13, 1, 19, 5, 1)
    def rot(s):
        return p.rotate(s, 40, 16, 16)
    p.body(rot(shaft), YELLOW, box=(13, 0, 19, 0))
    p.fill(rot(tip), (238, 206, 160))
    p.stroke(rot(tip), (120, 96, 60))
    p.fill(rot(p.poly([(14.9, 27.5), (17.1, 27.5), (16, 30)])), DARK)
    p.body(rot(eraser), (235, 130, 150))


def rotate_arrow(p):
    p.fill(p.arc(16, 16, 9.5, 3.4, 150, 420), GREEN)
    end = math.radians(60)
    ex, ey = 16 + 9.5 * math.cos(end), 16 + 9.5 * math.sin(end)
    head = p.rotate(p.poly([(ex - 5, ey - 1), (ex + 4, ey - 1), (ex - 0.5, ey + 6)]), 60, ex, ey)
    p.fill(head, GREEN)
    p.stroke(p.arc(16, 16, 9.5, 3.4, 150, 420) | head, shade(GREEN, 0.5))


def dropper(p):
    def rot(s):
        return p.rotate(s, 45, 16, 16)
    p.body(rot(p.rect(13, 2, 19, 9, 2.5)), RED, box=(13, 2, 19, 9))
    p.body(rot(p.rect(11.5, 8.5, 20.5, 11, 1)), DARK)
    tube = rot(p.poly([(14, 11), (18, 11), (17.5, 26), (16, 30), (14.5, 26)]))
    p.fill(tube, (215, 232, 248))
    p.fill(rot(p.poly([(14.3, 19), (17.7, 19), (17.5, 26), (16, 30), (14.5, 26)])), BLUE)
    p.stroke(tube, (90, 100, 120))


def stacked_squares(p, front_colour, back_colour, front_on_top=True):
    back = p.rect(11, 3, 29, 21, 1)
    front = p.rect(3, 11, 21, 29, 1)
    if front_on_top:
        p.body(back, back_colour)
        p.body(front, front_colour)
    else:
        p.body(front, front_colour)
        p.body(back, back_colour)


def eraser(p):
    def rot(s):
        return p.rotate(s, -35, 16, 16)
    p.body(rot(p.rect(5, 10, 27, 22, 2)), (240, 150, 165))
    p.body(rot(p.rect(5, 10, 13, 22, 2)), (235, 235, 240))
    p.fill(p.line(3, 29, 27, 29, 1.4), (150, 150, 160))


def floppy(p):
    disk = p.poly([(3, 3), (25, 3), (29, 7), (29, 29), (3, 29)])
    p.body(disk, BLUE)
    p.body(p.rect(9, 3, 23, 12, 0.5), STEEL)
    p.fill(p.rect(18.5, 4.5, 21.5, 10.5), DARK)
    p.body(p.rect(7, 17, 25, 29, 1), PAPER, edge=(120, 124, 136))
    for y in (21, 24.5):
        p.fill(p.line(9.5, y, 22.5, y, 1.2), (170, 176, 190))


def picture_frame(p):
    frame = p.rect(2, 4, 30, 28, 1)
    p.fill(frame, p.lin(0, 4, (170, 210, 245), 0, 28, (225, 240, 252)))
    p.fill(p.circle(22.5, 11, 3.2), YELLOW)
    hills = p.poly([(3, 26.5), (11, 13), (17, 21), (21, 16.5), (29, 26.5)])
    p.fill(hills, p.lin(0, 13, tint(GREEN, 0.25), 0, 27, shade(GREEN, 0.8)))
    p.stroke(frame, (90, 94, 110))


def letter_a(p):
    p.fill(p.polyline([(6.5, 28), (16, 4), (25.5, 28)], 4.6), INK)
    p.fill(p.line(10.5, 19.5, 21.5, 19.5, 3.4), INK)


def paragraph(p):
    widths = [(8, 27), (4, 27), (4, 27), (4, 19)]
    for i, (x0, x1) in enumerate(widths):
        y = 7 + i * 6
        p.fill(p.line(x0, y, x1, y, 2.4), INK)


def raise_lower(p, up):
    stacked_squares(p.sub(-1, 1, 0.8), STEEL, tint(BLUE, 0.3), front_on_top=not up)
    arrow_sign(badge_painter(p, 0.55, "tr"), -90 if up else 90, GREEN if up else RED)


def refresh(p):
    for start, end in ((200, 330), (20, 150)):
        shape = p.arc(16, 16, 10, 3.4, start, end)
        a = math.radians(end)
        ex, ey = 16 + 10 * math.cos(a), 16 + 10 * math.sin(a)
        head = p.rotate(p.poly([(ex - 5, ey - 0.5), (ex + 5, ey - 0.5), (ex, ey + 5.5)]), end, ex, ey)
        p.fill(shape | head, GREEN)
        p.stroke(shape | head, shade(GREEN, 0.5))


def clipboard(p):
    board = p.rect(4, 4, 28, 30, 2)
    p.body(board, WOOD)
    page(p, 7.5, 8, 24.5, 27.5, fold=0.01, lines=True)
    clip = p.rect(11, 1.5, 21, 7.5, 1.5)
    p.body(clip, STEEL, edge=(90, 94, 104))


def extract(p):
    picture_frame(p.sub(0, 6, 0.8))
    arrow_sign(badge_painter(p, 0.55, "tr"), -45, GREEN)


def freehand(p):
    points = [(3 + i * 0.5, 18 + 7 * math.sin(i * 0.33)) for i in range(0, 51)]
    p.fill(p.polyline(points, 2.4), INK)


# Game ----------------------------------------------------------------------------------------

CONQUEST_RED = (212, 56, 44)
CONQUEST_BLUE = (52, 104, 204)
CONQUEST_GREY = (140, 142, 150)
CONQUEST_NEUTRAL = (222, 212, 184)


def conquest_icon(p, flashing):
    frame = GOLD if not flashing else (255, 214, 60)
    board = p.rect(0, 0, 32, 32)
    p.fill(board, p.lin(0, 0, tint(frame, 0.4), 32, 32, shade(frame, 0.75)))
    p.stroke(board, shade(frame, 0.45))
    cells = [CONQUEST_RED, CONQUEST_NEUTRAL, CONQUEST_BLUE,
             CONQUEST_NEUTRAL, CONQUEST_GREY, CONQUEST_NEUTRAL,
             CONQUEST_BLUE, CONQUEST_NEUTRAL, CONQUEST_RED]
    for i, colour in enumerate(cells):
        x0 = 4 + (i % 3) * 8.3
        y0 = 4 + (i // 3) * 8.3
        if flashing:
            colour = tint(colour, 0.35)
        p.body(p.rect(x0, y0, x0 + 7.5, y0 + 7.5, 1), colour, box=(x0, y0, x0 + 7.5, y0 + 7.5))


def conquest_square(canvas, face, half=None):
    """A 32x38 board square: the face and a 6-pixel side below, drawn in pixels."""
    from .painter import Painter
    p = Painter(canvas, 1.0, flat=True)
    p.fill(p.rect(0, 0, 32, 38), shade(face, 0.62))
    p.fill(p.rect(0, 0, 32, 32), face)
    if half is not None:
        p.fill(p.poly([(32, 0), (32, 32), (0, 32)]), half)
        p.fill(p.rect(0, 32, 32, 38), shade(half, 0.62))
        p.fill(p.poly([(0, 38), (32, 32), (32, 38)]), shade(half, 0.62))
    p.fill(p.rect(0, 0, 32, 2), tint(face, 0.45))
    p.fill(p.rect(0, 0, 2, 32), tint(face, 0.45))
    p.fill(p.rect(0, 31, 32, 32), shade(half or face, 0.45))
    p.fill(p.rect(31, 0, 32, 38), shade(half or face, 0.45))
    p.fill(p.rect(0, 37, 32, 38), shade(half or face, 0.4))


# Interface style pictures (drawn in pixels) -------------------------------------------------------

def window_chrome(p, x0, y0, x1, y1, active=True):
    shadow = p.rect(x0 + 3, y0 + 3, x1 + 3, y1 + 3, 4)
    p.fill(shadow, (60, 64, 80), 0.25)
    frame = p.rect(x0, y0, x1, y1, 4)
    p.fill(frame, (250, 250, 252))
    title = BLUE if active else (150, 160, 180)
    p.fill(p.rect(x0, y0, x1, y0 + 16, 4) | p.rect(x0, y0 + 8, x1, y0 + 16),
           p.lin(0, y0, tint(title, 0.35), 0, y0 + 16, shade(title, 0.85)))
    for i, colour in enumerate(((236, 96, 84), (240, 190, 70), (96, 190, 96))):
        p.fill(p.circle(x1 - 10 - i * 9, y0 + 8, 3), colour)
    p.stroke(frame, shade(title, 0.55))


def message_lines(p, x0, y0, x1, y1, seed):
    y = y0
    i = 0
    while y + 6 < y1:
        who = BLUE if (i + seed) % 3 else RED
        p.fill(p.rect(x0, y, x0 + 18, y + 4, 1), who)
        length = (x1 - x0 - 24) * (0.55 + 0.45 * ((i * 7 + seed * 3) % 5) / 4)
        p.fill(p.rect(x0 + 22, y, x0 + 22 + length, y + 4, 1), (150, 156, 170))
        y += 10
        i += 1


def wizard_tabbed(canvas):
    from .painter import Painter
    p = Painter(canvas, 1.0)
    p.fill(p.rect(0, 0, 169, 169), p.lin(0, 0, (238, 242, 250), 169, 169, (206, 214, 232)))
    window_chrome(p, 12, 16, 156, 152)
    for i, label in enumerate((True, False, False)):
        x0 = 16 + i * 40
        tab = p.rect(x0, 36, x0 + 38, 50, 3) | p.rect(x0, 44, x0 + 38, 50)
        p.fill(tab, (255, 255, 255) if label else (214, 220, 232))
        p.stroke(tab, (150, 158, 176))
        p.fill(p.rect(x0 + 6, 41, x0 + 24, 45, 1), BLUE if label else (150, 156, 170))
    p.fill(p.rect(16, 49, 152, 112), (255, 255, 255))
    p.stroke(p.rect(16, 49, 152, 112), (150, 158, 176))
    message_lines(p, 22, 56, 148, 110, 1)
    p.fill(p.rect(16, 118, 120, 146, 2), (255, 255, 255))
    p.stroke(p.rect(16, 118, 120, 146, 2), (150, 158, 176))
    p.fill(p.rect(22, 124, 90, 128, 1), (170, 176, 190))
    p.body(p.rect(125, 124, 152, 140, 3), GREEN)


def wizard_stacked(canvas):
    from .painter import Painter
    p = Painter(canvas, 1.0)
    p.fill(p.rect(0, 0, 189, 169), p.lin(0, 0, (238, 242, 250), 189, 169, (206, 214, 232)))
    for i in range(3):
        x0, y0 = 10 + i * 28, 12 + i * 26
        window_chrome(p, x0, y0, x0 + 92, y0 + 96, active=(i == 2))
        p.fill(p.rect(x0 + 5, y0 + 21, x0 + 87, y0 + 68), (255, 255, 255))
        p.stroke(p.rect(x0 + 5, y0 + 21, x0 + 87, y0 + 68), (150, 158, 176))
        message_lines(p, x0 + 9, y0 + 27, x0 + 84, y0 + 66, i)
        p.fill(p.rect(x0 + 5, y0 + 73, x0 + 87, y0 + 91, 2), (255, 255, 255))
        p.stroke(p.rect(x0 + 5, y0 + 73, x0 + 87, y0 + 91, 2), (150, 158, 176))
