#!/usr/bin/env python3
"""Draws the screen captures of the demo bench (data/demo/images/).

The pictures are made here from scratch: a scope trace, a generator screen,
a meter reading in seven-segment digits and a power-supply screen. Run it
again after changing the drawings; the files are committed.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "demo", "images")


class Canvas:
    def __init__(self, width, height, colour):
        self.w, self.h = width, height
        self.px = [[colour] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = colour

    def dot(self, x, y, colour, size=1):
        self.rect(x, y, x + size, y + size, colour)

    def grid(self, x0, y0, x1, y1, cols, rows, colour):
        for i in range(cols + 1):
            x = x0 + (x1 - x0 - 1) * i // cols
            for y in range(y0, y1, 3):
                self.dot(x, y, colour)
        for j in range(rows + 1):
            y = y0 + (y1 - y0 - 1) * j // rows
            for x in range(x0, x1, 3):
                self.dot(x, y, colour)

    def trace(self, x0, x1, fn, colour):
        last = None
        for x in range(x0, x1):
            y = int(fn(x))
            if last is not None:
                for yy in range(min(last, y), max(last, y) + 1):
                    self.dot(x, yy, colour, 2)
            last = y

    # Seven-segment digits: a, b, c, d, e, f, g
    SEGMENTS = {"0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg",
                "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g", "+": "g"}

    def digits(self, text, x, y, size, colour):
        t = max(2, size // 5)
        for ch in text:
            if ch == ".":
                self.rect(x, y + 2 * size - t, x + t, y + 2 * size, colour)
                x += t * 3
                continue
            seg = self.SEGMENTS.get(ch, "")
            boxes = {"a": (x, y, x + size, y + t), "b": (x + size - t, y, x + size, y + size),
                     "c": (x + size - t, y + size, x + size, y + 2 * size),
                     "d": (x, y + 2 * size - t, x + size, y + 2 * size), "e": (x, y + size, x + t, y + 2 * size),
                     "f": (x, y, x + t, y + size), "g": (x, y + size - t // 2, x + size, y + size + t - t // 2)}
            for s in seg:
                self.rect(*boxes[s], colour)
            if ch == "+":
                self.rect(x + size // 2 - t // 2, y + size // 2, x + size // 2 + t - t // 2, y + 3 * size // 2, colour)
            x += size + t * 2

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(data)

    def bmp(self, path):
        stride = (self.w * 3 + 3) & ~3
        pixels = b""
        for row in reversed(self.px):
            line = bytes(c for r, g, b in row for c in (b, g, r))
            pixels += line + b"\x00" * (stride - len(line))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + pixels)


def scope():
    c = Canvas(320, 200, (8, 8, 16))
    c.rect(0, 0, 320, 14, (40, 40, 70))
    c.rect(4, 3, 60, 11, (230, 200, 40))
    c.rect(250, 3, 316, 11, (60, 160, 60))
    c.grid(10, 20, 310, 180, 10, 8, (70, 70, 90))
    c.trace(10, 310, lambda x: 100 - 55 * math.sin((x - 10) / 300 * 4 * math.pi), (240, 220, 40))
    c.trace(10, 310, lambda x: 150 - (20 if ((x - 10) // 38) % 2 else -15), (60, 200, 240))
    c.rect(0, 184, 320, 200, (30, 30, 50))
    for i in range(5):
        c.rect(6 + i * 63, 187, 62 + i * 63, 197, (70, 70, 110))
    c.png(os.path.join(OUT, "scope-dsox2002a.png"))


def generator():
    c = Canvas(320, 200, (235, 240, 245))
    c.rect(0, 0, 320, 18, (20, 90, 160))
    c.rect(8, 28, 200, 120, (255, 255, 255))
    c.grid(8, 28, 200, 120, 8, 4, (200, 205, 215))
    c.trace(8, 200, lambda x: 74 - 38 * math.sin((x - 8) / 192 * 2 * math.pi), (230, 170, 0))
    c.digits("1.000000", 12, 132, 14, (20, 20, 20))
    c.digits("5.000", 214, 40, 12, (20, 90, 160))
    c.digits("0.000", 214, 90, 12, (20, 90, 160))
    c.rect(0, 176, 320, 200, (60, 60, 70))
    c.png(os.path.join(OUT, "wavegen-33511b.png"))


def meter():
    c = Canvas(200, 96, (10, 20, 10))
    c.rect(0, 0, 200, 12, (30, 60, 30))
    c.digits("+1.234567", 8, 26, 16, (120, 255, 120))
    c.rect(8, 78, 60, 90, (40, 90, 40))
    c.bmp(os.path.join(OUT, "dmm-34461a.bmp"))


def supply():
    c = Canvas(200, 120, (0, 0, 0))
    for i, colour in enumerate([(240, 200, 0), (0, 200, 240), (240, 60, 200)]):
        x = 4 + i * 65
        c.rect(x, 4, x + 62, 14, colour)
        c.digits("12.00" if i < 2 else "5.00", x + 3, 24, 8, colour)
        c.digits("0.150", x + 3, 64, 8, colour)
    c.bmp(os.path.join(OUT, "psu-dp832.bmp"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    scope()
    generator()
    meter()
    supply()
