#!/usr/bin/python3
"""Draws Movalto's pictures (icons, button bitmaps, backgrounds) in one style.

Usage: make_art.py <output folder> [--sheet <contact sheet.png>]

Everything is drawn at 4x and scaled down, so edges are smooth at every size.
Button bitmaps whose see-through parts are a key colour get their soft edges
mixed with the dialog face, since a key colour is all or nothing.

Files written (names are what the resource scripts refer to):
  Movalto.ico                  the program icon
  icon_<id>.ico                24 x 24 icons of the file-list buttons, 16 x 16 crop arrows (1198 to 1201)
  bmp_<id>.bmp                 three-state button bitmaps (24-bit, keyed)
  notifier_214.bmp             the taskbar notifier's skin (240 x 100)
  hand_133.cur                 the hand cursor
  caption_212.cur              the movie editor's cursor over a caption
  tabs_<id>.bmp                the movie editor's tab strip, one per selected tab (203 to 205)
  category_<n>.png             16 x 16 category icons (n = icon index 0..17)
  profile_<n>.png              35 x 35 profile icons (n = icon index 0..71)
  menu_arrow.png               10 x 10 arrow of the category list
  ScreenBackground.bmp         the preview area while nothing plays
  ScreenGuid.bmp               the picture in the file list's place while it is empty
  basic_bk.jpg                 the movie editor's placement backdrop when the video's still cannot be read
"""
import colorsys
import os
import sys

from PIL import Image, ImageDraw

import glyphs as g
from style import (ACCENT, ACCENT_DARK, ACCENT_DEEP, ACCENT_LIGHT, ACCENT_PALE, FACE, INK, INK_SOFT, KEY_BLUE,
                   KEY_MAGENTA, KEY_NOTIFIER, PAPER, WARM, WARM_DARK, WHITE, Canvas, darker, keyed, lighter,
                   mix, save_bmp24, save_cur, save_ico)

ACCENT_TOP = (38, 132, 214)
ACCENT_BOTTOM = (18, 78, 160)


# ---------------------------------------------------------------------------
# Program icon

def app_icon(size):
    cv = Canvas(size, size)
    cv.rect((size * 0.04, size * 0.04, size * 0.96, size * 0.96), cv.gradient(ACCENT_TOP, ACCENT_BOTTOM),
            radius=size * 0.2)
    # A play triangle turning into an arrow: "convert and play".
    cv.polygon([(size * 0.36, size * 0.26), (size * 0.36, size * 0.74), (size * 0.76, size * 0.5)], WHITE)
    cv.rect((size * 0.2, size * 0.42, size * 0.36, size * 0.58), WHITE)
    return cv.result()


# ---------------------------------------------------------------------------
# Category and profile pictures

def category_colour(index):
    """Cool hues from teal to violet, neighbours apart; the recent list and
    the list of everything are slate."""
    if index in (0, 17):
        return (84, 100, 136)
    order = [0, 8, 3, 11, 6, 14, 1, 9, 4, 12, 7, 15, 2, 10, 5, 13]
    k = order[(index - 1) % 16]
    hue = (182 + k * 5.5) / 360.0
    sat = 0.70 if k % 2 == 0 else 0.62
    val = 0.74 if k % 3 else 0.80
    r, gr, b = colorsys.hsv_to_rgb(hue, sat, val)
    return (int(r * 255), int(gr * 255), int(b * 255))


CATEGORY_GLYPHS = [
    g.clock, g.handheld, g.disc, lambda cv, x, y, s, c, bg: g.disc(cv, x, y, s, c, bg, ring=True), g.film,
    g.clapper, g.play_window, g.reel, g.layers, g.bolt,
    lambda cv, x, y, s, c, bg: (g.phone(cv, x - s * 0.12, y, s, c, bg), g.signal(cv, x + s * 0.06, y, s, c)),
    g.film_strip, lambda cv, x, y, s, c, bg: g.phone(cv, x, y, s, c, bg, buttons=True), g.music_player, g.tablet,
    g.gamepad, g.note, g.grid,
]


def tile(cv, box, colour, radius):
    x0, y0, x1, y1 = box
    cv.rect(box, cv.gradient(lighter(colour, 0.18), darker(colour, 0.08), box), radius=radius)
    # A hairline of the tile's own darker tone keeps it crisp on white.
    cv.frame(box, darker(colour, 0.25) + (110,), width=0.5 if (x1 - x0) < 20 else 0.75, radius=radius)


def category_icon(index):
    colour = category_colour(index)
    cv = Canvas(16, 16)
    tile(cv, (0.5, 0.5, 15.5, 15.5), colour, 3.5)
    CATEGORY_GLYPHS[index](cv, 3, 3, 10, WHITE, colour)
    return cv.result()


def mic(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.36, y + s * 0.06, x + s * 0.64, y + s * 0.6), c, radius=s * 0.14)
    cv.arc((x + s * 0.22, y + s * 0.2, x + s * 0.78, y + s * 0.72), 0, 180, c, max(0.8, s * 0.08))
    cv.rect((x + s * 0.46, y + s * 0.72, x + s * 0.54, y + s * 0.88), c)
    cv.rect((x + s * 0.3, y + s * 0.86, x + s * 0.7, y + s * 0.94), c, radius=s * 0.03)


