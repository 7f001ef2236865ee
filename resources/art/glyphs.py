"""Flat glyphs of one stroke weight, drawn into a square box (x, y, size) on a
Canvas. `c` is the glyph colour, `bg` the colour behind it (used for holes and
screens, so a glyph reads on any tile)."""
import math


def clock(cv, x, y, s, c, bg):
    w = max(1.0, s * 0.12)
    cv.ring((x + s * 0.08, y + s * 0.08, x + s * 0.92, y + s * 0.92), c, w)
    cx, cy = x + s / 2, y + s / 2
    cv.line([(cx, cy), (cx, y + s * 0.26)], c, w)
    cv.line([(cx, cy), (x + s * 0.7, y + s * 0.62)], c, w)


def handheld(cv, x, y, s, c, bg):
    top, bottom = y + s * 0.26, y + s * 0.74
    cv.rect((x + s * 0.02, top, x + s * 0.98, bottom), c, radius=s * 0.2)
    cv.rect((x + s * 0.3, top + s * 0.09, x + s * 0.7, bottom - s * 0.09), bg, radius=s * 0.03)
    cv.circle(x + s * 0.15, y + s * 0.5, s * 0.055, bg)
    cv.circle(x + s * 0.85, y + s * 0.5, s * 0.055, bg)


def disc(cv, x, y, s, c, bg, ring=False):
    cv.ellipse((x + s * 0.06, y + s * 0.06, x + s * 0.94, y + s * 0.94), c)
    if ring:
        cv.ring((x + s * 0.24, y + s * 0.24, x + s * 0.76, y + s * 0.76), bg, max(0.7, s * 0.05))
    cv.circle(x + s / 2, y + s / 2, s * 0.13, bg)
    # A highlight sector gives the disc its shine without a gradient.
    cv.arc((x + s * 0.2, y + s * 0.2, x + s * 0.8, y + s * 0.8), 200, 250, bg, max(0.7, s * 0.06))


def film(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.14, y + s * 0.06, x + s * 0.86, y + s * 0.94), c, radius=s * 0.08)
    cv.rect((x + s * 0.32, y + s * 0.16, x + s * 0.68, y + s * 0.46), bg, radius=s * 0.03)
    cv.rect((x + s * 0.32, y + s * 0.54, x + s * 0.68, y + s * 0.84), bg, radius=s * 0.03)
    hole = s * 0.075
    for i in range(4):
        hy = y + s * (0.17 + i * 0.2)
        cv.rect((x + s * 0.19, hy, x + s * 0.19 + hole, hy + hole), bg)
        cv.rect((x + s * 0.81 - hole, hy, x + s * 0.81, hy + hole), bg)


def film_strip(cv, x, y, s, c, bg):
    """A horizontal strip of frames."""
    cv.rect((x + s * 0.04, y + s * 0.2, x + s * 0.96, y + s * 0.8), c, radius=s * 0.06)
    for i in range(3):
        fx = x + s * (0.11 + i * 0.28)
        cv.rect((fx, y + s * 0.34, fx + s * 0.22, y + s * 0.66), bg, radius=s * 0.02)
    hole = s * 0.06
    for i in range(6):
        hx = x + s * (0.1 + i * 0.15)
        cv.rect((hx, y + s * 0.235, hx + hole, y + s * 0.235 + hole), bg)
        cv.rect((hx, y + s * 0.705, hx + hole, y + s * 0.705 + hole), bg)


def clapper(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.1, y + s * 0.42, x + s * 0.9, y + s * 0.9), c, radius=s * 0.07)
    cv.polygon([(x + s * 0.08, y + s * 0.3), (x + s * 0.84, y + s * 0.1), (x + s * 0.88, y + s * 0.25),
                (x + s * 0.12, y + s * 0.45)], c)
    for i in range(3):
        bx = x + s * (0.22 + i * 0.22)
        cv.polygon([(bx, y + s * 0.27 - i * s * 0.055), (bx + s * 0.09, y + s * 0.245 - i * s * 0.055),
                    (bx + s * 0.02, y + s * 0.37 - i * s * 0.055), (bx - s * 0.07, y + s * 0.395 - i * s * 0.055)],
                   bg)


