#!/usr/bin/env python3
"""Draws the program's built-in pictures and writes them as C++ data for talvera_resources.

    generate_images.py OUTPUT.cpp [--preview SHEET.png]

Every picture is drawn here from the motifs in imagegen/ (standard library only), so the
build needs nothing but Python 3. Stored pictures are raw RGB, three bytes per pixel, rows
top to bottom; masked ones use the colour 212, 208, 200 for transparent pixels. A few are
XPM text, whose colour "None" is transparent. The table below is the list of image sets with
their indices and sizes; resources/BuiltinImageData.h declares the same sets.
"""

import multiprocessing
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from imagegen import motifs as m  # noqa: E402
from imagegen.painter import Painter  # noqa: E402
from imagegen.raster import Canvas, shade, tint  # noqa: E402

MASK = (212, 208, 200)
RAW, XPM = "raw", "xpm"

SETS = [
    "Misc", "ConnectionState", "TypingState", "KeyState", "WhiteboardTool", "WhiteboardEdit", "Wizard",
    "Conquest", "Login", "ContactOnline", "ContactAway", "ContactMessaged", "ContactDetached", "ContactAlert",
    "ContactChatty", "ContactOffline", "ContactSystem", "ContactGroup", "Info", "Question", "Add", "Remove",
    "Conference", "DirectoryInfo", "StatusProfile", "Preferences", "Logs", "UrlHistory", "File", "FileIn",
    "FileOut", "FileManager", "FileShared", "Voice", "VoiceFlash", "VoiceSettings", "Whiteboard",
    "WhiteboardFlash",
]


class Entry:
    def __init__(self, set_name, index, width, height, fmt, masked, draw, flat=False):
        assert set_name in SETS, set_name
        self.set_name = set_name
        self.index = index
        self.width = width
        self.height = height
        self.fmt = fmt
        self.masked = masked
        self.draw = draw  # draw(painter) on the 32-unit grid, or draw(canvas) when pixels is set
        self.flat = flat
        self.pixels = False


def icon(set_name, index, size, draw, fmt=RAW, flat=False, masked=True):
    return Entry(set_name, index, size, size, fmt, masked, draw, flat)


def pixel_entry(set_name, index, width, height, fmt, masked, draw):
    entry = Entry(set_name, index, width, height, fmt, masked, draw)
    entry.pixels = True
    return entry


def with_badge(base, badge, factor=0.6, corner="br"):
    def draw(p):
        base(p)
        badge(m.badge_painter(p, factor, corner))
    return draw


def theme_set(set_name, draw, sizes=(16, 32, 24), old=None, large=False):
    """The usual theme default set: 0 16, 1 32, 2 24, optional 3 old tray form, optional 4 48."""
    entries = [icon(set_name, i, size, draw) for i, size in enumerate(sizes)]
    if old is not None:
        entries.append(icon(set_name, 3, 16, draw, fmt=old, flat=True))
    if large:
        entries.append(icon(set_name, 4, 48, draw))
    return entries


def bulb(colour, lit=True):
    return lambda p: m.bulb(p, colour, lit)


def detached_bulb(p):
    m.bulb(p, (240, 226, 150))
    m.glyph_question(p, 16, 4, 21.5, 3.2, shade(m.BLUE, 0.6))


def away_bulb(p):
    m.bulb(p, (236, 178, 62))
    m.clock_sign(m.badge_painter(p, 0.56))


def padlock_with(badge):
    return with_badge(m.padlock, badge, 0.58)