def smartphone_wide(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.04, y + s * 0.26, x + s * 0.96, y + s * 0.74), c, radius=s * 0.1)
    cv.rect((x + s * 0.16, y + s * 0.33, x + s * 0.84, y + s * 0.67), bg, radius=s * 0.02)


def qwerty_phone(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.2, y + s * 0.04, x + s * 0.8, y + s * 0.96), c, radius=s * 0.1)
    cv.rect((x + s * 0.28, y + s * 0.12, x + s * 0.72, y + s * 0.46), bg, radius=s * 0.02)
    for r in range(3):
        for k in range(4):
            kx = x + s * (0.28 + k * 0.115)
            ky = y + s * (0.56 + r * 0.11)
            cv.rect((kx, ky, kx + s * 0.08, ky + s * 0.07), bg, radius=s * 0.015)


def tiles_phone(cv, x, y, s, c, bg):
    g.phone(cv, x, y, s, c, bg)
    for r in range(3):
        for k in range(2):
            kx = x + s * (0.37 + k * 0.14)
            ky = y + s * (0.2 + r * 0.18)
            cv.rect((kx, ky, kx + s * 0.11, ky + s * 0.14), c)


def wide_player(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.16, y + s * 0.04, x + s * 0.84, y + s * 0.96), c, radius=s * 0.1)
    cv.rect((x + s * 0.24, y + s * 0.12, x + s * 0.76, y + s * 0.6), bg, radius=s * 0.03)
    cv.rect((x + s * 0.4, y + s * 0.7, x + s * 0.6, y + s * 0.86), bg, radius=s * 0.04)


def console_box(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.12, y + s * 0.22, x + s * 0.88, y + s * 0.78), c, radius=s * 0.1)
    cv.rect((x + s * 0.22, y + s * 0.44, x + s * 0.62, y + s * 0.5), bg, radius=s * 0.02)
    cv.circle(x + s * 0.74, y + s * 0.47, s * 0.06, bg)


def remote(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.34, y + s * 0.04, x + s * 0.66, y + s * 0.96), c, radius=s * 0.12)
    cx = x + s * 0.5
    a = s * 0.035
    cv.rect((cx - a * 2.4, y + s * 0.22 - a, cx + a * 2.4, y + s * 0.22 + a), bg)
    cv.rect((cx - a, y + s * 0.22 - a * 2.4, cx + a, y + s * 0.22 + a * 2.4), bg)
    cv.circle(cx, y + s * 0.44, s * 0.06, bg)
    cv.circle(cx, y + s * 0.7, s * 0.035, bg)
    cv.circle(cx, y + s * 0.8, s * 0.035, bg)


def small_player(cv, x, y, s, c, bg):
    cv.rect((x + s * 0.26, y + s * 0.1, x + s * 0.74, y + s * 0.9), c, radius=s * 0.1)
    cv.rect((x + s * 0.33, y + s * 0.18, x + s * 0.67, y + s * 0.46), bg, radius=s * 0.02)
    cv.ring((x + s * 0.37, y + s * 0.55, x + s * 0.63, y + s * 0.81), bg, max(0.8, s * 0.06))


def player_with_play(cv, x, y, s, c, bg):
    g.music_player(cv, x, y, s, c, bg)
    g.play(cv, x + s * 0.4, y + s * 0.17, s * 0.22, c)


# Icon index -> (category whose colour it takes, glyph, label). The indexes
# are the ones the profile files name.
PROFILE_ICONS = {
    0: (1, g.handheld, "MPEG-4"), 1: (1, g.handheld, "H.264"), 2: (1, g.tv, "TV"),
    3: (2, g.disc, "DVD"), 4: (2, g.disc, "VOB"),
    5: (3, lambda cv, x, y, s, c, bg: g.disc(cv, x, y, s, c, bg, ring=True), "VCD"),
    6: (3, lambda cv, x, y, s, c, bg: g.disc(cv, x, y, s, c, bg, ring=True), "SVCD"),
    7: (4, g.film, "H.264"), 8: (4, g.film, "MPEG-4"), 9: (6, g.play_window, "HD"),
    10: (5, g.clapper, "XviD"), 11: (5, g.clapper, "DivX"), 12: (5, g.clapper, "H.264"), 13: (5, g.clapper, "MJPEG"),
    14: (6, g.play_window, "WMV"), 15: (7, g.reel, "MOV"), 16: (8, g.layers, "MKV"), 17: (9, g.bolt, "FLV"),
    18: (10, CATEGORY_GLYPHS[10], "3GP"), 19: (10, CATEGORY_GLYPHS[10], "3G2"),
    20: (11, g.film_strip, "MPEG-1"), 21: (11, g.film_strip, "MPEG-2"),
    22: (12, lambda cv, x, y, s, c, bg: g.phone(cv, x, y, s, c, bg, buttons=True), None),
    23: (12, g.phone, None), 24: (12, smartphone_wide, None), 25: (12, qwerty_phone, None),
    26: (12, tiles_phone, None),
    27: (13, g.music_player, None), 28: (13, g.phone, None), 29: (13, g.tv, None),
    30: (14, small_player, None), 31: (14, wide_player, None), 32: (14, g.tablet, None),
    33: (14, player_with_play, None), 34: (14, small_player, "MP4"),
    35: (15, g.gamepad, None), 36: (15, console_box, None), 37: (15, remote, None),
    38: (16, g.note, "AAC"), 39: (16, g.speaker, "AC3"), 40: (16, g.note, "MP3"), 41: (16, g.note, "WMA"),
    42: (16, g.note, "OGG"), 43: (16, g.wave, "WAV"), 44: (16, mic, "VOICE"),
}
PROFILE_ICON_COUNT = 72


