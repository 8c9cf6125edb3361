#!/usr/bin/env python3
"""Draw the About box picture: an archer bending a bow.

Usage: python3 tools/draw_archer.py

Writes level_editor/pictures/archer.xpm, 200x200, in the editor's fixed
16-colour palette.  The figure is built from simple shapes (polygons,
ellipses, tapered strokes), each filled and then ringed with an outline, and
painted back to front like cut-out paper; that keeps the picture easy to
adjust by moving a few coordinates.
"""

import math
import os

from pictures import (
    ROOT, Pic, write_xpm,
    WHITE, YELLOW, RED, GREEN, DKGREEN, BROWN, TAN, SILVER, DKGREY, BLACK,
)

OUTPUT = os.path.join(ROOT, "level_editor", "pictures", "archer.xpm")

SIZE = 200


# --------------------------------------------------------------------------
# Shapes are sets of (x, y) pixels; a pixel belongs to a shape when its
# centre lies inside it.

def polygon(points):
    cells = set()
    ys = [p[1] for p in points]
    for y in range(max(0, int(min(ys))), min(SIZE, int(max(ys)) + 2)):
        yc = y + 0.5
        xs = []
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(max(0, math.ceil(a - 0.5)), min(SIZE, math.floor(b - 0.5) + 1)):
                cells.add((x, y))
    return cells