def catalogue():
    e = []
    # Small symbols
    e.append(icon("Misc", 0, 16, m.padlock))
    e.append(icon("Misc", 1, 16, lambda p: m.sort_arrow(p, True), fmt=XPM, flat=True))
    e.append(icon("Misc", 2, 16, lambda p: m.sort_arrow(p, False), fmt=XPM, flat=True))
    e.append(icon("Misc", 3, 64, m.placeholder_picture, masked=False))
    e.append(icon("Misc", 4, 16, m.ghost))
    e.append(icon("Misc", 5, 16, with_badge(m.small_window, m.cross_sign)))
    e.append(icon("ConnectionState", 0, 16, m.linked_computers))
    e.append(icon("ConnectionState", 1, 16, m.status_bar))
    e.append(icon("ConnectionState", 2, 16, m.warning_triangle))
    e.append(icon("TypingState", 0, 16, bulb((210, 212, 200), lit=False)))
    e.append(icon("TypingState", 1, 16, lambda p: m.speech_bubble(p, dots=False)))
    e.append(icon("TypingState", 2, 16, lambda p: m.person(p, m.BLUE)))
    e.append(icon("TypingState", 3, 16, lambda p: m.person_at_screen(p, m.GREY)))
    e.append(icon("TypingState", 4, 16, lambda p: m.cross_sign(p, m.BLUE)))
    e.append(icon("TypingState", 5, 16, lambda p: (m.person(p.sub(-3, 7, 0.8), m.BLUE),
                                                   m.speech_bubble(p.sub(13, 0, 0.55)))))
    badges = {"own": m.plus_sign, "received": m.star_sign, "matches": m.tick_sign,
              "mismatch": m.cross_sign, "missing": m.alert_sign}
    for i, kind in enumerate(("own", "received", "matches", "mismatch", "missing")):
        e.append(icon("KeyState", i, 16, padlock_with(badges[kind])))
    for i, kind in enumerate(("received", "mismatch", "missing", "own", "matches")):
        e.append(icon("KeyState", 5 + i, 32, padlock_with(badges[kind])))

    # Whiteboard tool bars
    tools = [lambda p: m.tool_rect(p, False), lambda p: m.tool_rect(p, True), m.tool_line,
             lambda p: m.tool_circle(p, False), lambda p: m.tool_circle(p, True),
             lambda p: m.tool_ellipse(p, False), m.pointer, m.pencil, m.rotate_arrow, m.dropper,
             lambda p: m.stacked_squares(p, tint(m.BLUE, 0.35), tint(m.BLUE, 0.35)),
             lambda p: m.stacked_squares(p, m.BLUE, m.STEEL, True),
             lambda p: m.stacked_squares(p, m.BLUE, m.STEEL, False),
             m.eraser, m.floppy, lambda p: m.tool_ellipse(p, True)]
    for i, draw in enumerate(tools):
        e.append(icon("WhiteboardTool", i, 24, draw, fmt=XPM if i in (2, 5, 15) else RAW))
    edits = [m.picture_frame, m.letter_a, m.paragraph, lambda p: m.raise_lower(p, True),
             lambda p: m.raise_lower(p, False), lambda p: m.cross_sign(p, m.RED), m.refresh, m.clipboard, m.extract,
             lambda p: m.stacked_squares(p, tint(m.BLUE, 0.35), tint(m.BLUE, 0.35)), m.freehand]
    for i, draw in enumerate(edits):
        e.append(icon("WhiteboardEdit", i, 24, draw))

    # Interface style pictures and the game
    e.append(pixel_entry("Wizard", 0, 169, 169, RAW, False, m.wizard_tabbed))
    e.append(pixel_entry("Wizard", 1, 189, 169, RAW, False, m.wizard_stacked))
    e.append(icon("Conquest", 0, 32, lambda p: m.conquest_icon(p, False), masked=False))
    e.append(icon("Conquest", 1, 16, lambda p: m.conquest_icon(p, False), masked=False))
    squares = [(m.CONQUEST_RED, None), (m.CONQUEST_NEUTRAL, None), (m.CONQUEST_NEUTRAL, m.CONQUEST_BLUE),
               (m.CONQUEST_BLUE, None), (m.CONQUEST_GREY, None), (m.CONQUEST_NEUTRAL, m.CONQUEST_GREY)]
    for i, (face, half) in enumerate(squares):
        e.append(pixel_entry("Conquest", 2 + i, 32, 38, XPM, False,
                             lambda canvas, face=face, half=half: m.conquest_square(canvas, face, half)))
    e.append(icon("Conquest", 8, 32, lambda p: m.conquest_icon(p, True), masked=False))
    e.append(icon("Conquest", 9, 16, lambda p: m.conquest_icon(p, True), masked=False))

    # Window icons and theme defaults
    e += theme_set("Login", bulb((70, 140, 232)), old=XPM)
    e += theme_set("ContactOnline", bulb(m.YELLOW), old=RAW, large=True)
    e += theme_set("ContactAway", away_bulb, old=XPM)
    e += theme_set("ContactMessaged", lambda p: m.speech_bubble(p), old=XPM)
    e += theme_set("ContactDetached", detached_bulb, old=RAW)
    e += theme_set("ContactAlert", bulb(m.RED), old=RAW)
    e += theme_set("ContactChatty", m.chatty_bulbs, old=XPM)
    e.append(icon("ContactOffline", 0, 16, bulb(m.GREY, lit=False), fmt=XPM))
    e.append(icon("ContactOffline", 1, 32, bulb(m.GREY, lit=False), fmt=XPM))
    e += theme_set("ContactSystem", m.newspaper, sizes=(16, 32))
    for i, colour in enumerate((m.ORANGE, m.GREEN, m.BLUE)):
        e.append(icon("ContactGroup", i, 16, lambda p, colour=colour: m.person(p, colour)))
    e += theme_set("Info", lambda p: m.round_bubble(p, m.BLUE, m.glyph_info))
    e += theme_set("Question", lambda p: m.round_bubble(p, (46, 150, 130), m.glyph_question), sizes=(16, 32))
    e += theme_set("Add", m.plus_sign)
    e += theme_set("Remove", m.cross_sign, sizes=(16, 32))
    e += theme_set("Conference", m.two_people)
    e += theme_set("DirectoryInfo", m.open_book)
    e += theme_set("StatusProfile", m.person_at_screen)
    e += theme_set("Preferences", m.wrench)
    e += theme_set("Logs", m.logs)
    e += theme_set("UrlHistory", m.ribbon_page, sizes=(16, 32))
    e += theme_set("File", m.file_page, sizes=(16, 32))
    e += theme_set("FileIn", with_badge(m.file_page, lambda p: m.arrow_sign(p, 90, m.BLUE)), sizes=(16, 32))
    e += theme_set("FileOut", with_badge(m.folder, lambda p: m.arrow_sign(p, -45, m.GREEN)))
    e += theme_set("FileManager", with_badge(m.folder, m.alert_sign))
    e += theme_set("FileShared", with_badge(m.folder, lambda p: m.magnifier(p, 13, 13, 9)))
    e += theme_set("Voice", m.headset)
    e += theme_set("VoiceFlash", m.telephone)
    e += theme_set("VoiceSettings", with_badge(m.speaker, m.tick_sign, 0.55), sizes=(16, 32))
    e += theme_set("Whiteboard", m.easel)
    e += theme_set("WhiteboardFlash",
                   lambda p: m.easel(p, board=(255, 236, 130), ink=(m.ORANGE, m.RED), frame=(214, 130, 40)),
                   sizes=(16, 32))
    return e


