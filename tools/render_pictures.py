#!/usr/bin/env python3
"""Check the editor's XPM pictures and render them to PNG contact sheets.

Usage: python3 tools/render_pictures.py OUTDIR [--pictures DIR]
                                         [--attribute-pictures DIR]

Reads every *.xpm in level_editor/pictures/ (or the --pictures DIR) and in
attribute_editor/pictures/ (or the --attribute-pictures DIR), verifies that
it uses the editors' fixed 16-colour palette (plus transparency for button
glyphs and application icons only), and writes, scaled up without smoothing:
    OUTDIR/tiles.png   the 64 tiles, 2 rows of 32 as in the editor palette
    OUTDIR/glyphs.png  the button glyphs, normal row above disabled row
    OUTDIR/archer.png  the About picture
    OUTDIR/icons.png   the two 48x48 application icons, maze editor first
Exits with status 1 and a message naming the file on any bad picture.
Standard library only, so it runs on any build machine.
"""

import os
import re
import struct
import sys
import zlib

from pictures import ROOT, PALETTE

PICTURES = os.path.join(ROOT, "level_editor", "pictures")
ATTRIBUTE_PICTURES = os.path.join(ROOT, "attribute_editor", "pictures")

# The exact colour lines every picture must carry, in this order.
COLOUR_LINES = ["%x c %s" % (i, c) for i, c in enumerate(PALETTE)]
TRANSPARENT_LINE = "  c None"

TILE_COUNT = 64
GLYPHS = ["load", "save", "clear", "about"]
ICON_SIZE = 48
GAP_COLOUR = (128, 128, 128, 255)
BACKDROP = (212, 208, 200, 255)  # a button face, so transparency is visible


class PictureError(Exception):
    pass


def parse_xpm(path):
    """Return (name, width, height, rows, has_transparency) or raise."""
    with open(path, encoding="ascii") as f:
        text = f.read()
    if not text.startswith("/* XPM */"):
        raise PictureError("does not start with /* XPM */")
    m = re.search(r"static\s+const\s+char\s*\*\s*([A-Za-z_]\w*)\s*\[\s*\]\s*=\s*\{",
                  text)
    if not m:
        raise PictureError("no 'static const char *NAME[] = {' declaration")
    name = m.group(1)
    body = text[m.end():]
    end = body.rfind("};")
    if end < 0:
        raise PictureError("array is not closed with '};'")
    body = body[:end]
    # Everything between the strings must be commas, blanks or comments.
    leftover = re.sub(r'"[^"\\]*"', "", body)
    leftover = re.sub(r"/\*.*?\*/", "", leftover, flags=re.S)
    if leftover.replace(",", "").strip():
        raise PictureError("unexpected text between strings: %r"
                           % leftover.strip()[:40])
    strings = re.findall(r'"([^"\\]*)"', body)
    if not strings:
        raise PictureError("no strings in array")

    header = strings[0].split()
    if len(header) != 4 or not all(h.isdigit() for h in header):
        raise PictureError("bad header %r" % strings[0])
    width, height, ncolours, cpp = map(int, header)
    if cpp != 1:
        raise PictureError("must use 1 character per pixel, not %d" % cpp)
    if ncolours not in (16, 17):
        raise PictureError("must have 16 colours (17 with transparency), not %d"
                           % ncolours)
    colours = strings[1:1 + ncolours]
    if colours[:16] != COLOUR_LINES:
        for i, (got, want) in enumerate(zip(colours, COLOUR_LINES)):
            if got != want:
                raise PictureError("colour line %d is %r, expected %r"
                                   % (i, got, want))
        raise PictureError("too few colour lines")
    has_transparency = ncolours == 17
    if has_transparency and colours[16] != TRANSPARENT_LINE:
        raise PictureError("17th colour line must be %r, not %r"
                           % (TRANSPARENT_LINE, colours[16]))
    rows = strings[1 + ncolours:]
    if len(rows) != height:
        raise PictureError("header says %d rows, file has %d" % (height, len(rows)))
    allowed = set("0123456789abcdef" + (" " if has_transparency else ""))
    for y, row in enumerate(rows):
        if len(row) != width:
            raise PictureError("row %d has %d pixels, expected %d"
                               % (y, len(row), width))
        bad = set(row) - allowed
        if bad:
            raise PictureError("row %d uses undefined pixel character(s) %r"
                               % (y, "".join(sorted(bad))))
    return name, width, height, rows, has_transparency


def rgba(ch):
    if ch == " ":
        return BACKDROP
    c = PALETTE[int(ch, 16)]
    return (int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16), 255)


