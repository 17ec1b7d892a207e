#!/usr/bin/env python3
"""Draws Catchbox's icons and its header bitmap.

The icons are 16x16 and 32x32, 32-bit with alpha: an inbox tray (the
program, 101, and reception, 124 and 118), an open folder with a beam (file
sharing, 102 and 180) and a small card (the contacts list, 179). The header
(104) is a 640x40 band with the inbox tray at its left, drawn at the
window's top left: as wide as the widest screen, so no screen shows its end. Run from this
folder; the files are committed beside it.
"""
import struct

CLEAR = None
INK = (40, 48, 64)
TRAY = (70, 130, 200)
TRAY_LIGHT = (150, 195, 240)
PAPER = (255, 255, 255)
FOLDER = (240, 200, 90)
FOLDER_EDGE = (150, 110, 20)
BEAM = (230, 90, 40)
CARD = (250, 235, 160)
CARD_EDGE = (170, 120, 30)


def canvas(w, h):
    return [[CLEAR] * w for _ in range(h)]


def rect(img, x0, y0, x1, y1, fill, edge=None):
    h, w = len(img), len(img[0])
    for y in range(max(0, y0), min(h, y1 + 1)):
        for x in range(max(0, x0), min(w, x1 + 1)):
            on_edge = x in (x0, x1) or y in (y0, y1)
            img[y][x] = edge if (edge and on_edge) else fill


def tray(img, s, ox=0, oy=0):
    """An inbox tray with a sheet dropping in, scaled to s (16 or 32)."""
    k = s / 16
    p = lambda v: int(round(v * k))
    rect(img, ox + p(4), oy + p(1), ox + p(11), oy + p(8), PAPER, INK)
    for y in (3, 5):
        rect(img, ox + p(6), oy + p(y), ox + p(9), oy + p(y), INK)
    rect(img, ox + p(1), oy + p(8), ox + p(14), oy + p(14), TRAY, INK)
    rect(img, ox + p(5), oy + p(9), ox + p(10), oy + p(10), TRAY_LIGHT)


def folder(img, s):
    k = s / 16
    p = lambda v: int(round(v * k))
    rect(img, p(1), p(4), p(6), p(6), FOLDER, FOLDER_EDGE)
    rect(img, p(1), p(6), p(12), p(14), FOLDER, FOLDER_EDGE)
    for i in range(p(5)):
        x, y = p(10) + i, p(5) - i // 2
        rect(img, x, y, x, y + max(1, p(1)) - 1, BEAM)
    rect(img, p(14), p(1), p(15), p(3), BEAM)


def card(img, s):
    k = s / 16
    p = lambda v: int(round(v * k))
    rect(img, p(1), p(3), p(14), p(12), CARD, CARD_EDGE)
    rect(img, p(3), p(5), p(6), p(9), TRAY, INK)
    for y in (6, 8, 10):
        rect(img, p(8), p(y), p(12), p(y), INK)


def bgra(img, keep_alpha):
    rows = []
    for row in reversed(img):
        for px in row:
            if px is None:
                rows.append(struct.pack("<BBBB", 0, 0, 0, 0 if keep_alpha else 255))
            else:
                rows.append(struct.pack("<BBBB", px[2], px[1], px[0], 255))
    return b"".join(rows)


def icon_image(img):
    s = len(img)
    pixels = bgra(img, True)
    mask_row = ((s + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(img):
        bits = bytearray(mask_row)
        for x, px in enumerate(row):
            if px is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, s, s * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + bytes(mask)


def write_icon(path, draw):
    images = []
    for s in (16, 32):
        img = canvas(s, s)
        draw(img, s)
        images.append((s, icon_image(img)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in images:
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    open(path, "wb").write(out)


def write_bitmap(path, img):
    h, w = len(img), len(img[0])
    pixels = bytearray()
    for row in reversed(img):
        for px in row:
            px = px or (255, 255, 255)
            pixels += bytes((px[2], px[1], px[0]))
        pixels += bytes((4 - (w * 3) % 4) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    open(path, "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 54) + header + pixels)


def header_band():
    w, h = 640, 40
    img = canvas(w, h)
    for y in range(h):
        shade = 235 - y * 2
        rect(img, 0, y, w - 1, y, (shade - 60, shade - 20, shade))
    rect(img, 0, h - 2, w - 1, h - 1, INK)
    tray(img, 32, 6, 4)
    for i in range(20):
        rect(img, 46 + i * 30, 18, 60 + i * 30, 19, TRAY_LIGHT)
    return img


if __name__ == "__main__":
    write_icon("catchbox.ico", tray)
    write_icon("share.ico", folder)
    write_icon("contact.ico", card)
    write_bitmap("header.bmp", header_band())