ENTRIES = catalogue()


def render(position):
    """The finished pixels of one entry: a list of (r, g, b, a)."""
    entry = ENTRIES[position]
    canvas = Canvas(entry.width, entry.height)
    if entry.pixels:
        entry.draw(canvas)
    else:
        entry.draw(Painter.for_size(canvas, entry.width, flat=entry.flat))
    return canvas.rgba_bytes()


def opaque_rgb(rgba, masked, background=(255, 255, 255)):
    """RGB triples: masked pictures get the mask colour where less than half covered."""
    out = []
    for r, g, b, a in rgba:
        if masked:
            if a < 128:
                out.append(MASK)
                continue
            colour = (r, g, b)
        else:
            t = a / 255.0
            colour = tuple(round(c * t + bg * (1 - t)) for c, bg in zip((r, g, b), background))
        if colour == MASK:
            colour = (MASK[0], MASK[1], MASK[2] + 1)  # never transparent by accident
        out.append(colour)
    return out


XPM_CHARS = [chr(c) for c in range(32, 127) if chr(c) not in '"\\?']


def xpm_lines(width, height, pixels, masked):
    colours = []
    index = {}
    keys = []
    for colour in pixels:
        key = None if (masked and colour == MASK) else colour
        if key not in index:
            index[key] = len(colours)
            colours.append(key)
        keys.append(index[key])
    per_pixel = 1 if len(colours) <= len(XPM_CHARS) else 2
    assert len(colours) <= len(XPM_CHARS) ** per_pixel

    def code(i):
        if per_pixel == 1:
            return XPM_CHARS[i]
        return XPM_CHARS[i // len(XPM_CHARS)] + XPM_CHARS[i % len(XPM_CHARS)]

    lines = ["%d %d %d %d" % (width, height, len(colours), per_pixel)]
    for i, colour in enumerate(colours):
        value = "None" if colour is None else "#%02X%02X%02X" % colour
        lines.append("%s c %s" % (code(i), value))
    for row in range(height):
        lines.append("".join(code(k) for k in keys[row * width:(row + 1) * width]))
    return lines


def c_string(data):
    """A C++ string literal body for bytes: octal escapes for anything not plain."""
    out = []
    for byte in data:
        ch = chr(byte)
        if 32 <= byte < 127 and ch not in '"\\?':
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    return "".join(out)


def write_cpp(path, results):
    parts = ["// Generated by resources/generate_images.py from the motifs in resources/imagegen; do not edit.",
             '#include "resources/BuiltinImageData.h"', "", "namespace", "{", ""]
    records = []
    for position, (entry, rgba) in enumerate(zip(ENTRIES, results)):
        name = "k%s%d" % (entry.set_name, entry.index)
        pixels = opaque_rgb(rgba, entry.masked)
        if entry.fmt == XPM:
            lines = xpm_lines(entry.width, entry.height, pixels, entry.masked)
            parts.append("const char* const %sXpm[] = {" % name)
            parts += ['    "%s",' % c_string(line.encode("ascii")) for line in lines]
            parts.append("};")
            records.append("    {EBuiltinImageSet::%s, %d, %d, %d, nullptr, %sXpm, %s}," % (
                entry.set_name, entry.index, entry.width, entry.height, name, "true" if entry.masked else "false"))
        else:
            data = bytes(c for rgb in pixels for c in rgb)
            parts.append("const unsigned char %sPixels[] =" % name)
            for offset in range(0, len(data), 48):
                parts.append('    "%s"' % c_string(data[offset:offset + 48]))
            parts[-1] += ";"
            records.append("    {EBuiltinImageSet::%s, %d, %d, %d, %sPixels, nullptr, %s}," % (
                entry.set_name, entry.index, entry.width, entry.height, name, "true" if entry.masked else "false"))
        parts.append("")
    parts += ["} // namespace", "", "const CBuiltinImageRecord kBuiltinImageRecords[] = {"]
    parts += records
    parts += ["};", "const std::size_t kBuiltinImageRecordCount = sizeof(kBuiltinImageRecords) / sizeof(kBuiltinImageRecords[0]);", ""]
    text = "\n".join(parts)
    # Rewrite only on change, so that a regeneration does not rebuild the library needlessly.
    if os.path.exists(path):
        with open(path, encoding="ascii") as existing:
            if existing.read() == text:
                return
    with open(path + ".tmp", "w", encoding="ascii") as out:
        out.write(text)
    os.replace(path + ".tmp", path)


def write_png(path, width, height, rgba):
    raw = b"".join(b"\0" + bytes(c for px in rgba[row * width:(row + 1) * width] for c in px)
                   for row in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def write_preview(path, results, zoom=3):
    """All pictures zoomed, one row per set, on the usual light window colour."""
    rows = []
    for set_name in SETS:
        rows.append([(entry, rgba) for entry, rgba in zip(ENTRIES, results) if entry.set_name == set_name])
    gap = 6
    width = max(sum(e.width * zoom + gap for e, _ in row) for row in rows) + gap
    height = sum(max(e.height for e, _ in row) * zoom + gap for row in rows) + gap
    background = (240, 240, 238, 255)
    sheet = [background] * (width * height)
    y = gap
    for row in rows:
        x = gap
        for entry, rgba in row:
            pixels = opaque_rgb(rgba, entry.masked)
            for py in range(entry.height * zoom):
                for px in range(entry.width * zoom):
                    colour = pixels[(py // zoom) * entry.width + px // zoom]
                    if entry.masked and colour == MASK:
                        continue
                    sheet[(y + py) * width + x + px] = colour + (255,)
            x += entry.width * zoom + gap
        y += max(e.height for e, _ in row) * zoom + gap
    write_png(path, width, height, sheet)


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    output = argv[1]
    preview = argv[argv.index("--preview") + 1] if "--preview" in argv else None
    keys = set()
    for entry in ENTRIES:
        key = (entry.set_name, entry.index)
        assert key not in keys, key
        keys.add(key)
    jobs = min(4, os.cpu_count() or 1)
    results = None
    if jobs > 1:
        try:
            with multiprocessing.Pool(jobs) as pool:
                results = pool.map(render, range(len(ENTRIES)))
        except OSError:
            results = None  # no process pool here (sandbox, no /dev/shm): draw in this process
    if results is None:
        results = [render(i) for i in range(len(ENTRIES))]
    write_cpp(output, results)
    if preview:
        write_preview(preview, results)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
