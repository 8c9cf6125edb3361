#!/usr/bin/env python3
"""Draw the two editors' 48x48 application icons.

Usage: python3 tools/draw_icons.py

Writes
    level_editor/pictures/tilewright_icon.xpm      the maze editor's icon
    attribute_editor/pictures/herowright_icon.xpm  the attribute editor's icon
in the pictures' fixed 16-colour palette, with transparency round the edges
where the shape is not square.  The picture, the palette names and the XPM
writer come from pictures.py, the outlined stamp from draw_tiles.py, so the
icons and the tiles share one look.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pictures import (  # noqa: E402  (needs the path set up above)
    ROOT, Pic, CLEAR, write_xpm,
    WHITE, YELLOW, ORANGE, RED, GREEN, TAN, GREY, DKGREY, BLACK, BROWN,
)
from draw_tiles import stamp  # noqa: E402
TILEWRIGHT_ICON = os.path.join(ROOT, "level_editor", "pictures", "tilewright_icon.xpm")
HEROWRIGHT_ICON = os.path.join(ROOT, "attribute_editor", "pictures", "herowright_icon.xpm")

SIZE = 48


# --------------------------------------------------------------------------
# The maze editor: a corner of a maze, black walls on white floor,
# with a treasure chest, a key and the way out.

# The maze inside its 2-pixel outer wall, one character per 4x4 block:
# '#' wall, '.' floor, and a rectangle of one capital letter for a room
# holding a picture, which is centred in it.  A room may run on into the
# outer wall (a twelfth column), opening the maze there.
MODULE = 4
BORDER = 2
MAZE = [
    "TTTTT#KKKKK",
    "TTTTT#KKKKK",
    "TTTTT#KKKKK",
    "##.#####.##",
    ".....#.....",
    ".###.#.###.",
    ".#...#...#.",
    ".#.#####.##",
    ".#......EEEE",
    ".#####.#EEEE",
    ".....#.#EEEE",
]

TREASURE = [
    ".....111111.....",
    "...1112111121...",
    ".11111111211111.",
    "ffffffffffffffff",
    "f1bbbbbbbbbbbb1f",
    "f1aaaaa11aaaaa1f",
    "ffffff1ff1ffffff",
    "f1bbbb1ff1bbbb1f",
    "f1bbbbb11bbbbb1f",
    "f1aaaaaaaaaaaa1f",
    "ffffffffffffffff",
]

# Key: the shape is outlined automatically, the hole in the bow included.
KEY = [
    "..###.........",
    ".#####........",
    "##...#########",
    "##...#########",
    "##...##.##.##.",
    ".#####..##.#..",
    "..###.........",
]

EXIT_ARROW = [
    "......f.....",
    "......ff....",
    "......f8f...",
    "fffffff88f..",
    "f888888888f.",
    "f8888888888f",
    "f888888888f.",
    "fffffff88f..",
    "......f8f...",
    "......ff....",
    "......f.....",
]


def rooms():
    """Pixel rectangles (x0, y0, x1, y1) of the lettered rooms, by letter."""
    found = {}
    for row, line in enumerate(MAZE):
        for col, ch in enumerate(line):
            if ch.isupper():
                x, y = BORDER + col * MODULE, BORDER + row * MODULE
                x0, y0, x1, y1 = found.get(ch, (x, y, x, y))
                found[ch] = (min(x0, x), min(y0, y),
                             max(x1, min(SIZE, x + MODULE) - 1), max(y1, y + MODULE - 1))
    return found


def centred(room, width, height):
    x0, y0, x1, y1 = room
    return x0 + (x1 - x0 + 1 - width) // 2, y0 + (y1 - y0 + 1 - height) // 2


def tilewright_icon():
    p = Pic(WHITE, SIZE)
    p.rect(0, 0, SIZE - 1, SIZE - 1, BLACK)
    p.rect(BORDER, BORDER, SIZE - BORDER - 1, SIZE - BORDER - 1, WHITE)
    for row, line in enumerate(MAZE):
        for col, ch in enumerate(line):
            if ch == "#":
                x, y = BORDER + col * MODULE, BORDER + row * MODULE
                p.rect(x, y, x + MODULE - 1, y + MODULE - 1, BLACK)
    where = rooms()
    for room in where.values():
        p.rect(*room, WHITE)
    p.art(TREASURE, *centred(where["T"], len(TREASURE[0]), len(TREASURE)))
    # stamp() rings the key with one pixel of outline, hence the + 2.
    x, y = centred(where["K"], len(KEY[0]) + 2, len(KEY) + 2)
    stamp(p, KEY, x + 1, y + 1, YELLOW, BLACK)
    x, y = where["E"][2] - len(EXIT_ARROW[0]) + 1, centred(where["E"], 0, len(EXIT_ARROW))[1]
    p.art(EXIT_ARROW, x, y)
    return p


# --------------------------------------------------------------------------
# The attribute editor: a winged boot for speed above a rising bar of eight
# steps, one for each speed choice, six of them lit.

def polygon(points):
    """Pixels whose centres lie inside the polygon (even-odd rule)."""
    cells = set()
    ys = [y for _, y in points]
    for y in range(max(0, int(min(ys))), min(SIZE, int(max(ys)) + 1)):
        yc = y + 0.5
        xs = sorted(x0 + (yc - y0) * (x1 - x0) / (y1 - y0)
                    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])
                    if (y0 <= yc < y1) or (y1 <= yc < y0))
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(max(0, round(a)), min(SIZE, round(b))):
                cells.add((x, y))
    return cells


# Outline of the boot, toe to the right: cuff, shaft, instep, toe, heel.
BOOT = [(19, 5), (33, 5), (32, 20), (36, 23), (41, 25), (44, 28), (45, 34),
        (34, 34), (33, 32), (26, 32), (25, 34),
        (17, 34), (17, 25), (19, 20)]
CUFF = [(18, 5), (34, 5), (34, 10), (18, 10)]
SOLE = [(17, 30), (45, 30), (45, 34), (17, 34)]

# The wing on the heel, sweeping back and up: four feathers, each with its
# tip to the left, overlapping down the wing ('.' shows what is beneath).
WING = [
    "ff..................",
    "f0ff................",
    "f000ff..............",
    ".f0000fff...........",
    ".f0000000ff.........",
    "..f00000000fff......",
    "..ff000000000fff....",
    ".f00ff0000000000ff..",
    ".f0000ff0000000000f.",
    "..f000000ff0000000f.",
    "..fff0000000ff00000f",
    ".f000ff00000000f000f",
    ".f000000ff000000000f",
    "..ff0000000f0000000f",
    "....fff00000ff00000f",
    "...f000ff000000000f.",
    "...f000000f0000000f.",
    "....fff00000f00000f.",
    ".......fff0000000f..",
    "..........fffffff...",
]
WING_AT = (3, 3)

SPEED_STEPS = 8
SPEED_LIT = [GREEN, GREEN, YELLOW, YELLOW, ORANGE, RED]


def herowright_icon():
    p = Pic(CLEAR, SIZE)

    # The wing first, so the boot overlaps its root.
    for y, row in enumerate(WING):
        for x, ch in enumerate(row):
            if ch != ".":
                p.set(WING_AT[0] + x, WING_AT[1] + y, ch)

    boot = polygon(BOOT) | polygon(CUFF)
    stamp(p, boot, 0, 0, BROWN, BLACK)
    # A lighter rim down the front of the shaft and over the toe.
    upper = boot - polygon(CUFF) - polygon(SOLE)
    p.fill({(x, y) for x, y in upper
             if (x + 1, y) not in boot or (x, y - 1) not in boot}, TAN)
    p.fill(polygon(CUFF), TAN)
    p.fill(polygon(SOLE) & boot, DKGREY)

    # Speed lines trailing behind the heel.
    for y, x0 in ((25, 5), (28, 2), (31, 7)):
        p.rect(x0, y, 14, y, GREY)

    # The bar: steps 4 wide, 1 apart, rising from 3 to 10 pixels tall.
    bottom = SIZE - 1
    left = (SIZE - (SPEED_STEPS * 5 - 1)) // 2
    for i in range(SPEED_STEPS):
        x = left + 5 * i
        top = bottom - (3 + i)
        lit = i < len(SPEED_LIT)
        p.frame(x, top, x + 3, bottom, BLACK if lit else GREY)
        p.rect(x + 1, top + 1, x + 2, bottom - 1, SPEED_LIT[i] if lit else WHITE)
    return p


# --------------------------------------------------------------------------

def main():
    write_xpm(TILEWRIGHT_ICON, "tilewright_icon", tilewright_icon())
    write_xpm(HEROWRIGHT_ICON, "herowright_icon", herowright_icon())


if __name__ == "__main__":
    main()