class Sheet:
    """A canvas of RGBA tuples, composed at 1:1 and scaled when written."""

    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def paste(self, rows, x0, y0):
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                self.pixels[y0 + y][x0 + x] = rgba(ch)

    def write_png(self, path, scale):
        raw = bytearray()
        for row in self.pixels:
            line = bytearray()
            for px in row:
                line += bytes(px[:3]) * scale
            for _ in range(scale):
                raw.append(0)  # filter type: none
                raw += line

        def chunk(tag, data):
            body = tag + data
            return (struct.pack(">I", len(data)) + body
                    + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

        ihdr = struct.pack(">IIBBBBB", self.width * scale, self.height * scale,
                           8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", ihdr))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


def load(folder, filename, expected_name, size, transparency_ok):
    path = os.path.join(folder, filename)
    if not os.path.exists(path):
        raise PictureError("missing")
    name, width, height, rows, has_transparency = parse_xpm(path)
    if name != expected_name:
        raise PictureError("array is named %r, expected %r" % (name, expected_name))
    if (width, height) != (size, size):
        raise PictureError("is %dx%d, expected %dx%d" % (width, height, size, size))
    if has_transparency and not transparency_ok:
        raise PictureError("must be opaque (16 colours, no None)")
    return rows


def grid_sheet(pictures, columns, cell):
    count = len(pictures)
    lines = (count + columns - 1) // columns
    sheet = Sheet(columns * (cell + 1) + 1, lines * (cell + 1) + 1, GAP_COLOUR)
    for i, rows in enumerate(pictures):
        sheet.paste(rows, 1 + (i % columns) * (cell + 1), 1 + (i // columns) * (cell + 1))
    return sheet


def main(argv):
    args = argv[1:]
    folders = {"--pictures": PICTURES, "--attribute-pictures": ATTRIBUTE_PICTURES}
    positional = []
    while args:
        if args[0] in folders and len(args) >= 2:
            folders[args[0]] = args[1]
            args = args[2:]
        elif args[0].startswith("--"):
            positional = None
            break
        else:
            positional.append(args[0])
            args = args[1:]
    if positional is None or len(positional) != 1:
        print("usage: render_pictures.py OUTDIR [--pictures DIR]"
              " [--attribute-pictures DIR]", file=sys.stderr)
        return 2
    outdir = positional[0]
    folder = folders["--pictures"]
    attribute_folder = folders["--attribute-pictures"]

    errors = []
    checked = {}
    expected = {folder: set(), attribute_folder: set()}

    def take(filename, name, size, transparency_ok, where=folder):
        expected[where].add(filename)
        try:
            checked[filename] = load(where, filename, name, size, transparency_ok)
        except (PictureError, UnicodeDecodeError, OSError) as e:
            errors.append("%s: %s" % (os.path.join(where, filename), e))

    for i in range(TILE_COUNT):
        take("tile_%02d.xpm" % i, "tile_%02d" % i, 16, False)
    for g in GLYPHS:
        take(g + ".xpm", g, 16, True)
        take(g + "_disabled.xpm", g + "_disabled", 16, True)
    take("archer.xpm", "archer", 200, False)
    take("tilewright_icon.xpm", "tilewright_icon", ICON_SIZE, True)
    take("herowright_icon.xpm", "herowright_icon", ICON_SIZE, True, attribute_folder)

    for where, known in expected.items():
        for extra in sorted(os.listdir(where) if os.path.isdir(where) else []):
            if extra.endswith(".xpm") and extra not in known:
                errors.append("%s: not a picture the editor knows"
                              % os.path.join(where, extra))

    if errors:
        for e in errors:
            print("error: " + e, file=sys.stderr)
        return 1

    os.makedirs(outdir, exist_ok=True)
    tiles = [checked["tile_%02d.xpm" % i] for i in range(TILE_COUNT)]
    seen = {}
    for i, rows in enumerate(tiles):
        key = tuple(rows)
        if key in seen:
            print("error: tile_%02d.xpm is identical to tile_%02d.xpm"
                  % (i, seen[key]), file=sys.stderr)
            return 1
        seen[key] = i

    grid_sheet(tiles, 32, 16).write_png(os.path.join(outdir, "tiles.png"), 8)
    glyphs = [checked[g + ".xpm"] for g in GLYPHS] + \
             [checked[g + "_disabled.xpm"] for g in GLYPHS]
    grid_sheet(glyphs, len(GLYPHS), 16).write_png(os.path.join(outdir, "glyphs.png"), 8)
    archer = Sheet(200, 200, GAP_COLOUR)
    archer.paste(checked["archer.xpm"], 0, 0)
    archer.write_png(os.path.join(outdir, "archer.png"), 2)
    icons = [checked["tilewright_icon.xpm"], checked["herowright_icon.xpm"]]
    grid_sheet(icons, len(icons), ICON_SIZE).write_png(os.path.join(outdir, "icons.png"), 8)
    print("rendered %d pictures into %s" % (len(checked), outdir))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