def profile_icon(index):
    category, glyph, label = PROFILE_ICONS.get(index, (4, g.film, None))
    colour = category_colour(category)
    cv = Canvas(35, 35)
    m = cv.shape_mask(lambda d, p: d.rounded_rectangle([p(1.5), p(1.5), p(33.5) - 1, p(33.5) - 1], radius=p(7),
                                                        fill=255))
    cv.shadow(m, offset=(0, 0.8), blur=0.8, alpha=60)
    tile(cv, (1.5, 1, 33.5, 33), colour, 7)
    # A soft sheen on the upper half, the way light falls on a tile.
    cv.rect((2.5, 1.8, 32.5, 15), (255, 255, 255, 26), radius=6)
    if label:
        glyph(cv, 8.5, 4.5, 18, WHITE, colour)
        cv.text(17.5, 27.2, label, WHITE, 8.2, bold=True, condensed=True, max_width=28)
    else:
        glyph(cv, 6.5, 6, 22, WHITE, colour)
    return cv.result()


def menu_arrow():
    cv = Canvas(10, 10)
    g.chevron(cv, 0.5, 0, 10, INK_SOFT, w=1.5)
    return cv.result()


# ---------------------------------------------------------------------------
# Button bitmaps

def toolbar_button(glyph, state, size=32):
    """A flat toolbar button: the glyph alone, on a pale rounded plate under
    the mouse, on a deeper one while pressed (and one pixel lower)."""
    cv = Canvas(size, size)
    dy = 1 if state == "pressed" else 0
    if state == "over":
        cv.rect((1, 1, size - 1, size - 1), ACCENT_PALE, radius=6)
        cv.frame((1, 1, size - 1, size - 1), lighter(ACCENT, 0.55), width=1, radius=6)
        colour = ACCENT
    elif state == "pressed":
        cv.rect((1, 1, size - 1, size - 1), lighter(ACCENT, 0.62), radius=6)
        cv.frame((1, 1, size - 1, size - 1), lighter(ACCENT, 0.35), width=1, radius=6)
        colour = ACCENT_DEEP
    else:
        colour = ACCENT_DARK
    plate = {"over": ACCENT_PALE, "pressed": lighter(ACCENT, 0.62)}.get(state, FACE)
    glyph(cv, 6, 6 + dy, size - 12, colour, plate)
    return cv.result()


def glyph_about(cv, x, y, s, c, bg):
    g.info(cv, x, y, s, c, bg)


def glyph_help(cv, x, y, s, c, bg):
    g.question(cv, x, y, s, c, bg)


def glyph_home(cv, x, y, s, c, bg):
    g.globe(cv, x + s * 0.02, y + s * 0.02, s * 0.96, c, w=max(1.4, s * 0.085))


def glyph_console(cv, x, y, s, c, bg):
    g.handheld(cv, x, y - s * 0.02, s, c, bg)
    g.play(cv, x + s * 0.41, y + s * 0.38, s * 0.2, c)


def glyph_settings(cv, x, y, s, c, bg):
    g.gear(cv, x, y, s, c, bg)


def glyph_burn(cv, x, y, s, c, bg):
    g.disc(cv, x, y, s, c, bg, ring=True)


def pill_button(colour, state, glyph, width=96, height=36):
    cv = Canvas(width, height)
    base = {"over": lighter(colour, 0.12), "pressed": darker(colour, 0.12)}.get(state, colour)
    dy = 1 if state == "pressed" else 0
    box = (1, 1 + dy, width - 1, height - 2 + dy)
    if state != "pressed":
        m = cv.shape_mask(lambda d, p: d.rounded_rectangle([p(1), p(1), p(width - 1) - 1, p(height - 2) - 1],
                                                            radius=p(height / 2 - 1), fill=255))
        cv.shadow(m, offset=(0, 1), blur=0.8, alpha=70)
    cv.rect(box, cv.gradient(lighter(base, 0.14), darker(base, 0.1), box), radius=(height - 3) / 2)
    cv.rect((box[0] + 3, box[1] + 2, box[2] - 3, box[1] + (box[3] - box[1]) / 2), (255, 255, 255, 30),
            radius=(height - 8) / 2)
    glyph(cv, width / 2, (box[1] + box[3]) / 2)
    return cv.result()


def start_glyph(cv, cx, cy):
    # The program's "convert and play" mark, large.
    s = 20
    cv.polygon([(cx - s * 0.1, cy - s * 0.5), (cx - s * 0.1, cy + s * 0.5), (cx + s * 0.62, cy)], WHITE)
    cv.rect((cx - s * 0.62, cy - s * 0.15, cx - s * 0.1, cy + s * 0.15), WHITE, radius=1)


