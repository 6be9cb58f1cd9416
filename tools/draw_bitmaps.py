#!/usr/bin/env python3
"""Draws the browser's own bitmaps and writes them as XPM data into res/bitmaps_data.cpp.

Tool bar 128 (14 images of 16 x 16 in one 224 x 16 strip), the splash picture 102
(210 x 170) and the file browser icons 132 (open folder), 133 (closed folder), 134
(document). Run it again after changing a picture.
"""
import os

PALETTE = {  # 16 colours
    ' ': 'None', '.': '#000000', 'w': '#FFFFFF', 'r': '#D02020', 'g': '#208020',
    'b': '#2040C0', 'y': '#F0D020', 'o': '#E08020', 'c': '#40A0E0', 'k': '#404040',
    'l': '#C0C0C0', 'd': '#808080', 'n': '#905020', 'p': '#8030A0', 's': '#80C0F0',
    'e': '#F0F0D0',
}


class Canvas:
    def __init__(self, w, h, fill=' '):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.set(x, y, c)
                elif fill:
                    self.set(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] != ' ':
                    self.set(ox + x, oy + y, other.px[y][x])


def icon(rows):
    c = Canvas(16, 16)
    for y, row in enumerate(rows):
        for x, ch in enumerate(row.ljust(16)):
            if ch != ' ':
                c.set(x, y, ch)
    return c


def goto_icon():  # curved arrow
    c = Canvas(16, 16)
    for x in range(3, 11):
        c.set(x, 4, 'g'); c.set(x, 5, 'g')
    for y in range(4, 13):
        c.set(2, y, 'g'); c.set(3, y, 'g')
    for i in range(5):
        c.line(10 + i, 1 + i, 10 + i, 8 - i, 'g')
    return c


def stop_icon():  # red cross
    c = Canvas(16, 16)
    for d in (-1, 0, 1):
        c.line(3 + d, 3, 12 + d, 12, 'r'); c.line(12 + d, 3, 3 + d, 12, 'r')
    return c


def page(c, lines=True):
    c.rect(3, 1, 12, 14, '.', 'w')
    if lines:
        for y in range(4, 13, 2):
            c.line(5, y, 10, y, 'd')
    return c


def reload_icon():  # page with circling arrows
    c = page(Canvas(16, 16), lines=False)
    for x, y in [(6, 4), (7, 3), (8, 3), (9, 4), (10, 5), (10, 6), (9, 10), (8, 11),
                 (7, 11), (6, 10), (5, 9), (5, 8)]:
        c.set(x, y, 'b')
    c.set(11, 4, 'b'); c.set(9, 6, 'b'); c.set(4, 10, 'b'); c.set(6, 8, 'b')
    return c


def arrow(left):
    c = Canvas(16, 16)
    for i in range(7):
        x = 2 + i if left else 13 - i
        c.line(x, 7 - i, x, 8 + i, 'b')
    for y in range(5, 11):
        if left:
            c.line(9, y, 13, y, 'b')
        else:
            c.line(2, y, 6, y, 'b')
    return c


def star_icon():
    c = Canvas(16, 16)
    pts = [(8, 1), (10, 6), (15, 6), (11, 9), (13, 14), (8, 11), (3, 14), (5, 9), (1, 6), (6, 6)]
    for i in range(len(pts)):
        c.line(*pts[i], *pts[(i + 1) % len(pts)], 'r')
    for y in range(5, 12):
        for x in range(4, 13):
            if abs(x - 8) + abs(y - 8) < 4 + (1 if y < 8 else 0):
                c.set(x, y, 'r')
    return c


def staircase_icon():  # arrow onto a staircase
    c = Canvas(16, 16)
    for s in range(4):
        c.rect(2 + s * 3, 13 - s * 3, 14, 14 - s * 3 + 1, 'n', 'o')
    c.line(2, 2, 7, 7, 'g'); c.line(7, 7, 7, 4, 'g'); c.line(7, 7, 4, 7, 'g')
    return c


def menu_icon():  # letter T with a question mark
    c = Canvas(16, 16)
    c.line(1, 2, 8, 2, 'k'); c.line(1, 3, 8, 3, 'k')
    c.line(4, 2, 4, 13, 'k'); c.line(5, 2, 5, 13, 'k')
    for x, y in [(10, 4), (11, 3), (12, 3), (13, 4), (13, 5), (12, 6), (11, 7), (11, 8),
                 (11, 11)]:
        c.set(x, y, 'b')
    return c


def door_icon():
    c = Canvas(16, 16)
    c.rect(3, 1, 12, 14, 'k', 'n')
    c.rect(5, 3, 10, 6, 'o'); c.rect(5, 8, 10, 12, 'o')
    c.set(10, 7, 'y'); c.set(11, 7, 'y')
    return c


