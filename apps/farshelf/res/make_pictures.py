#!/usr/bin/env python3
"""Draws Farshelf's pictures: the command-bar strips (four 16x16 images:
connect, disconnect, send, receive), the program icon (a handheld beside a
shelf of folders) and the Working dialog's animation frames IDI_FX0-9 (a
folder travelling between two handhelds). Run from this folder; the files
are committed beside it.
"""
import struct

GREY = (192, 192, 192)
DARK = (40, 40, 48)
SCREEN = (120, 190, 230)
FOLDER = (240, 200, 80)
FOLDER_EDGE = (150, 110, 20)
GREEN = (40, 160, 60)
RED = (200, 50, 40)
BLUE = (40, 90, 200)


def canvas(w, h, fill=None):
    return [[fill] * w for _ in range(h)]


def rect(img, x0, y0, x1, y1, fill, edge=None):
    for y in range(max(0, y0), min(len(img), y1 + 1)):
        for x in range(max(0, x0), min(len(img[0]), x1 + 1)):
            on_edge = x in (x0, x1) or y in (y0, y1)
            img[y][x] = edge if (edge and on_edge) else fill


def folder(img, x, y, w=7, h=5):
    rect(img, x, y, x + 2, y, FOLDER_EDGE)
    rect(img, x, y + 1, x + w, y + h, FOLDER, FOLDER_EDGE)


def arrow(img, x, y, right, color):
    for i in range(6):
        img[y][x + i] = color
    tip = x + 5 if right else x
    step = -1 if right else 1
    for d in (1, 2):
        img[y - d][tip + step * d] = color
        img[y + d][tip + step * d] = color


def button(kind):
    img = canvas(16, 16, GREY)
    if kind in (0, 1):  # connect / disconnect: two plugs, joined or apart
        gap = 0 if kind == 1 else 3
        rect(img, 1, 6, 6 - gap, 9, DARK)
        rect(img, 9 + gap, 6, 14, 9, DARK)
        if kind == 1:
            rect(img, 7, 7, 8, 8, GREEN)
        else:
            img[3][7] = RED
            img[12][8] = RED
    else:  # send / receive: a folder and an arrow
        folder(img, 4, 1, 8, 6)
        arrow(img, 5, 12, kind == 2, BLUE if kind == 2 else GREEN)
    return img


def strip(scale):
    images = [button(k) for k in range(4)]
    size = 16 * scale
    img = canvas(64 * scale, size)
    for k, b in enumerate(images):
        for y in range(size):
            for x in range(size):
                img[y][k * size + x] = b[y // scale][x // scale]
    return img


def write_bmp(path, img):
    h, w = len(img), len(img[0])
    row_bytes = (w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            c = img[y][x] or GREY
            row += bytes((c[2], c[1], c[0]))
        row += bytes(row_bytes - len(row))
        pixels += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + header + pixels)


def handheld(img, x):
    rect(img, x, 8, x + 7, 27, DARK)
    rect(img, x + 1, 10, x + 6, 18, SCREEN)


def app_icon():
    img = canvas(32, 32)
    handheld(img, 2)
    rect(img, 13, 6, 30, 28, (150, 100, 60))
    for shelf_y in (13, 21, 28):
        rect(img, 13, shelf_y, 30, shelf_y, (90, 60, 30))
    folder(img, 15, 7, 6, 4)
    folder(img, 23, 15, 6, 4)
    folder(img, 15, 22, 6, 4)
    return img


def fx_frame(n):
    img = canvas(32, 32)
    handheld(img, 0)
    handheld(img, 24)
    x = 7 + n * 2
    folder(img, x, 4 + (n % 3), 7, 5)
    return img


def write_icon(path, img):
    size = len(img)
    pixels = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row_mask = 0
        for x in range(size):
            c = img[y][x]
            if c is None:
                pixels += bytes((0, 0, 0, 0))
                row_mask |= 1 << (size - 1 - x)
            else:
                pixels += bytes((c[2], c[1], c[0], 255))
        mask += row_mask.to_bytes(4, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + bytes(pixels) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    with open(path, "wb") as out:
        out.write(directory + image)


if __name__ == "__main__":
    write_bmp("buttons_tall.bmp", strip(1))
    write_bmp("buttons_wide.bmp", strip(1))
    write_icon("farshelf.ico", app_icon())
    for n in range(10):
        write_icon("fx%d.ico" % n, fx_frame(n))