def play_window(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.06, y + s * 0.16, x + s * 0.94, y + s * 0.84), c, radius=s * 0.12)
    cx, cy = x + s * 0.52, y + s * 0.5
    r = s * 0.2
    cv.polygon([(cx - r * 0.8, cy - r), (cx - r * 0.8, cy + r), (cx + r, cy)], bg)


def play(cv, x, y, s, c, bg=None):
    cv.polygon([(x + s * 0.26, y + s * 0.14), (x + s * 0.26, y + s * 0.86), (x + s * 0.86, y + s * 0.5)], c)


def reel(cv, x, y, s, c, bg):
    cv.ellipse((x + s * 0.06, y + s * 0.06, x + s * 0.94, y + s * 0.94), c)
    cx, cy = x + s / 2, y + s / 2
    for i in range(5):
        a = math.radians(-90 + i * 72)
        cv.circle(cx + math.cos(a) * s * 0.24, cy + math.sin(a) * s * 0.24, s * 0.1, bg)
    cv.circle(cx, cy, s * 0.05, bg)


def layers(cv, x, y, s, c, bg):
    """Stacked layers: a container of several streams."""
    cx = x + s / 2
    for i, dy in enumerate((0.62, 0.45)):
        yy = y + s * dy
        cv.polygon([(x + s * 0.08, yy), (cx, yy - s * 0.2), (x + s * 0.92, yy), (cx, yy + s * 0.2)], c)
        cv.polygon([(x + s * 0.2, yy - s * 0.05), (cx, yy - s * 0.17 - 0.0), (x + s * 0.8, yy - s * 0.05),
                    (cx, yy + s * 0.07)], bg if i == 0 else c)
    yy = y + s * 0.3
    cv.polygon([(x + s * 0.08, yy), (cx, yy - s * 0.2), (x + s * 0.92, yy), (cx, yy + s * 0.2)], c)


def bolt(cv, x, y, s, c, bg=None):
    cv.polygon([(x + s * 0.58, y + s * 0.04), (x + s * 0.2, y + s * 0.56), (x + s * 0.46, y + s * 0.56),
                (x + s * 0.38, y + s * 0.96), (x + s * 0.8, y + s * 0.42), (x + s * 0.54, y + s * 0.42)], c)


def phone(cv, x, y, s, c, bg, buttons=False):
    cv.rect((x + s * 0.26, y + s * 0.04, x + s * 0.74, y + s * 0.96), c, radius=s * 0.1)
    bottom = 0.62 if buttons else 0.8
    cv.rect((x + s * 0.33, y + s * 0.14, x + s * 0.67, y + s * bottom), bg, radius=s * 0.02)
    if buttons:
        for r in range(2):
            for k in range(3):
                cv.rect((x + s * (0.34 + k * 0.115), y + s * (0.69 + r * 0.1),
                         x + s * (0.34 + k * 0.115 + 0.08), y + s * (0.69 + r * 0.1 + 0.06)), bg)
    else:
        cv.circle(x + s * 0.5, y + s * 0.88, s * 0.045, bg)


def signal(cv, x, y, s, c):
    for i in range(3):
        h = s * (0.2 + i * 0.17)
        bx = x + s * (0.62 + i * 0.12)
        cv.rect((bx, y + s * 0.9 - h, bx + s * 0.08, y + s * 0.9), c, radius=s * 0.02)


def music_player(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.22, y + s * 0.04, x + s * 0.78, y + s * 0.96), c, radius=s * 0.1)
    cv.rect((x + s * 0.3, y + s * 0.12, x + s * 0.7, y + s * 0.44), bg, radius=s * 0.03)
    cv.ring((x + s * 0.33, y + s * 0.53, x + s * 0.67, y + s * 0.87), bg, max(0.8, s * 0.07))


def tablet(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.03, y + s * 0.2, x + s * 0.97, y + s * 0.8), c, radius=s * 0.1)
    cv.rect((x + s * 0.12, y + s * 0.28, x + s * 0.82, y + s * 0.72), bg, radius=s * 0.02)
    cv.circle(x + s * 0.895, y + s * 0.5, s * 0.04, bg)
    play(cv, x + s * 0.36, y + s * 0.37, s * 0.26, c)