def house_icon():
    c = Canvas(16, 16)
    for i in range(7):
        c.line(8 - i, 1 + i, 8 + i, 1 + i, 'r')
    c.rect(3, 8, 13, 14, 'k', 'e')
    c.rect(7, 10, 9, 14, 'k', 'n')
    return c


def toolbar():
    icons = [goto_icon(), stop_icon(), Canvas(16, 16), reload_icon(), arrow(True),
             arrow(False), Canvas(16, 16), star_icon(), page(Canvas(16, 16)),
             staircase_icon(), Canvas(16, 16), menu_icon(), door_icon(), house_icon()]
    strip = Canvas(224, 16)
    for i, ic in enumerate(icons):
        strip.blit(ic, i * 16, 0)
    return strip


FONT = {  # 5 x 7 capitals, digits and a few signs
    'A': '01110100011000111111100011000110001', 'B': '11110100011111010001100011000111110',
    'C': '01110100011000010000100001000101110', 'D': '11110100011000110001100011000111110',
    'E': '11111100001111010000100001000011111', 'F': '11111100001111010000100001000010000',
    'G': '01110100011000010111100011000101111', 'H': '10001100011111110001100011000110001',
    'I': '01110001000010000100001000010001110', 'K': '10001100101110010010100101000110001',
    'L': '10000100001000010000100001000011111', 'M': '10001110111010110001100011000110001',
    'N': '10001110011010110011100011000110001', 'O': '01110100011000110001100011000101110',
    'P': '11110100011111010000100001000010000', 'R': '11110100011111010100100101000110001',
    'S': '01111100000111000001000011000111110', 'T': '11111001000010000100001000010000100',
    'U': '10001100011000110001100011000101110', 'V': '10001100011000110001010100101000100',
    'W': '10001100011000110101101011101110001', 'X': '10001010100010001010100011000110001',
    'Y': '10001010100010000100001000010000100', '0': '01110100111010111001100011000101110',
    '1': '00100011000010000100001000010001110', '2': '01110100010000100110010001000011111',
    '.': '00000000000000000000000000110001100', '/': '00001000100010001000100001000000000',
    ':': '00000011000110000000011000110000000', '-': '00000000000111000000000000000000000',
    ' ': '0' * 35,
}


def text(c, x, y, s, colour, scale=1):
    for ch in s.upper():
        bits = FONT.get(ch, FONT[' '])
        for i, b in enumerate(bits):
            if b == '1':
                for dy in range(scale):
                    for dx in range(scale):
                        c.set(x + (i % 5) * scale + dx, y + (i // 5) * scale + dy, colour)
        x += 6 * scale
    return x


def splash():
    c = Canvas(210, 170, 'w')
    c.rect(0, 0, 209, 169, 'b')
    c.rect(1, 1, 208, 168, 's')
    # a lark over waves
    for i in range(5):
        y = 112 + i * 4
        for x in range(12, 198):
            if (x // 6 + i) % 2 == 0:
                c.set(x, y + ((x % 6) // 3), 'c')
    wing = [(70, 70), (85, 60), (100, 72), (115, 58), (130, 68)]
    for i in range(len(wing) - 1):
        for d in range(3):
            c.line(wing[i][0], wing[i][1] + d, wing[i + 1][0], wing[i + 1][1] + d, 'k')
    c.rect(97, 70, 103, 78, 'k', 'o')
    text(c, 35, 14, 'WAVELARK', 'b', 2)
    text(c, 85, 36, 'V 0.1', 'k')
    text(c, 21, 138, 'WAVELARK.EXAMPLE.ORG', 'g')
    text(c, 27, 152, 'VORNA DEVELOPMENT', 'p')
    return c


def folder(open_):
    c = Canvas(16, 16)
    c.rect(1, 3, 6, 5, 'n', 'y')
    c.rect(1, 5, 14, 13, 'n', 'y')
    if open_:
        for y in range(8, 14):
            c.line(3 + (13 - y) // 2, y, 15 - (13 - y) // 2, y, 'o')
    return c


def xpm(name, canvas):
    used = sorted({ch for row in canvas.px for ch in row})
    lines = [f'"{canvas.w} {canvas.h} {len(used)} 1"']
    lines += [f'"{ch} c {PALETTE[ch]}"' for ch in used]
    lines += ['"' + ''.join(row) + '"' for row in canvas.px]
    return f'const char* const {name}[] = {{\n' + ',\n'.join('    ' + l for l in lines) + ',\n    nullptr};\n'


def main():
    out = ['// Generated by tools/draw_bitmaps.py: the browser\'s own pictures as XPM text.',
           '#include "res/bitmaps_data.h"', '']
    for name, canvas in [('kToolBar128Xpm', toolbar()), ('kSplash102Xpm', splash()),
                         ('kFolderOpen132Xpm', folder(True)), ('kFolderClosed133Xpm', folder(False)),
                         ('kDocument134Xpm', page(Canvas(16, 16)))]:
        out.append(xpm(name, canvas))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, '..', 'res', 'bitmaps_data.cpp'), 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
