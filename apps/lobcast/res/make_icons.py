#!/usr/bin/env python3
"""Draws the transfer dialog's animation frames as 32x32 icons.

IDI_CARD0-9: a business card travelling from the left handheld to the right
one and a second card coming back. IDI_FX0-9: a page travelling from the
handheld to the right one along a beam. Run from this folder; the .ico files
are committed beside it.
"""
import struct

SIZE = 32
CLEAR = None
DARK = (40, 40, 48)
SCREEN = (120, 190, 230)
CARD = (250, 235, 160)
CARD_EDGE = (170, 120, 30)
PAGE = (255, 255, 255)
PAGE_EDGE = (60, 60, 60)
BEAM = (230, 80, 40)


def canvas():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def rect(img, x0, y0, x1, y1, fill, edge=None):
    for y in range(max(0, y0), min(SIZE, y1 + 1)):
        for x in range(max(0, x0), min(SIZE, x1 + 1)):
            on_edge = x in (x0, x1) or y in (y0, y1)
            img[y][x] = edge if (edge and on_edge) else fill


def handheld(img, x):
    rect(img, x, 8, x + 7, 27, DARK)
    rect(img, x + 1, 10, x + 6, 18, SCREEN)


def card_frame(n):
    img = canvas()
    handheld(img, 0)
    handheld(img, 24)
    # Frames 0-4: out to the right; 5-9: a card comes back to the left.
    t = n if n < 5 else 9 - n
    x = 6 + t * 3
    y = 4 if n < 5 else 20
    rect(img, x, y, x + 7, y + 5, CARD, CARD_EDGE)
    return img


def fx_frame(n):
    img = canvas()
    handheld(img, 0)
    handheld(img, 24)
    for x in range(9, 23, 2):
        img[22][x] = BEAM
    x = 7 + n * 2
    rect(img, x, 6 + (n % 2), x + 5, 13 + (n % 2), PAGE, PAGE_EDGE)
    return img


def write_icon(path, img):
    # 32-bit DIB with an AND mask (set bits = transparent), bottom-up rows.
    pixels = bytearray()
    mask = bytearray()
    for y in range(SIZE - 1, -1, -1):
        row_mask = 0
        for x in range(SIZE):
            c = img[y][x]
            if c is None:
                pixels += bytes((0, 0, 0, 0))
                row_mask |= 1 << (SIZE - 1 - x)
            else:
                pixels += bytes((c[2], c[1], c[0], 255))
        mask += row_mask.to_bytes(4, "big")
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + bytes(pixels) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    with open(path, "wb") as out:
        out.write(directory + image)


for n in range(10):
    write_icon(f"card{n}.ico", card_frame(n))
    write_icon(f"fx{n}.ico", fx_frame(n))
