#!/usr/bin/env python3
"""Generate the level editor's 16x16 tile pictures and button glyphs.

Usage: python3 tools/draw_tiles.py

Writes level_editor/pictures/tile_NN.xpm (NN = 00..63) and the button
glyphs load/save/clear/about (+ _disabled).  The XPM files are what the
editor loads and may be touched up by hand afterwards; this script is the
quickest way to redraw a whole family (the fifteen generator huts, say)
consistently.

Pictures are drawn as rows of palette indices, exactly as they appear in
the XPM.  In the inline art below '.' means "background" (white for tiles,
transparent for glyphs) and '-' means "leave what is already there".
"""

import math
import os

from pictures import (
    ROOT, PALETTE, CLEAR, Pic, write_xpm,
    WHITE, YELLOW, ORANGE, RED, BLUE,
    GREEN, DKGREEN, BROWN, TAN, SILVER, GREY, DKGREY, BLACK,
)

PICTURES = os.path.join(ROOT, "level_editor", "pictures")


# --------------------------------------------------------------------------
# Fonts.  Each glyph is a list of rows, '#' = ink.

FONT_3X5 = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["##.", "..#", ".#.", "..#", "##."],
    "6": [".##", "#..", "##.", "#.#", ".#."],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "x": ["#.#", ".#.", "#.#"],
    " ": ["...", "...", "...", "...", "..."],
}

