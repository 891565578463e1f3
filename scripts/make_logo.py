#!/usr/bin/env python3
"""Draws the application's logo, app/TolvexLogo.png (727 x 573, 8-bit RGBA).

The about box scales the picture into its logo label, so plain shapes on a
transparent background are all it needs. Only the standard library is used,
so the picture can be redrawn on any machine:

    python3 scripts/make_logo.py [output.png]
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 727, 573
CX, CY = WIDTH / 2.0, HEIGHT / 2.0

NAVY = (20, 48, 110)
CYAN = (0, 170, 210)
WHITE = (255, 255, 255)


def coverage(distance_inside):
    """Anti-aliased coverage of a pixel whose centre lies the given distance
    inside an edge (negative: outside)."""
    return max(0.0, min(1.0, distance_inside + 0.5))


def inside_box(x, y, left, top, right, bottom):
    return min(x - left, right - x, y - top, bottom - y)


def blend(under, over, alpha):
    """Source-over of a straight-alpha colour onto a straight-alpha pixel."""
    (r0, g0, b0, a0), (r1, g1, b1) = under, over
    a = alpha + a0 * (1.0 - alpha)
    if a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda c0, c1: (c1 * alpha + c0 * a0 * (1.0 - alpha)) / a
    return (mix(r0, r1), mix(g0, g1), mix(b0, b1), a)


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    radius = ((px - CX) ** 2 + (py - CY) ** 2) ** 0.5
    colour = (0.0, 0.0, 0.0, 0.0)
    colour = blend(colour, NAVY, coverage(275.0 - radius))
    ring = min(radius - 240.0, 252.0 - radius)
    colour = blend(colour, CYAN, coverage(ring))
    bar = inside_box(px, py, CX - 150, CY - 140, CX + 150, CY - 80)
    stem = inside_box(px, py, CX - 34, CY - 140, CX + 34, CY + 160)
    colour = blend(colour, WHITE, coverage(max(bar, stem)))
    r, g, b, a = colour
    return bytes((round(r), round(g), round(b), round(a * 255.0)))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "app", "TolvexLogo.png")
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter type None
        for x in range(WIDTH):
            rows += pixel(x, y)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
           + png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))
    with open(target + ".tmp", "wb") as out:
        out.write(png)
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
