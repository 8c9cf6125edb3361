"""What the picture scripts share: the pictures' fixed palette, the picture
they draw on, and the XPM writer.

Every picture of the suite is an XPM file of one character a pixel: the
palette index as a lower-case hex digit, and a space for a transparent pixel
(button glyphs and application icons only).  The colour lines always list the
16 palette colours in index order, then "None" when the picture has a
transparent pixel, so the editors and CHIP_CHECK read them by palette index.
"""

import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PALETTE = [
    "#FFFFFF", "#FCF305", "#FF6402", "#DD0806", "#F20884", "#4600A5",
    "#0000D4", "#02ABEA", "#1FB714", "#006411", "#562C05", "#90713A",
    "#C0C0C0", "#808080", "#404040", "#000000",
]

# Palette indices by name, for readability of the drawing code.
WHITE, YELLOW, ORANGE, RED, PINK, PURPLE, BLUE, CYAN = "01234567"
GREEN, DKGREEN, BROWN, TAN, SILVER, GREY, DKGREY, BLACK = "89abcdef"
CLEAR = " "


# --------------------------------------------------------------------------
# The picture: a square of palette characters, drawn on in place.

class Pic:
    """A size x size picture; px[y][x] is the character of pixel (x, y)."""

    def __init__(self, background=WHITE, size=16):
        self.size = size
        self.background = background
        self.px = [[background] * size for _ in range(size)]

    def set(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.size and 0 <= y < self.size:
            return self.px[y][x]
        return self.background

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, corners inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x1 > x0 else -1), (1 if y1 > y0 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        for y in range(self.size):
            for x in range(self.size):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def art(self, rows, x0=0, y0=0):
        """Blit inline art: '.' = background, '-' = keep, else palette."""
        assert x0 + max(map(len, rows)) <= self.size, rows
        assert y0 + len(rows) <= self.size, rows
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch == "-":
                    continue
                self.set(x0 + x, y0 + y, self.background if ch == "." else ch)

    def glyph(self, rows, x0, y0, c):
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch == "#":
                    self.set(x0 + x, y0 + y, c)

    def text(self, font, x0, y0, s, c, gap=1):
        """Draw s left to right from (x0, y0); returns the x after it."""
        x = x0
        for ch in s:
            g = font[ch]
            self.glyph(g, x, y0, c)
            x += len(g[0]) + gap
        return x - gap

    def text_width(self, font, s, gap=1):
        return sum(len(font[ch][0]) for ch in s) + gap * (len(s) - 1)

    def outline(self, c, inside=None):
        """Ring every non-background pixel with c (4-neighbourhood)."""
        inside = inside or (lambda p: p != self.background)
        marks = []
        for y in range(self.size):
            for x in range(self.size):
                if self.px[y][x] == self.background and any(
                        0 <= x + dx < self.size and 0 <= y + dy < self.size
                        and inside(self.px[y + dy][x + dx])
                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    marks.append((x, y))
        for x, y in marks:
            self.set(x, y, c)

    def fill(self, cells, c):
        """Colour a set of (x, y) pixels; those outside the picture are dropped."""
        for x, y in cells:
            self.set(x, y, c)

    def rows(self):
        return ["".join(r) for r in self.px]


# --------------------------------------------------------------------------
# The XPM writer.

def write_xpm(path, name, pic):
    """Write pic as the XPM file path, its array named name."""
    rows = pic.rows()
    assert len(rows) == pic.size and all(len(r) == pic.size for r in rows), name
    colours = ['"%x c %s"' % (i, c) for i, c in enumerate(PALETTE)]
    if any(CLEAR in r for r in rows):
        colours.append('"  c None"')
    lines = ['"%d %d %d 1"' % (pic.size, pic.size, len(colours))]
    lines += colours
    lines += ['"%s"' % r for r in rows]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("/* XPM */\nstatic const char *%s[] = {\n" % name)
        f.write(",\n".join(lines))
        f.write("\n};\n")