def ellipse(cx, cy, rx, ry):
    cells = set()
    for y in range(max(0, int(cy - ry) - 1), min(SIZE, int(cy + ry) + 2)):
        for x in range(max(0, int(cx - rx) - 1), min(SIZE, int(cx + rx) + 2)):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                cells.add((x, y))
    return cells


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def stroke(x0, y0, x1, y1, r0, r1=None):
    """A straight stroke whose half-width tapers from r0 to r1."""
    r1 = r0 if r1 is None else r1
    cells = set()
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    rmax = max(r0, r1)
    for y in range(max(0, int(min(y0, y1) - rmax) - 1), min(SIZE, int(max(y0, y1) + rmax) + 2)):
        for x in range(max(0, int(min(x0, x1) - rmax) - 1), min(SIZE, int(max(x0, x1) + rmax) + 2)):
            px, py = x + 0.5, y + 0.5
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
            r = r0 + (r1 - r0) * t
            if (px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2 <= r * r:
                cells.add((x, y))
    return cells


def path(points, r0, r1=None):
    """Strokes through successive points, tapering from r0 to r1 overall."""
    r1 = r0 if r1 is None else r1
    cells = set()
    n = len(points) - 1
    for i in range(n):
        ra = r0 + (r1 - r0) * i / n
        rb = r0 + (r1 - r0) * (i + 1) / n
        cells |= stroke(*points[i], *points[i + 1], ra, rb)
    return cells


def bezier(p0, p1, p2, steps=24):
    """Points along a quadratic curve from p0 to p2 pulled towards p1."""
    pts = []
    for i in range(steps + 1):
        t = i / steps
        a, b, c = (1 - t) ** 2, 2 * t * (1 - t), t * t
        pts.append((a * p0[0] + b * p1[0] + c * p2[0],
                    a * p0[1] + b * p1[1] + c * p2[1]))
    return pts


def ring(cells, width=1.0):
    """Pixels within width of the shape but outside it."""
    out = set()
    w = int(math.ceil(width))
    offsets = [(dx, dy) for dy in range(-w, w + 1) for dx in range(-w, w + 1)
               if (dx or dy) and dx * dx + dy * dy <= width * width + 0.01]
    for (x, y) in cells:
        for dx, dy in offsets:
            q = (x + dx, y + dy)
            if q not in cells and 0 <= q[0] < SIZE and 0 <= q[1] < SIZE:
                out.add(q)
    return out


class Canvas(Pic):
    """The shared picture, with the cut-out painting the archer is made of."""

    def __init__(self, background):
        super().__init__(background, SIZE)

    def paint(self, cells, colour, edge=BLACK, width=1.0):
        """Fill a shape and ring it with an outline, over what is there."""
        if edge is not None:
            self.fill(ring(cells, width), edge)
        self.fill(cells, colour)

    def taut_line(self, x0, y0, x1, y1, colour):
        """A thin straight line through evenly spaced points, as a bow string."""
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            if 0 <= x < SIZE and 0 <= y < SIZE:
                self.px[int(y)][int(x)] = colour


def clip(cells, keep):
    """The part of a shape for which keep(x, y) holds (for shading)."""
    return {(x, y) for (x, y) in cells if keep(x, y)}


# --------------------------------------------------------------------------
# The archer faces right, bow arm out straight, string drawn to the chin.

HEAD = (84, 46)
HEAD_R = 13
NOCK = (88, 63)            # where the draw hand holds arrow and string
GRIP = (150, 66)           # bow hand
BOW_TOP = (126, 10)
BOW_BOTTOM = (126, 124)
ARROW_TIP = (190, NOCK[1])


def draw():
    c = Canvas(WHITE)

    # Ground shadow.
    c.fill(ellipse(92, 188, 58, 6), SILVER)

    # Quiver slung across the back, arrow ends showing over the shoulder.
    for x, y in ((54, 40), (60, 36), (66, 40)):
        c.paint(stroke(x, y, x - 4, y + 22, 1.2), TAN)
        c.paint(polygon([(x - 3, y - 8), (x + 3, y - 8), (x + 2, y + 4), (x - 2, y + 4)]), WHITE)
        c.fill(stroke(x - 2, y - 3, x + 2, y - 3, 0.6), RED)
    quiver = path([(62, 52), (46, 108)], 7, 6)
    c.paint(quiver, BROWN)
    c.fill(path([(58, 58), (46, 101)], 1.2), TAN)              # highlight

    # Back leg (the right one), set back and a shade darker.
    c.paint(path([(80, 128), (70, 156), (60, 178)], 8, 6), BROWN)
    c.paint(polygon([(50, 174), (66, 172), (70, 184), (42, 186), (42, 181)]), BLACK, DKGREY)

    # Front leg stepping towards the target.
    c.paint(path([(94, 128), (110, 156), (122, 176)], 8.5, 6.5), BROWN)
    c.fill(path([(100, 134), (112, 155), (121, 170)], 1.2), TAN)  # lit shin
    c.paint(polygon([(114, 172), (128, 170), (142, 180), (142, 186), (114, 186)]), BLACK, DKGREY)
    c.fill(stroke(116, 174, 126, 173, 1), DKGREY)  # boot cuff

    # Tunic: body and flared skirt, shaded on the far side.
    body = polygon([(64, 70), (98, 68), (104, 84), (100, 116), (70, 116), (62, 90)])
    skirt = polygon([(70, 112), (100, 112), (112, 142), (90, 138), (60, 144)])
    c.paint(skirt, GREEN)
    c.fill(clip(skirt, lambda x, y: x < 74 + (y - 112) * 0.1 or y > 139), DKGREEN)
    c.paint(body, GREEN)
    c.fill(clip(body, lambda x, y: x < 70 or (y > 104 and x < 78)), DKGREEN)
    # Quiver strap across the chest.
    c.paint(stroke(96, 74, 70, 110, 1.6), BROWN)
    # Belt with buckle.
    c.paint(polygon([(69, 110), (101, 108), (101, 116), (69, 118)]), BROWN)
    c.paint(polygon([(90, 109), (96, 109), (96, 116), (90, 116)]), YELLOW, BLACK)

    # Bow arm: sleeve, leather bracer, fist round the grip.
    c.paint(path([(90, 74), (118, 70)], 7, 6), GREEN)
    c.paint(path([(116, 70), (142, 67)], 5.5, 5), BROWN)
    c.fill(stroke(120, 67, 138, 65, 1), TAN)

    # The bow: a thick limb bent back at the tips, drawn under the fist.
    limb = bezier(BOW_TOP, (166, 20), GRIP) + bezier(GRIP, (166, 112), BOW_BOTTOM)[1:]
    n = len(limb) // 2
    bow = path(limb[:n + 1], 1.5, 4) | path(limb[n:], 4, 1.5)
    c.paint(bow, BROWN)
    c.fill(path([(x - 2, y) for x, y in limb[3:n - 2]], 0.8), TAN)
    c.fill(path([(x - 2, y) for x, y in limb[n + 3:-3]], 0.8), TAN)

    # Neck and head in profile.
    c.paint(polygon([(78, 56), (90, 56), (92, 70), (76, 70)]), TAN)
    face = circle(*HEAD, HEAD_R) | polygon([(92, 42), (100, 50), (94, 53)]) \
        | ellipse(HEAD[0] + 6, HEAD[1] + 10, 7, 5)
    c.paint(face, TAN)
    hair = clip(circle(*HEAD, HEAD_R), lambda x, y: x < HEAD[0] - 2 and y < HEAD[1] + 10)
    c.fill(hair, BROWN)
    c.fill(circle(HEAD[0] - 1, HEAD[1] + 2, 2.5), BROWN)   # ear
    c.fill(circle(HEAD[0] - 1, HEAD[1] + 2, 1), DKGREY)
    c.fill({(91, 44), (92, 44), (91, 45), (92, 45)}, BLACK)   # eye
    c.fill(stroke(89, 40, 94, 40, 0.7), BROWN)                 # brow
    c.fill(stroke(91, 56, 95, 55, 0.6), BROWN)                 # mouth

    # Pointed cap with a red feather.
    cap = polygon([(68, 40), (76, 28), (92, 28), (100, 38), (96, 40), (72, 44), (50, 46)])
    c.paint(cap, DKGREEN)
    c.fill(stroke(70, 42, 98, 37, 1.2), GREEN)                 # brim
    c.paint(path(bezier((74, 34), (62, 18), (48, 20)), 2.5, 1), RED)

    # String from tip to nock to tip, and the arrow, in front of the face.
    c.taut_line(*BOW_TOP, *NOCK, DKGREY)
    c.taut_line(*NOCK, *BOW_BOTTOM, DKGREY)

    # Arrow: shaft, head, fletching.
    c.paint(stroke(NOCK[0] - 4, NOCK[1], ARROW_TIP[0] - 12, ARROW_TIP[1], 1.2), TAN)
    c.paint(polygon([(ARROW_TIP[0] - 14, NOCK[1] - 5), ARROW_TIP,
                     (ARROW_TIP[0] - 14, NOCK[1] + 5), (ARROW_TIP[0] - 11, NOCK[1])]), SILVER)
    for side in (-1, 1):
        c.paint(polygon([(NOCK[0] + 6, NOCK[1] + side * 2), (NOCK[0] + 20, NOCK[1] + side * 2),
                         (NOCK[0] + 12, NOCK[1] + side * 5), (NOCK[0] + 3, NOCK[1] + side * 5)]), RED)

    # Bow hand closed over the grip, in front of bow and arrow.
    c.paint(ellipse(GRIP[0] - 2, GRIP[1] + 3, 6, 7), TAN)
    c.fill(stroke(GRIP[0] - 6, GRIP[1] + 1, GRIP[0] + 1, GRIP[1] + 1, 0.6), BROWN)
    c.fill(stroke(GRIP[0] - 6, GRIP[1] + 5, GRIP[0] + 1, GRIP[1] + 5, 0.6), BROWN)

    # Draw arm: upper arm back to the raised elbow, forearm to the chin.
    c.paint(path([(72, 76), (46, 66)], 7, 6), GREEN)
    c.fill(clip(path([(72, 76), (46, 66)], 7, 6), lambda x, y: y > 72 - (72 - x) * 0.3), DKGREEN)
    forearm = path([(46, 65), (82, 62)], 6, 4.5)
    c.paint(forearm, GREEN)
    c.fill(clip(forearm, lambda x, y: y > 65 - (x - 46) * 0.08), DKGREEN)
    c.paint(ellipse(NOCK[0] - 2, NOCK[1], 6, 5.5), TAN)
    c.fill(stroke(NOCK[0] - 3, NOCK[1] - 4, NOCK[0] - 3, NOCK[1] + 4, 0.5), BROWN)

    return c


def main():
    write_xpm(OUTPUT, "archer", draw())


if __name__ == "__main__":
    main()