def gamepad(cv, x, y, s, c, bg):
    m = cv.shape_mask(lambda d, p: (
        d.rounded_rectangle([p(x + s * 0.08), p(y + s * 0.3), p(x + s * 0.92) - 1, p(y + s * 0.66) - 1],
                            radius=p(s * 0.18), fill=255),
        d.ellipse([p(x + s * 0.04), p(y + s * 0.4), p(x + s * 0.36), p(y + s * 0.86)], fill=255),
        d.ellipse([p(x + s * 0.64), p(y + s * 0.4), p(x + s * 0.96), p(y + s * 0.86)], fill=255)))
    cv.paint(m, c)
    cx, cy, a = x + s * 0.27, y + s * 0.49, s * 0.045
    cv.rect((cx - a * 2.6, cy - a, cx + a * 2.6, cy + a), bg)
    cv.rect((cx - a, cy - a * 2.6, cx + a, cy + a * 2.6), bg)
    cv.circle(x + s * 0.7, y + s * 0.44, s * 0.05, bg)
    cv.circle(x + s * 0.8, y + s * 0.54, s * 0.05, bg)


def note(cv, x, y, s, c, bg=None):
    w = s * 0.12
    cv.ellipse((x + s * 0.14, y + s * 0.64, x + s * 0.42, y + s * 0.88), c)
    cv.ellipse((x + s * 0.56, y + s * 0.56, x + s * 0.84, y + s * 0.8), c)
    cv.rect((x + s * 0.42 - w * 0.9, y + s * 0.18, x + s * 0.42, y + s * 0.76), c)
    cv.rect((x + s * 0.84 - w * 0.9, y + s * 0.1, x + s * 0.84, y + s * 0.68), c)
    cv.polygon([(x + s * 0.42 - w * 0.9, y + s * 0.18), (x + s * 0.84 - w * 0.9, y + s * 0.08),
                (x + s * 0.84, y + s * 0.08), (x + s * 0.84, y + s * 0.24), (x + s * 0.42, y + s * 0.34),
                (x + s * 0.42 - w * 0.9, y + s * 0.34)], c)


def grid(cv, x, y, s, c, bg=None):
    a = s * 0.36
    for gx in (0.1, 0.54):
        for gy in (0.1, 0.54):
            cv.rect((x + s * gx, y + s * gy, x + s * gx + a, y + s * gy + a), c, radius=s * 0.06)


def tv(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.04, y + s * 0.12, x + s * 0.96, y + s * 0.74), c, radius=s * 0.08)
    cv.rect((x + s * 0.12, y + s * 0.2, x + s * 0.88, y + s * 0.66), bg, radius=s * 0.02)
    cv.rect((x + s * 0.42, y + s * 0.74, x + s * 0.58, y + s * 0.84), c)
    cv.rect((x + s * 0.26, y + s * 0.84, x + s * 0.74, y + s * 0.92), c, radius=s * 0.04)


def wave(cv, x, y, s, c, bg=None):
    """A sound wave: bars of a voice recording."""
    heights = [0.2, 0.45, 0.75, 0.5, 0.85, 0.4, 0.6, 0.25]
    bw = s * 0.075
    for i, hgt in enumerate(heights):
        bx = x + s * 0.1 + i * s * 0.105
        cy = y + s * 0.5
        cv.rect((bx, cy - s * hgt / 2, bx + bw, cy + s * hgt / 2), c, radius=bw / 2)


def speaker(cv, x, y, s, c, bg=None):
    cv.polygon([(x + s * 0.1, y + s * 0.36), (x + s * 0.3, y + s * 0.36), (x + s * 0.56, y + s * 0.12),
                (x + s * 0.56, y + s * 0.88), (x + s * 0.3, y + s * 0.64), (x + s * 0.1, y + s * 0.64)], c)
    w = max(0.8, s * 0.08)
    cv.arc((x + s * 0.42, y + s * 0.3, x + s * 0.82, y + s * 0.7), -50, 50, c, w)
    cv.arc((x + s * 0.36, y + s * 0.14, x + s * 0.98, y + s * 0.86), -50, 50, c, w)