def stop_glyph(cv, cx, cy):
    cv.rect((cx - 7, cy - 7, cx + 7, cy + 7), WHITE, radius=2.5)


def preview_button(kind, width=24, height=22):
    cv = Canvas(width, height)
    c = ACCENT_DARK
    cx, cy = width / 2, height / 2
    if kind == "play":
        cv.polygon([(cx - 5, cy - 7), (cx - 5, cy + 7), (cx + 7, cy)], c)
    elif kind == "pause":
        cv.rect((cx - 6, cy - 7, cx - 1.5, cy + 7), c, radius=1.2)
        cv.rect((cx + 1.5, cy - 7, cx + 6, cy + 7), c, radius=1.2)
    elif kind == "stop":
        cv.rect((cx - 6.5, cy - 6.5, cx + 6.5, cy + 6.5), c, radius=2)
    elif kind == "snapshot":
        g.camera(cv, cx - 9, cy - 9, 18, c, FACE)
    return cv.result()


# ---------------------------------------------------------------------------
# File-list icons

def list_icon(kind, size=24):
    cv = Canvas(size, size)
    s = size
    if kind in ("add", "edit", "delete"):
        g.film(cv, -s * 0.06, 0, s * 0.86, INK_SOFT, WHITE)
        if kind == "add":
            cv.circle(s * 0.72, s * 0.72, s * 0.27, ACCENT)
            cv.rect((s * 0.72 - s * 0.16, s * 0.72 - s * 0.045, s * 0.72 + s * 0.16, s * 0.72 + s * 0.045), WHITE)
            cv.rect((s * 0.72 - s * 0.045, s * 0.72 - s * 0.16, s * 0.72 + s * 0.045, s * 0.72 + s * 0.16), WHITE)
        elif kind == "delete":
            cv.circle(s * 0.72, s * 0.72, s * 0.27, WARM)
            cv.rect((s * 0.72 - s * 0.16, s * 0.72 - s * 0.045, s * 0.72 + s * 0.16, s * 0.72 + s * 0.045), WHITE)
        else:
            # A pencil across the frame.
            cv.circle(s * 0.72, s * 0.72, s * 0.27, ACCENT)
            cv.line([(s * 0.6, s * 0.84), (s * 0.84, s * 0.6)], WHITE, s * 0.1)
            cv.polygon([(s * 0.55, s * 0.89), (s * 0.57, s * 0.79), (s * 0.65, s * 0.87)], WHITE)
    elif kind == "up":
        cv.circle(s / 2, s / 2, s * 0.46, ACCENT)
        g.arrow(cv, s * 0.22, s * 0.2, s * 0.56, WHITE, up=True, w=s * 0.1)
    elif kind == "down":
        cv.circle(s / 2, s / 2, s * 0.46, ACCENT)
        g.arrow(cv, s * 0.22, s * 0.24, s * 0.56, WHITE, up=False, w=s * 0.1)
    elif kind == "folder":
        g.folder(cv, 0, s * 0.02, s, ACCENT_DARK, ACCENT_LIGHT)
    return cv.result()


def burn_icon(kind, size):
    """The burn dialog's button icons: burn, cancel, browse, information, refresh."""
    cv = Canvas(size, size)
    s = size
    if kind == "burn":
        g.disc(cv, 0, 0, s, ACCENT, WHITE, ring=True)
        g.bolt(cv, s * 0.5, s * 0.42, s * 0.55, WARM)
    elif kind == "cancel":
        cv.circle(s / 2, s / 2, s * 0.46, WARM)
        cv.line([(s * 0.32, s * 0.32), (s * 0.68, s * 0.68)], WHITE, s * 0.12)
        cv.line([(s * 0.68, s * 0.32), (s * 0.32, s * 0.68)], WHITE, s * 0.12)
    elif kind == "browse":
        g.folder(cv, 0, s * 0.02, s, ACCENT_DARK, ACCENT_LIGHT)
        g.disc(cv, s * 0.42, s * 0.42, s * 0.56, INK_SOFT, WHITE)
    elif kind == "info":
        g.info(cv, 0, 0, s, ACCENT, WHITE)
    elif kind == "refresh":
        cv.circle(s / 2, s / 2, s * 0.46, ACCENT)
        cv.arc((s * 0.24, s * 0.24, s * 0.76, s * 0.76), 20, 300, WHITE, s * 0.11)
        cv.polygon([(s * 0.8, s * 0.22), (s * 0.8, s * 0.5), (s * 0.54, s * 0.38)], WHITE)
    return cv.result()


def help_strip():
    """The card footer's image strip: 16 x 16 cells, a question mark and an
    information mark, magenta where nothing is drawn."""
    cv = Canvas(32, 16)
    g.question(cv, 0, 0, 16, ACCENT, WHITE)
    g.info(cv, 16, 0, 16, ACCENT, WHITE)
    return cv.result()


# ---------------------------------------------------------------------------
# Cursor

