#!/usr/bin/env python3
"""Draws Pairguide's bitmaps and icons (run from this folder; the results are kept in the tree)."""
import math
import struct


def bmp24(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


DARK = (0x00, 0x1C, 0x6B)
LIGHT = (0x5A, 0x9B, 0xE6)
PALE = (0xDC, 0xEB, 0xFA)


def banner(height):
    # A pale band under the title with a wave that repeats every 100 pixels,
    # so tiles at any multiple of 100 join; dark text stays readable on it.
    def pixel(x, y):
        wave = height - 4 + 1.5 * math.sin(2 * math.pi * x / 100.0)
        if abs(y - wave) < 1.5:
            return LIGHT
        if y > wave:
            return mix(PALE, (0xFF, 0xFF, 0xFF), min(1.0, (y - wave) / 6.0))
        return mix((0xFF, 0xFF, 0xFF), PALE, y / max(1.0, wave))
    return pixel


def heading(width, height):
    # A handheld and a second device with the link between them.
    def pixel(x, y):
        if 20 <= x < 80 and 20 <= y < 130:
            inner = 28 <= x < 72 and 30 <= y < 100
            return (0xF4, 0xF8, 0xFF) if inner else (0x2B, 0x3A, 0x55)
        if width - 70 <= x < width - 30 and 45 <= y < 125:
            inner = width - 64 <= x < width - 36 and 55 <= y < 90
            return (0xE8, 0xF0, 0xE0) if inner else (0x44, 0x55, 0x44)
        mid = height * 0.45 + 8 * math.sin((x - 80) / 12.0)
        if 85 <= x < width - 75 and abs(y - mid) < 2:
            return (0x00, 0x6B, 0xD6)
        return mix((0xFF, 0xFF, 0xFF), PALE, y / height)
    return pixel


def icon(pixel_of):
    """An .ico with 16x16 and 32x32 32-bit images drawn by pixel_of(x, y, size) -> (r, g, b, a)."""
    images = []
    for size in (16, 32):
        xor = bytearray()
        for y in range(size - 1, -1, -1):
            for x in range(size):
                r, g, b, a = pixel_of(x, y, size)
                xor += bytes((b, g, r, a))
        mask_row = ((size + 31) // 32) * 4
        mask = bytearray()
        for y in range(size - 1, -1, -1):
            bits = 0
            row = bytearray(mask_row)
            for x in range(size):
                if pixel_of(x, y, size)[3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((size, info + bytes(xor) + bytes(mask)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def shape(inside, colour):
    def pixel_of(x, y, size):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        return colour + (255,) if inside(u, v) else (0, 0, 0, 0)
    return pixel_of


ICONS = {
    "wizard.ico": shape(lambda u, v: (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.2 and not (0.45 < u < 0.55 and v > 0.3),
                        (0x00, 0x4E, 0xB0)),
    "phone.ico": shape(lambda u, v: 0.3 < u < 0.7 and 0.08 < v < 0.92 and not (0.37 < u < 0.63 and 0.18 < v < 0.5),
                       (0x20, 0x30, 0x50)),
    "headset.ico": shape(lambda u, v: (0.3 < (u - 0.5) ** 2 + (v - 0.55) ** 2 * 1.2 < 0.16 and v < 0.6)
                         or (0.1 < u < 0.3 and 0.5 < v < 0.85) or (0.7 < u < 0.9 and 0.5 < v < 0.85)
                         or (0.12 < abs(u - 0.5) < 0.4 and 0.5 < v < 0.6 and False),
                         (0x30, 0x30, 0x30)),
    "printer.ico": shape(lambda u, v: (0.1 < u < 0.9 and 0.4 < v < 0.75) or (0.25 < u < 0.75 and 0.1 < v < 0.9),
                         (0x40, 0x40, 0x48)),
    "serial.ico": shape(lambda u, v: (0.15 < u < 0.85 and 0.3 < v < 0.7) and not (0.25 < u < 0.75 and 0.4 < v < 0.6)
                        or (0.35 < u < 0.45 and 0.45 < v < 0.55) or (0.55 < u < 0.65 and 0.45 < v < 0.55),
                        (0x2A, 0x5A, 0x2A)),
    "failure.ico": shape(lambda u, v: (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.2 and not (abs(u - v) < 0.1 or abs(u + v - 1) < 0.1),
                         (0xC0, 0x20, 0x20)),
}

if __name__ == "__main__":
    images = {
        "bramble3.bmp": (240, 26, banner(26)),
        "bramble4.bmp": (240, 26, banner(26)),
        "heading2.bmp": (230, 150, heading(230, 150)),
        "heading2hpc.bmp": (217, 150, heading(217, 150)),
    }
    for name, (w, h, pixel) in images.items():
        with open(name, "wb") as f:
            f.write(bmp24(w, h, pixel))
    for name, pixel_of in ICONS.items():
        with open(name, "wb") as f:
            f.write(icon(pixel_of))