def globe(cv, x, y, s, c, w=None):
    w = w or max(1.0, s * 0.09)
    box = (x + s * 0.08, y + s * 0.08, x + s * 0.92, y + s * 0.92)
    cv.ring(box, c, w)
    cv.arc((x + s * 0.3, y + s * 0.08, x + s * 0.7, y + s * 0.92), 0, 360, c, w)
    cv.line([(x + s * 0.1, y + s * 0.5), (x + s * 0.9, y + s * 0.5)], c, w, round_caps=False)
    cv.arc((x + s * 0.14, y - s * 0.1, x + s * 0.86, y + s * 0.4), 30, 150, c, w)
    cv.arc((x + s * 0.14, y + s * 0.6, x + s * 0.86, y + s * 1.1), 210, 330, c, w)


def gear(cv, x, y, s, c, bg):
    cx, cy = x + s / 2, y + s / 2
    teeth = 8
    pts = []
    for i in range(teeth * 4):
        a = math.radians(i * 360.0 / (teeth * 4) - 90 + 360.0 / (teeth * 8))
        r = s * (0.46 if (i % 4) in (0, 1) else 0.35)
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    cv.polygon(pts, c)
    cv.circle(cx, cy, s * 0.15, bg)


def folder(cv, x, y, s, c, front):
    cv.polygon([(x + s * 0.06, y + s * 0.2), (x + s * 0.38, y + s * 0.2), (x + s * 0.46, y + s * 0.3),
                (x + s * 0.94, y + s * 0.3), (x + s * 0.94, y + s * 0.84), (x + s * 0.06, y + s * 0.84)], c)
    cv.rect((x + s * 0.06, y + s * 0.38, x + s * 0.94, y + s * 0.84), front, radius=s * 0.05)


def chevron(cv, x, y, s, c, w=None):
    w = w or max(1.0, s * 0.16)
    cv.line([(x + s * 0.32, y + s * 0.18), (x + s * 0.68, y + s * 0.5), (x + s * 0.32, y + s * 0.82)], c, w)


def arrow(cv, x, y, s, c, up=True, w=None):
    w = w or max(1.0, s * 0.14)
    cx = x + s / 2
    if up:
        tip, tail = y + s * 0.14, y + s * 0.88
        cv.line([(cx, tail), (cx, tip + w * 0.5)], c, w)
        cv.line([(x + s * 0.22, y + s * 0.42), (cx, tip), (x + s * 0.78, y + s * 0.42)], c, w)
    else:
        tip, tail = y + s * 0.86, y + s * 0.12
        cv.line([(cx, tail), (cx, tip - w * 0.5)], c, w)
        cv.line([(x + s * 0.22, y + s * 0.58), (cx, tip), (x + s * 0.78, y + s * 0.58)], c, w)


def camera(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.06, y + s * 0.28, x + s * 0.94, y + s * 0.84), c, radius=s * 0.12)
    cv.polygon([(x + s * 0.32, y + s * 0.3), (x + s * 0.4, y + s * 0.16), (x + s * 0.6, y + s * 0.16),
                (x + s * 0.68, y + s * 0.3)], c)
    cv.circle(x + s * 0.5, y + s * 0.56, s * 0.19, bg)
    cv.circle(x + s * 0.5, y + s * 0.56, s * 0.11, c)


def info(cv, x, y, s, c, bg):
    cv.ellipse((x + s * 0.06, y + s * 0.06, x + s * 0.94, y + s * 0.94), c)
    cv.circle(x + s * 0.5, y + s * 0.3, s * 0.075, bg)
    cv.rect((x + s * 0.43, y + s * 0.43, x + s * 0.57, y + s * 0.76), bg, radius=s * 0.04)


def question(cv, x, y, s, c, bg):
    cv.ellipse((x + s * 0.06, y + s * 0.06, x + s * 0.94, y + s * 0.94), c)
    w = s * 0.12
    cv.arc((x + s * 0.33, y + s * 0.2, x + s * 0.67, y + s * 0.52), 190, 400, bg, w)
    cv.line([(x + s * 0.52, y + s * 0.5), (x + s * 0.5, y + s * 0.58)], bg, w)
    cv.circle(x + s * 0.5, y + s * 0.74, s * 0.07, bg)