def hand_cursor():
    """A pointing hand, white with a dark outline; hot spot at the tip."""
    size = 32
    cv = Canvas(size, size)

    def hand(d, p):
        d.rounded_rectangle([p(9.5), p(1.5), p(14.5), p(18)], radius=p(2.5), fill=255)   # index finger
        d.rounded_rectangle([p(14), p(9), p(18.5), p(19)], radius=p(2.2), fill=255)      # middle
        d.rounded_rectangle([p(18), p(10.5), p(22.5), p(20)], radius=p(2.2), fill=255)   # ring
        d.rounded_rectangle([p(22), p(12), p(26), p(21)], radius=p(2), fill=255)         # little
        d.rounded_rectangle([p(9.5), p(15), p(26), p(28.5)], radius=p(5), fill=255)      # palm
        d.polygon([(p(10.5), p(27)), (p(4), p(18.5)), (p(5.2), p(15.5)), (p(8), p(16)), (p(11), p(20))],
                  fill=255)                                                              # thumb
    m = cv.shape_mask(hand)
    cv.shadow(m, offset=(1, 1), blur=0.8, alpha=70)
    cv.paint(cv.outline_mask(m, 1.1), INK)
    cv.paint(m, WHITE)
    for x in (14.25, 18.25, 22.1):
        cv.line([(x, 15.5), (x, 19.5)], INK_SOFT, 0.8)
    return cv.result(), (12, 2)


# ---------------------------------------------------------------------------
# Notifier skin, backgrounds

def notifier_skin():
    w, h = 240, 100
    cv = Canvas(w, h)
    m = cv.shape_mask(lambda d, p: d.rounded_rectangle([p(0), p(0), p(w) - 1, p(h) - 1], radius=p(8), fill=255))
    cv.paint(m, cv.gradient(WHITE, (236, 244, 253)))
    cv.frame((0, 0, w, h), lighter(ACCENT, 0.35), width=1.5, radius=8)
    # The accent bar along the left edge carries the program's mark.
    cv.rect((5, 6, 23, h - 6), cv.gradient(ACCENT_TOP, ACCENT_BOTTOM), radius=5)
    cv.polygon([(11, 12), (11, 22), (19, 17)], WHITE)
    # The bottom is left plain: a long notice runs on into it.
    img = cv.result()
    # The window region is cut where the key colour is: outside the rounded
    # card, with hard edges.
    return keyed(img, KEY_NOTIFIER, matte=WHITE, threshold=128)


def lit_screen(w, h, top, bottom, glow, strength, blur, light):
    """A canvas of a dark vertical gradient with a soft light in the middle,
    like an idle screen; `glow` is the light's box in fractions of the size."""
    from PIL import ImageFilter
    cv = Canvas(w, h, scale=2)
    cv.rect((0, 0, w, h), cv.gradient(top, bottom))
    sw, sh = cv.img.size
    mask = Image.new("L", cv.img.size, 0)
    ImageDraw.Draw(mask).ellipse([sw * glow[0], sh * glow[1], sw * glow[2], sh * glow[3]], fill=strength)
    cv.paint(mask.filter(ImageFilter.GaussianBlur(blur)), light)
    return cv


def screen_background():
    w, h = 320, 240
    cv = lit_screen(w, h, (34, 44, 62), (16, 21, 32), (0.1, 0.05, 0.9, 0.95), 60, 60, (70, 110, 170))
    cx, cy = w / 2, h / 2
    cv.ring((cx - 34, cy - 34, cx + 34, cy + 34), (255, 255, 255, 70), 3)
    cv.polygon([(cx - 11, cy - 17), (cx - 11, cy + 17), (cx + 19, cy)], (255, 255, 255, 80))
    # Film perforations along top and bottom.
    for x in range(8, w, 20):
        cv.rect((x, 6, x + 10, 13), (255, 255, 255, 18), radius=2)
        cv.rect((x, h - 13, x + 10, h - 6), (255, 255, 255, 18), radius=2)
    return cv.result().convert("RGB")


def screen_guide():
    """Shown where the file list goes while it is empty: a drop area with a
    film going down into a tray, and a plus for "add"."""
    from PIL import ImageChops
    w, h = 680, 195
    cv = Canvas(w, h, scale=2)
    cv.rect((0, 0, w, h), cv.gradient(WHITE, (238, 245, 253)))
    # Dashed rounded frame of the drop area.
    box = (14, 12, w - 14, h - 14)
    m, d = cv.mask()
    p = cv._p
    d.rounded_rectangle([p(box[0]), p(box[1]), p(box[2]) - 1, p(box[3]) - 1], radius=p(14), outline=255,
                        width=int(p(2)))
    dash = Image.new("L", cv.img.size, 0)
    dd = ImageDraw.Draw(dash)
    step = p(14)
    x = 0
    while x < cv.img.size[0] + cv.img.size[1]:
        dd.polygon([(x, 0), (x + step * 0.55, 0), (x + step * 0.55 - cv.img.size[1], cv.img.size[1]),
                    (x - cv.img.size[1], cv.img.size[1])], fill=255)
        x += step
    cv.paint(ImageChops.multiply(m, dash), lighter(ACCENT, 0.45))
    cx, cy = w / 2, h / 2
    # A film going down into an open tray, with the arrows of its way.
    g.film(cv, cx - 30, cy - 64, 60, ACCENT_DARK, WHITE)
    g.arrow(cv, cx + 40, cy - 58, 36, ACCENT_LIGHT, up=False, w=4.5)
    g.arrow(cv, cx - 76, cy - 58, 36, ACCENT_LIGHT, up=False, w=4.5)
    front = [(cx - 80, cy - 2), (cx + 80, cy - 2), (cx + 70, cy + 40), (cx - 70, cy + 40)]
    cv.polygon([(cx - 70, cy - 10), (cx + 70, cy - 10), (cx + 80, cy - 2), (cx - 80, cy - 2)],
               lighter(ACCENT, 0.7))
    cv.polygon(front, cv.gradient(lighter(ACCENT, 0.45), lighter(ACCENT, 0.6), (0, cy - 2, w, cy + 40)))
    cv.line([(cx - 80, cy - 2), (cx + 80, cy - 2)], ACCENT, 3)
    # Plus badge: "add".
    bx, by = cx, cy + 19
    cv.circle(bx, by, 14, WHITE)
    cv.circle(bx, by, 11.5, ACCENT_DARK)
    cv.rect((bx - 6.5, by - 1.6, bx + 6.5, by + 1.6), WHITE, radius=1)
    cv.rect((bx - 1.6, by - 6.5, bx + 1.6, by + 6.5), WHITE, radius=1)
    return cv.result().convert("RGB")


