#!/usr/bin/env python3
"""Draws the program's icon for the desktop's hicolor theme and writes it into res/desktop/:
wavelark.svg and wavelark-SIZE.png for the sizes below. A globe crossed by waves with a
lark flying over it. The same shapes make the SVG and the PNGs (drawn here with 4 x 4
samples a pixel, no libraries). Run it again after changing the picture.
"""
import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
UNIT = 256.0  # the drawing's own coordinates: 0..256 both ways

GLOBE = (124.0, 140.0, 104.0)  # centre x, centre y, radius
RIM = 9.0
# Each wave: base line y, amplitude, wave length, phase, stroke width, colour.
WAVES = [
    (92.0, 9.0, 92.0, 0.0, 13.0, (150, 205, 250)),
    (140.0, 11.0, 104.0, 1.3, 15.0, (255, 255, 255)),
    (188.0, 9.0, 92.0, 2.6, 13.0, (150, 205, 250)),
]
# The lark: a bird in flight over the globe's upper right, two arched wings (quadratic
# curves from wing tip to body), thick at the body and thin at the tips.
def bird_outline():
    def curve(p0, p1, p2, t):
        return tuple((1 - t) ** 2 * a + 2 * (1 - t) * t * b + t * t * c
                     for a, b, c in zip(p0, p1, p2))
    wings = [((134, 66), (160, 14), (196, 62)), ((196, 62), (224, 2), (254, 42))]
    upper, lower = [], []
    steps = 12
    for n, (p0, p1, p2) in enumerate(wings):
        for i in range(steps + (n == 1)):
            t = i / steps
            x, y = curve(p0, p1, p2, t)
            body = t if n == 0 else 1 - t  # 1 at the body
            upper.append((x, y))
            lower.append((x, y + 6 + 24 * body ** 1.4))
    return upper + lower[::-1]


BIRD = bird_outline()
BIRD_COLOUR = (240, 138, 36)
BIRD_EDGE = (120, 60, 10)
GLOBE_COLOUR = (42, 111, 214)
RIM_COLOUR = (24, 70, 150)


def wave_y(wave, x):
    base, amp, length, phase, _, _ = wave
    return base + amp * math.sin(2 * math.pi * x / length + phase)


def wave_distance(wave, x, y):
    base, amp, length, phase, _, _ = wave
    k = 2 * math.pi / length
    slope = amp * k * math.cos(k * x + phase)
    return abs(y - wave_y(wave, x)) / math.sqrt(1 + slope * slope)


def inside_polygon(points, x, y):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def segment_distance(p, a, b):
    ax, ay = a
    bx, by = b
    px, py = p
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def colour_at(x, y):
    """The colour (r, g, b, a) of drawing point (x, y); a is 0 or 255."""
    cx, cy, r = GLOBE
    edge = 3.0
    if inside_polygon(BIRD, x, y):
        near = min(segment_distance((x, y), BIRD[i], BIRD[(i + 1) % len(BIRD)])
                   for i in range(len(BIRD)))
        return BIRD_EDGE + (255,) if near < edge else BIRD_COLOUR + (255,)
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return (0, 0, 0, 0)
    if d > r - RIM:
        return RIM_COLOUR + (255,)
    for wave in WAVES:
        if wave_distance(wave, x, y) <= wave[4] / 2:
            return wave[5] + (255,)
    return GLOBE_COLOUR + (255,)


def render(size, samples=4):
    rows = []
    step = UNIT / size
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * step
                    y = (py + (sy + 0.5) / samples) * step
                    r, g, b, a = colour_at(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(alpha)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b''.join(b'\0' + row for row in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def hexcolour(c):
    return '#%02x%02x%02x' % c


def svg():
    cx, cy, r = GLOBE
    waves = []
    for wave in WAVES:
        points = ' '.join('%.1f,%.1f' % (x, wave_y(wave, x)) for x in range(0, 257, 4))
        waves.append('    <polyline points="%s" fill="none" stroke="%s" stroke-width="%g"/>'
                     % (points, hexcolour(wave[5]), wave[4]))
    bird = ' '.join('%.1f,%.1f' % p for p in BIRD)
    return '\n'.join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
        'viewBox="0 0 256 256">',
        '  <title>Wavelark</title>',
        '  <defs><clipPath id="globe"><circle cx="%g" cy="%g" r="%g"/></clipPath></defs>'
        % (cx, cy, r - RIM),
        '  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx, cy, r, hexcolour(RIM_COLOUR)),
        '  <circle cx="%g" cy="%g" r="%g" fill="%s"/>'
        % (cx, cy, r - RIM, hexcolour(GLOBE_COLOUR)),
        '  <g clip-path="url(#globe)">',
        *waves,
        '  </g>',
        '  <polygon points="%s" fill="%s" stroke="%s" stroke-width="6" '
        'stroke-linejoin="round" paint-order="stroke"/>'
        % (bird, hexcolour(BIRD_COLOUR), hexcolour(BIRD_EDGE)),
        '</svg>',
        ''])


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res', 'desktop')
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, 'wavelark.svg'), 'w') as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(out, 'wavelark-%d.png' % size), 'wb') as f:
            f.write(png(size, render(size, 4 if size > 64 else 6)))


if __name__ == '__main__':
    main()