FONT_5X7 = {
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": [".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "S": [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "x": ["#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
}

# Letters for the START / EXIT tiles: 4 (or 5) wide, 6 tall.
FONT_WORD = {
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#"],
    "R": ["###.", "#..#", "#..#", "###.", "#.#.", "#..#"],
    "S": [".###", "#...", ".##.", "...#", "...#", "###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "E": ["###", "#..", "###", "#..", "#..", "###"],
    "X": ["#..#", "#..#", ".##.", ".##.", "#..#", "#..#"],
    "I": ["#", "#", "#", "#", "#", "#"],
    "t": ["###", ".#.", ".#.", ".#.", ".#.", ".#."],   # narrow T, to fit EXIT
}


# Bold glyphs for the tiles that show a single big character.
BIG_QUESTION = [
    "..####..",
    ".######.",
    "##....##",
    "......##",
    ".....##.",
    "....##..",
    "...##...",
    "...##...",
    "........",
    "...##...",
    "...##...",
]

BIG_R = [
    "######.",
    "##...##",
    "##...##",
    "##...##",
    "######.",
    "##.##..",
    "##..##.",
    "##...##",
    "##...##",
]

BIG_6 = [
    "..####.",
    ".##....",
    "##.....",
    "#####..",
    "##..##.",
    "##...##",
    "##...##",
    ".##.##.",
    "..###..",
]


# --------------------------------------------------------------------------
# The tiles, in editor code order.

TILES = []


def tile(fn):
    TILES.append(fn)
    return fn


@tile
def floor():
    return Pic()


@tile
def stun():
    p = Pic()
    # Staggered 2x2 dots: sparse enough to read as "dotted floor".
    for i, y in enumerate(range(1, 16, 4)):
        for x in range(1 + (i % 2) * 4, 16, 8):
            p.rect(x, y, x + 1, y + 1, YELLOW)
    return p


@tile
def wall():
    return Pic(BLACK)


def bevelled_box(p, line):
    """Outer frame, inner square and the diagonals joining their corners."""
    p.frame(0, 0, 15, 15, line)
    p.frame(4, 4, 11, 11, line)
    for i in range(1, 4):
        p.set(i, i, line)
        p.set(15 - i, i, line)
        p.set(i, 15 - i, line)
        p.set(15 - i, 15 - i, line)


@tile
def movable():
    p = Pic()
    bevelled_box(p, BLACK)
    return p


def white_on_black(rows, x0, y0):
    p = Pic(BLACK)
    p.glyph(rows, x0, y0, WHITE)
    return p


@tile
def secret():
    return white_on_black(BIG_QUESTION, 4, 2)


@tile
def destructible():
    p = Pic()
    for y in range(16):
        for x in range(16):
            if (x // 4 + y // 4) % 2:
                p.set(x, y, BLACK)
    return p


@tile
def random_tile():
    return white_on_black(BIG_R, 5, 3)


def trap_text(p, n, c):
    s = "T" + str(n)
    w = p.text_width(FONT_5X7, s)
    p.text(FONT_5X7, (16 - w) // 2, 4, s, c)


for _n in (1, 2, 3):
    def _cycle(n=_n):
        p = Pic(BLACK)
        trap_text(p, n, WHITE)
        return p
    tile(_cycle)

for _n in (1, 2, 3):
    def _trap(n=_n):
        p = Pic()
        trap_text(p, n, BLACK)
        ink = {(x, y) for y in range(16) for x in range(16) if p.px[y][x] == BLACK}
        for y in range(1, 16, 3):
            for x in range(1 + (y // 3 % 2), 16, 3):
                # Keep a white margin round the letters so they stay legible.
                if not any((x + dx, y + dy) in ink for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    p.set(x, y, BLUE)
        return p
    tile(_trap)


@tile
def door_horizontal():
    p = Pic()
    p.rect(0, 5, 15, 10, DKGREY)
    p.rect(0, 6, 15, 9, GREY)
    return p


@tile
def door_vertical():
    p = Pic()
    p.rect(5, 0, 10, 15, DKGREY)
    p.rect(6, 0, 9, 15, GREY)
    return p


@tile
def must_start():
    p = Pic()
    p.text(FONT_WORD, 3, 1, "ST", BLACK)
    p.text(FONT_WORD, 1, 9, "ART", BLACK)
    return p


@tile
def must_exit():
    p = Pic()
    p.text(FONT_WORD, 1, 5, "EXIt", BLACK)   # narrow T so the word fits
    return p


@tile
def exit_to_6():
    p = Pic()
    p.text(FONT_3X5, 1, 1, "EX", BLACK)
    p.glyph(BIG_6, 8, 6, BLACK)
    return p


@tile
def ghost():
    p = Pic()
    p.art([
        "................",
        ".....ffffff.....",
        "...ff......ff...",
        "..f..........f..",
        ".f............f.",
        ".f...ff..ff...f.",
        ".f...ff..ff...f.",
        ".f............f.",
        ".f............f.",
        ".f............f.",
        ".f............f.",
        ".f............f.",
        ".f............f.",
        ".f..ff....ff..f.",
        ".f.f..f..f..f.f.",
        ".ff....ff....ff.",
    ])
    return p


def digit_over_letter(p, digit, letter, x_mid, y_digit, y_letter, font=FONT_3X5):
    w = p.text_width(font, digit)
    p.text(font, x_mid - w // 2, y_digit, digit, BLACK)
    if letter == "Gx":
        # The auxiliary grunt: G with a small x sitting on its baseline.
        g, x = font["G"], font["x"]
        left = x_mid - (len(g[0]) + 1 + len(x[0])) // 2
        p.glyph(g, left, y_letter, BLACK)
        p.glyph(x, left + len(g[0]) + 1, y_letter + len(g) - len(x), BLACK)
    else:
        w = p.text_width(font, letter)
        p.text(font, x_mid - w // 2, y_letter, letter, BLACK)


for _letter in ("G", "D", "L", "S", "Gx"):
    def _monster(letter=_letter):
        p = Pic()
        digit_over_letter(p, "3", letter, 8, 0, 8, FONT_5X7)
        return p
    tile(_monster)


@tile
def death():
    p = Pic()
    p.art([
        "..............c.",
        "......ffff...cdc",
        ".....ffffff..d.c",
        "....ffffffff.d..",
        "....ffeeeeff.d..",
        "...ffe0ee0eff.d.",
        "...ffeeeeeeff.d.",
        "...fffeeeefff.d.",
        "...ffffffffff.d.",
        "..fffeffffeffcd.",
        "..ffeffffffeffd.",
        ".cfeffffffffefd.",
        ".cffffffffffffd.",
        "..ffffffffffffd.",
        "..ffffffffffffd.",
        ".ffffffffffffff.",
    ])
    return p


@tile
def acid_puddle():
    p = Pic()
    # A flat ellipse with a wobbly rim, so it reads as spilt liquid.
    cx, cy, rx, ry = 7.5, 10.0, 6.2, 3.3
    for y in range(16):
        for x in range(16):
            dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            wobble = 1 + 0.16 * math.sin(5 * math.atan2(dy, dx) + 0.6)
            if dx * dx + dy * dy <= wobble * wobble:
                p.set(x, y, GREEN)
    p.outline(DKGREEN)
    # Sheen streaks and a bubble on the surface, a drop splashed aside.
    p.art(["000", "0--"], 3, 8)
    p.art(["00"], 10, 12)
    p.art(["-9-", "9-9", "-9-"], 8, 9)
    p.art(["9"], 13, 5)
    return p


@tile
def super_sorcerer():
    p = Pic()
    p.art([
        "....5.....2.2.2.",
        "....55.....212..",
        "...555....21112.",
        "...5555....212..",
        "..55bbb5..2.2.2.",
        "..5bfbf5..bb....",
        "..55bbb5.555....",
        "..55555555......",
        ".55555555.......",
        ".55555555.......",
        ".555555555......",
        ".555555555......",
        "5555555555......",
        "55555555555.....",
        "55555555555.....",
        "555555555555....",
    ])
    return p


@tile
def it_sun():
    p = Pic()
    cx = cy = 7.5
    for y in range(16):
        for x in range(16):
            dx, dy = x - cx, y - cy
            r = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            ray = abs(math.cos(4 * a)) > 0.80
            if r <= 4.2:
                p.set(x, y, YELLOW)
            elif r <= 5.0:
                p.set(x, y, ORANGE)
            elif r <= 7.9 and ray:
                p.set(x, y, ORANGE if r > 6.4 else YELLOW)
    return p


SKULL = [
    ".#####.",
    "#######",
    "#oo#oo#",
    "#######",
    ".##o##.",
    "..###..",
]


def stamp(p, mask, x0, y0, fill, edge):
    """Draw a mask filled with fill and ringed with edge, over what is there.

    mask is a list of rows ('#' fill, 'o' edge colour inside the shape) or a
    set of (x, y) offsets."""
    if isinstance(mask, list):
        cells = {(x, y): ch for y, row in enumerate(mask)
                 for x, ch in enumerate(row) if ch in "#o"}
    else:
        cells = {xy: "#" for xy in mask}
    for (x, y) in cells:
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            if (x + dx, y + dy) not in cells:
                p.set(x0 + x + dx, y0 + y + dy, edge)
    for (x, y), ch in cells.items():
        p.set(x0 + x, y0 + y, fill if ch == "#" else edge)


def bone(p, x0, y0, x1, y1):
    """A bone from (x0, y0) to (x1, y1): a shaft with a knob of two lobes
    at each end, silver ringed in dark grey."""
    cells = set()
    n = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(n + 1):
        x, y = round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n)
        cells.add((x, y))
        if x0 != x1 and y0 != y1:
            cells.add((x + 1, y))  # a one-pixel diagonal would outline as a zigzag
    sx = (x1 > x0) - (x1 < x0)
    sy = (y1 > y0) - (y1 < y0)
    # Unit step along the bone and the perpendicular one.
    px, py = -sy, sx
    for (ex, ey, d) in ((x0, y0, -1), (x1, y1, 1)):
        for side in (1, -1):
            lx, ly = ex + side * px, ey + side * py
            cells.add((lx, ly))
            cells.add((lx + d * sx, ly + d * sy))
    stamp(p, cells, 0, 0, SILVER, DKGREY)


def bones(p, level):
    # Drawn back to front, each bone outlined so the heap stays readable.
    if level == 1:
        bone(p, 5, 8, 10, 13)
        bone(p, 3, 13, 11, 13)
    if level == 2:
        bone(p, 2, 13, 9, 13)
        bone(p, 7, 13, 13, 13)
        bone(p, 3, 7, 9, 12)
        bone(p, 12, 8, 8, 12)
    if level == 3:
        bone(p, 2, 13, 9, 13)
        bone(p, 7, 13, 13, 13)
        bone(p, 2, 7, 8, 12)
        bone(p, 13, 8, 8, 13)
        stamp(p, SKULL, 4, 1, SILVER, DKGREY)


for _n in (1, 2, 3):
    def _bones(n=_n):
        p = Pic()
        bones(p, n)
        p.text(FONT_3X5, 12, 0, str(n), BLACK)
        return p
    tile(_bones)


def hut(p):
    roof, wall = BROWN, TAN
    for r in range(8):
        p.set(7 - r, r, roof)
        p.set(8 + r, r, roof)
    p.rect(11, 0, 12, 3, roof)  # chimney, standing on the right slope
    p.set(11, 4, roof)
    for y in range(8, 16):
        p.set(1, y, wall)
        p.set(14, y, wall)
    p.rect(1, 15, 14, 15, wall)


for _letter in ("G", "D", "L", "S", "Gx"):
    for _n in (1, 2, 3):
        def _generator(letter=_letter, n=_n):
            p = Pic()
            hut(p)
            digit_over_letter(p, str(n), letter, 8, 3, 9)
            return p
        tile(_generator)


@tile
def treasure():
    p = Pic()
    p.art([
        "................",
        "................",
        "................",
        "......1111......",
        "....11121111....",
        "...1111111211...",
        "..112111111111..",
        "..111111121111..",
        ".ffffffffffffff.",
        ".ffffffffffffff.",
        "..ffffffffffff..",
        "...ffffffffff...",
        ".....ffffff.....",
        "......ffff......",
        ".....ffffff.....",
        "................",
    ])
    return p


@tile
def locked_treasure():
    p = Pic()
    p.art([
        "................",
        "................",
        "...ffffffffff...",
        "..ffffffffffff..",
        ".ffffffffffffff.",
        ".ffffffffffffff.",
        ".f111111111111f.",
        ".ffffff11ffffff.",
        ".ffffff11ffffff.",
        ".ffffffffffffff.",
        ".ffffffffffffff.",
        ".ffffffffffffff.",
        ".ffffffffffffff.",
        ".ffffffffffffff.",
        "................",
        "................",
    ])
    return p


@tile
def bag_of_gold():
    p = Pic()
    p.art([
        "..1.....1.......",
        ".111...111...1..",
        "..1..1..1...111.",
        ".....1.......1..",
        "....1..1.1.1....",
        "...ff.1111.ff...",
        "....fff11fff....",
        "......ffff......",
        ".......ff.......",
        "......ffff......",
        "....ffffffff....",
        "...ffffffffff...",
        "..ffffffffffff..",
        "..ffffffffffff..",
        "..ffffffffffff.1",
        "...ffffffffff111",
    ])
    return p


@tile
def destructible_food():
    p = Pic()
    p.art([
        "................",
        "......bbb.......",
        "......aaa.......",
        "......aaa.......",
        ".....aaaaaaa....",
        "....aaaaaaa.a...",
        "...aaaaaaaaa.a..",
        "...aaaaaaaaa.a..",
        "..aafafaafafaa..",
        "..aaafaaaafaa...",
        "..aafafaafafa...",
        "..aaaaaaaaaaa...",
        "...aaaaaaaaa....",
        "...aaaaaaaaa....",
        "....aaaaaaa.....",
        "................",
    ])
    return p


@tile
def indestructible_food():
    p = Pic()
    p.art([
        "................",
        "................",
        "................",
        "..........0f....",
        ".........f00f...",
        "......aaaf0f....",
        "....aaabbaf.....",
        "...aabbaaaa.....",
        "..aabaaaaaaa....",
        "..aaaaaaaaaa....",
        ".66aaaaaaaaa66..",
        "6666666666666666",
        ".66666666666666.",
        "...6666666666...",
        "................",
        "................",
    ])
    return p


def flask(c):
    p = Pic()
    p.art([
        "................",
        "......aaaa......",
        "......aaaa......",
        "......f..f......",
        "......fccf......",
        "......fccf......",
        ".....f-cc-f.....",
        "....f------f....",
        "...f--------f...",
        "..f---------cf..",
        "..f----------f..",
        "..f----------f..",
        "..f----------f..",
        "...f--------f...",
        "....ffffffff....",
        "................",
    ])
    for y in range(6, 14):
        for x in range(16):
            if p.px[y][x] == WHITE and 2 < x < 14:
                p.set(x, y, c)
    p.set(5, 9, WHITE)
    p.set(4, 10, WHITE)
    p.set(4, 11, WHITE)
    return p


@tile
def destructible_potion():
    return flask(BLUE)


@tile
def indestructible_potion():
    return flask(ORANGE)


@tile
def key():
    p = Pic()
    p.art([
        "................",
        "................",
        "................",
        "..ffff..........",
        ".f1111f.........",
        "f11ff11ffffffff.",
        "f1f..f111111111f",
        "f1f..f111111111f",
        "f11ff11ff1ff1ff.",
        ".f1111f.f1ff1f..",
        "..ffff...f..f...",
        "................",
        "................",
        "................",
        "................",
        "................",
    ])
    return p


def amulet(fill, sparkle=False):
    p = Pic()
    # Chain hanging in a V down to the pendant's bail.
    p.line(2, 0, 6, 3, BLACK)
    p.line(13, 0, 9, 3, BLACK)
    p.rect(7, 3, 8, 4, BLACK)
    pendant = Pic()
    pendant.disc(7.5, 10.0, 4.4, fill if fill != WHITE else SILVER)
    pendant.outline(BLACK)
    for y in range(5, 16):
        for x in range(16):
            if pendant.px[y][x] != WHITE:
                p.set(x, y, BLACK if pendant.px[y][x] == BLACK else fill)
    if sparkle:
        p.art([
            "---f---",
            "---f---",
            "--fff--",
            "fffffff",
            "--fff--",
            "---f---",
            "---f---",
        ], 4, 6)
    else:
        # A glint, so the plain amulets still look like polished stones.
        p.art(["00", "0-"], 5, 7)
    return p


@tile
def invisibility():
    return amulet(YELLOW)


@tile
def repulsiveness():
    p = Pic()
    # Centred on a pixel so each arm can end in a one-pixel point.
    half_width = [3, 3, 2, 1, 1, 1, 0, 0]
    for y in range(15):
        for x in range(15):
            dx, dy = abs(x - 7), abs(y - 7)
            near, far = min(dx, dy), max(dx, dy)
            if near <= half_width[far]:
                p.set(x, y, BLACK if far >= 6 else GREEN)
    return p


@tile
def reflective_shots():
    return amulet(ORANGE)


@tile
def transportability():
    return amulet(GREEN, sparkle=True)


@tile
def super_shots():
    return amulet(WHITE, sparkle=True)


@tile
def invulnerability():
    return amulet(BROWN)


@tile
def dragon():
    p = Pic()
    cx = cy = 7.5
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - cx, y - cy)
            if d <= 6.6:
                p.set(x, y, RED if (x // 2 + y // 2) % 2 else YELLOW)
            elif d <= 7.7:
                p.set(x, y, BLACK)
    # Eyes, nostrils and a toothy mouth make the ball a face.
    p.art(["fff--fff", "f0f--f0f", "fff--fff"], 4, 3)
    p.art(["f----f"], 5, 8)
    p.art(["ffffffff", "-f0f0f0-"], 4, 10)
    return p


@tile
def do_not_use():
    p = Pic()
    p.rect(5, 7, 10, 8, BLACK)
    p.rect(7, 5, 8, 10, BLACK)
    return p


@tile
def transporter():
    p = Pic(RED)
    p.rect(7, 1, 8, 14, WHITE)
    p.rect(1, 7, 14, 8, WHITE)
    for x, y in ((3, 3), (11, 3), (3, 11), (11, 11)):
        p.rect(x, y, x + 1, y + 1, WHITE)
    return p


@tile
def field_hub():
    p = Pic(RED)
    bevelled_box(p, WHITE)
    p.frame(0, 0, 15, 15, RED)
    return p


# --------------------------------------------------------------------------
# Button glyphs.

def page_and_diskette(p):
    p.art([
        "-------fffff----",
        "-------f000ff---",
        "-------f000f0f--",
        "-------f000ffff-",
        "-------f0dddd0f-",
        "-------f000000f-",
        "fffffffffff000f-",
        "f6cccccc66fdd0f-",
        "f6ccffcc66f000f-",
        "f6ccffcc66fdd0f-",
        "f6cccccc66f000f-",
        "f666666666fffff-",
        "f600000006f-----",
        "f60dddd006f-----",
        "f600000006f-----",
        "fffffffffff-----",
    ])


def load_glyph():
    p = Pic(CLEAR)
    page_and_diskette(p)
    p.art([
        "..3..",
        ".333.",
        "33333",
        ".333.",
        ".333.",
        ".333.",
    ], 1, 0)
    return p


def save_glyph():
    p = Pic(CLEAR)
    page_and_diskette(p)
    p.art([
        ".333.",
        ".333.",
        ".333.",
        "33333",
        ".333.",
        "..3..",
    ], 1, 0)
    return p


def clear_glyph():
    p = Pic(CLEAR)
    p.art([
        "..........fff...",
        ".........f111f..",
        "........f11111f.",
        ".......f1111111f",
        "......f3111111ff",
        ".....f33311111ff",
        "....f3333311fff.",
        "...f3333333ff...",
        "..f3333333ff....",
        "..f333333ff.....",
        "...f3333ff......",
        "....fffff.......",
        ".f..............",
        "f.f.f.f.........",
        ".f.f.f.f........",
        "........f.......",
    ])
    return p


def about_glyph():
    p = Pic(CLEAR)
    p.glyph([
        "...#####....",
        "..#######...",
        ".###...###..",
        ".###...###..",
        ".......###..",
        "......###...",
        ".....###....",
        "....###.....",
        "....###.....",
        "............",
        "....###.....",
        "....###.....",
        "....###.....",
    ], 2, 1, RED)
    return p


def luminance(c):
    h = PALETTE[int(c, 16)]
    r, g, b = (int(h[i:i + 2], 16) for i in (1, 3, 5))
    return 0.299 * r + 0.587 * g + 0.114 * b


def disabled(p):
    """The classic greyed-out look: the dark parts of the glyph become a flat
    grey silhouette with a white emboss one pixel below-right; light parts
    drop out, so the button reads as inactive whatever its colours."""
    dark = [(x, y) for y in range(16) for x in range(16)
            if p.px[y][x] != CLEAR and luminance(p.px[y][x]) < 128]
    q = Pic(CLEAR)
    for x, y in dark:
        q.set(x + 1, y + 1, WHITE)
    for x, y in dark:
        q.set(x, y, GREY)
    return q


GLYPHS = {
    "load": load_glyph,
    "save": save_glyph,
    "clear": clear_glyph,
    "about": about_glyph,
}


# --------------------------------------------------------------------------

def main():
    os.makedirs(PICTURES, exist_ok=True)
    assert len(TILES) == 64, len(TILES)
    for i, fn in enumerate(TILES):
        pic = fn()
        rows = pic.rows()
        assert all(len(r) == 16 for r in rows) and CLEAR not in "".join(rows), fn
        write_xpm(os.path.join(PICTURES, "tile_%02d.xpm" % i), "tile_%02d" % i, pic)
    for name, fn in GLYPHS.items():
        pic = fn()
        write_xpm(os.path.join(PICTURES, name + ".xpm"), name, pic)
        write_xpm(os.path.join(PICTURES, name + "_disabled.xpm"), name + "_disabled",
                  disabled(pic))


if __name__ == "__main__":
    main()