# ---------------------------------------------------------------------------
# Movie editor

def placement_backdrop():
    """Stands in for the video's still on the watermark page: a calm frame
    with the thirds and the safe areas marked, so captions and pictures can
    still be placed sensibly. No text: it shows in every language."""
    w, h = 640, 400
    cv = lit_screen(w, h, (62, 88, 118), (28, 40, 58), (0.15, 0.1, 0.85, 0.9), 70, 80, (120, 160, 206))
    for i in (1, 2):
        cv.line([(w * i / 3, 0), (w * i / 3, h)], (255, 255, 255, 30), 1, round_caps=False)
        cv.line([(0, h * i / 3), (w, h * i / 3)], (255, 255, 255, 30), 1, round_caps=False)
    # Title-safe frame, and the corners of the action-safe area outside it.
    cv.frame((w * 0.1, h * 0.1, w * 0.9, h * 0.9), (255, 255, 255, 46), 1)
    x0, y0, x1, y1 = w * 0.05, h * 0.05, w * 0.95, h * 0.95
    arm = 26
    for cx, cy, dx, dy in ((x0, y0, 1, 1), (x1, y0, -1, 1), (x0, y1, 1, -1), (x1, y1, -1, -1)):
        cv.line([(cx + dx * arm, cy), (cx, cy), (cx, cy + dy * arm)], (255, 255, 255, 110), 2)
    cx, cy = w / 2, h / 2
    cv.line([(cx - 12, cy), (cx + 12, cy)], (255, 255, 255, 80), 1.5)
    cv.line([(cx, cy - 12), (cx, cy + 12)], (255, 255, 255, 80), 1.5)
    return cv.result().convert("RGB")


def editor_button(kind, state, width=24, height=22):
    """The editor's playback and mark buttons: the glyph on a pale plate under
    the mouse and a deeper one while pressed."""
    cv = Canvas(width, height)
    dy = 1 if state == "pressed" else 0
    if state in ("over", "pressed"):
        plate = ACCENT_PALE if state == "over" else lighter(ACCENT, 0.62)
        cv.rect((1, 1, width - 1, height - 1), plate, radius=4)
        cv.frame((1, 1, width - 1, height - 1), lighter(ACCENT, 0.45), width=1, radius=4)
    c = ACCENT_DEEP if state == "pressed" else (ACCENT if state == "over" else ACCENT_DARK)
    cx, cy = width / 2, height / 2 + dy
    if kind == "play":
        cv.polygon([(cx - 5, cy - 7), (cx - 5, cy + 7), (cx + 7, cy)], c)
    elif kind == "pause":
        cv.rect((cx - 6, cy - 7, cx - 1.5, cy + 7), c, radius=1.2)
        cv.rect((cx + 1.5, cy - 7, cx + 6, cy + 7), c, radius=1.2)
    elif kind == "mark_in":
        # A bracket opening to the right, with a small arrow into it.
        cv.rect((cx - 7, cy - 8, cx - 4.5, cy + 8), c)
        cv.rect((cx - 7, cy - 8, cx - 1, cy - 5.5), c)
        cv.rect((cx - 7, cy + 5.5, cx - 1, cy + 8), c)
        cv.polygon([(cx, cy - 4.5), (cx, cy + 4.5), (cx + 7, cy)], c)
    elif kind == "mark_out":
        cv.rect((cx + 4.5, cy - 8, cx + 7, cy + 8), c)
        cv.rect((cx + 1, cy - 8, cx + 7, cy - 5.5), c)
        cv.rect((cx + 1, cy + 5.5, cx + 7, cy + 8), c)
        cv.polygon([(cx - 7, cy - 4.5), (cx - 7, cy + 4.5), (cx, cy)], c)
    elif kind == "capture":
        g.camera(cv, cx - 9, cy - 9, 18, c, plate if state in ("over", "pressed") else FACE)
    return cv.result()


TAB_COUNT = 3


def tab_strip(selected, width=288, height=30):
    """The whole strip with one tab raised in the accent colour. The program
    writes the tabs' names over it, in the language in use."""
    cv = Canvas(width, height)
    tab_w = width / TAB_COUNT
    cv.rect((0, height - 2, width, height), ACCENT_DARK)
    for i in range(TAB_COUNT):
        x0, x1 = i * tab_w + 1, (i + 1) * tab_w - 1
        if i == selected:
            box = (x0, 2, x1, height - 1)
            cv.rect(box, cv.gradient(lighter(ACCENT, 0.1), ACCENT_DARK, box), radius=5)
            cv.rect((x0, height - 8, x1, height - 1), ACCENT_DARK)
        else:
            box = (x0, 6, x1, height - 2)
            cv.rect(box, lighter(ACCENT, 0.78), radius=5)
            cv.frame(box, lighter(ACCENT, 0.45), width=1, radius=5)
    return cv.result()


def crop_arrow(direction, size=16):
    cv = Canvas(size, size)
    s = size
    c = ACCENT_DARK
    if direction == "up":
        cv.polygon([(s * 0.5, s * 0.15), (s * 0.9, s * 0.72), (s * 0.1, s * 0.72)], c)
    elif direction == "down":
        cv.polygon([(s * 0.5, s * 0.85), (s * 0.9, s * 0.28), (s * 0.1, s * 0.28)], c)
    elif direction == "left":
        cv.polygon([(s * 0.15, s * 0.5), (s * 0.72, s * 0.1), (s * 0.72, s * 0.9)], c)
    else:
        cv.polygon([(s * 0.85, s * 0.5), (s * 0.28, s * 0.1), (s * 0.28, s * 0.9)], c)
    return cv.result()


def caption_cursor():
    """A four-way move cross with a small "T": a caption is dragged here.
    Hot spot in the centre."""
    size = 32
    cv = Canvas(size, size)
    c = 16
    for colour, w in ((WHITE, 4.5), (INK, 2)):
        cv.line([(c, 4), (c, 28)], colour, w)
        cv.line([(4, c), (28, c)], colour, w)
    for colour, grow in ((WHITE, 1.6), (INK, 0)):
        cv.polygon([(c, 1 - grow), (c - 5 - grow, 7), (c + 5 + grow, 7)], colour)
        cv.polygon([(c, 31 + grow), (c - 5 - grow, 25), (c + 5 + grow, 25)], colour)
        cv.polygon([(1 - grow, c), (7, c - 5 - grow), (7, c + 5 + grow)], colour)
        cv.polygon([(31 + grow, c), (25, c - 5 - grow), (25, c + 5 + grow)], colour)
    cv.rect((19, 19, 29, 21.5), ACCENT_DARK)
    cv.rect((22.8, 19, 25.2, 30), ACCENT_DARK)
    return cv.result(), (16, 16)


# ---------------------------------------------------------------------------
# Output

def contact_sheet(entries, path):
    """Every picture at twice its size on the dialog face, with its name."""
    from style import font
    cell_w, pad = 180, 10
    rows = []
    row, row_w, row_h = [], 0, 0
    for name, img in entries:
        scale = 2 if img.size[0] <= 160 else 1
        shown = img.convert("RGBA").resize((img.size[0] * scale, img.size[1] * scale), Image.NEAREST)
        cw = max(cell_w, shown.size[0] + pad * 2)
        ch = shown.size[1] + 30
        if row and row_w + cw > 1400:
            rows.append((row, row_h))
            row, row_w, row_h = [], 0, 0
        row.append((name, shown, cw))
        row_w += cw
        row_h = max(row_h, ch)
    if row:
        rows.append((row, row_h))
    total_h = sum(hh for _, hh in rows) + pad * 2
    sheet = Image.new("RGB", (1400, total_h), FACE)
    d = ImageDraw.Draw(sheet)
    f = font(11, bold=False)
    y = pad
    for row, hh in rows:
        x = pad
        for name, shown, cw in row:
            sheet.paste(shown, (x + (cw - shown.size[0]) // 2 - pad, y), shown)
            d.text((x, y + shown.size[1] + 4), name, fill=INK, font=f)
            x += cw
        y += hh
    sheet.save(path)


def main():
    args = sys.argv[1:]
    sheet = None
    if "--sheet" in args:
        i = args.index("--sheet")
        sheet = args[i + 1]
        del args[i:i + 2]
    out = args[0]
    os.makedirs(out, exist_ok=True)
    shown = []

    def put(name, img, key=None):
        # The sheet shows keyed bitmaps as the program does: key pixels let
        # the dialog face through.
        if key is not None:
            img = img.convert("RGBA")
            px = img.load()
            for yy in range(img.size[1]):
                for xx in range(img.size[0]):
                    if px[xx, yy][:3] == key:
                        px[xx, yy] = FACE + (255,)
        shown.append((name, img))

    sizes = [16, 24, 32, 48, 64, 256]
    icons = [app_icon(n) for n in sizes]
    icons[-1].save(os.path.join(out, "Movalto.ico"), sizes=[(n, n) for n in sizes], append_images=icons[:-1],
                   bitmap_format="bmp")
    put("Movalto 48", icons[3])

    for ident, kind in ((152, "add"), (153, "edit"), (154, "delete"), (155, "down"), (156, "up"),
                        (158, "folder")):
        img = list_icon(kind)
        save_ico([img], os.path.join(out, "icon_%d.ico" % ident))
        put("icon %d" % ident, img)
    # The console file dialog's browse button.
    img = list_icon("folder", 16)
    save_ico([img], os.path.join(out, "icon_174.ico"))
    put("icon 174", img)

    # Three states: (over, normal, pressed) ids, glyph, key.
    toolbar = [((135, 134, 136), glyph_about), ((144, 143, 145), glyph_help), ((147, 146, 148), glyph_home),
               ((177, 176, 178), glyph_console), ((185, 184, 183), glyph_burn), ((221, 220, 222), glyph_settings)]
    for (over, normal, pressed), glyph in toolbar:
        for ident, state in ((over, "over"), (normal, "normal"), (pressed, "pressed")):
            img = keyed(toolbar_button(glyph, state), KEY_BLUE)
            save_bmp24(img, os.path.join(out, "bmp_%d.bmp" % ident))
            put("bmp %d" % ident, img, KEY_BLUE)

    for ident, state in ((131, "over"), (130, "normal"), (132, "pressed")):
        img = keyed(pill_button(ACCENT, state, start_glyph), KEY_MAGENTA)
        save_bmp24(img, os.path.join(out, "bmp_%d.bmp" % ident))
        put("bmp %d" % ident, img, KEY_MAGENTA)
    for ident, state in ((898, "over"), (897, "normal"), (899, "pressed")):
        img = keyed(pill_button(WARM, state, stop_glyph), KEY_MAGENTA)
        save_bmp24(img, os.path.join(out, "bmp_%d.bmp" % ident))
        put("bmp %d" % ident, img, KEY_MAGENTA)

    for ident, kind in ((169, "play"), (168, "pause"), (167, "stop"), (175, "snapshot")):
        img = keyed(preview_button(kind), KEY_MAGENTA)
        save_bmp24(img, os.path.join(out, "bmp_%d.bmp" % ident))
        put("bmp %d" % ident, img, KEY_MAGENTA)

    # Movie editor: (over, normal, pressed) ids per button; the normal
    # pictures 169, 168 and 175 are the main window's.
    editor_buttons = [((196, None, 195), "play"), ((192, None, 198), "pause"), ((194, 189, 193), "mark_in"),
                      ((190, 188, 191), "mark_out"), ((199, None, None), "capture")]
    for ids, kind in editor_buttons:
        for ident, state in zip(ids, ("over", "normal", "pressed")):
            if ident is None:
                continue
            img = keyed(editor_button(kind, state), KEY_MAGENTA)
            save_bmp24(img, os.path.join(out, "bmp_%d.bmp" % ident))
            put("bmp %d" % ident, img, KEY_MAGENTA)
    for i in range(3):
        img = keyed(tab_strip(i), KEY_MAGENTA)
        save_bmp24(img, os.path.join(out, "tabs_%d.bmp" % (203 + i)))
        put("tabs %d" % (203 + i), img, KEY_MAGENTA)
    for ident, direction in ((1198, "up"), (1199, "down"), (1200, "left"), (1201, "right")):
        img = crop_arrow(direction)
        save_ico([img], os.path.join(out, "icon_%d.ico" % ident))
        put("icon %d" % ident, img)
    # One size each, the size the button shows: the large buttons take 32, the two small ones 16.
    for ident, kind, size in ((180, "burn", 32), (181, "cancel", 32), (182, "browse", 32), (895, "info", 16),
                              (896, "refresh", 16)):
        img = burn_icon(kind, size)
        save_ico([img], os.path.join(out, "icon_%d.ico" % ident))
        put("icon %d" % ident, img)
    img = keyed(help_strip(), KEY_MAGENTA)
    save_bmp24(img, os.path.join(out, "bmp_187.bmp"))
    put("bmp 187", img, KEY_MAGENTA)
    cursor, hotspot = caption_cursor()
    save_cur(cursor, hotspot, os.path.join(out, "caption_212.cur"))
    put("cursor 212", cursor)

    img = notifier_skin()
    save_bmp24(img, os.path.join(out, "notifier_214.bmp"))
    put("bmp 214", img, KEY_NOTIFIER)

    cursor, hotspot = hand_cursor()
    save_cur(cursor, hotspot, os.path.join(out, "hand_133.cur"))
    put("cursor 133", cursor)

    for n in range(18):
        img = category_icon(n)
        img.save(os.path.join(out, "category_%d.png" % n))
        put("category %d" % n, img)
    img = menu_arrow()
    img.save(os.path.join(out, "menu_arrow.png"))
    put("arrow", img)
    for n in range(PROFILE_ICON_COUNT):
        img = profile_icon(n)
        img.save(os.path.join(out, "profile_%d.png" % n))
        if n < 46:
            put("profile %d" % n, img)

    img = screen_background()
    save_bmp24(img, os.path.join(out, "ScreenBackground.bmp"))
    put("ScreenBackground.bmp", img)
    img = screen_guide()
    save_bmp24(img, os.path.join(out, "ScreenGuid.bmp"))
    put("ScreenGuid.bmp", img)
    img = placement_backdrop()
    img.save(os.path.join(out, "basic_bk.jpg"), "JPEG", quality=90)
    put("basic_bk.jpg", img)

    if sheet:
        contact_sheet(shown, sheet)


if __name__ == "__main__":
    main()
