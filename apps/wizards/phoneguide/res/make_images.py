#!/usr/bin/env python3
"""Draws Phoneguide's bitmap and icon (run from this folder; the results are kept in the tree).

The file writers are Pairguide's, so both wizards draw the same way."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pairguide", "res"))
from make_images import bmp24, icon, mix, shape  # noqa: E402

PALE = (0xDC, 0xEB, 0xFA)


def picture(width, height):
    # A handheld on the left, a phone on the right, the link between them.
    def pixel(x, y):
        if 16 <= x < 56 and 8 <= y < 72:
            inner = 21 <= x < 51 and 14 <= y < 52
            return (0xF4, 0xF8, 0xFF) if inner else (0x2B, 0x3A, 0x55)
        if width - 46 <= x < width - 26 and 14 <= y < 70:
            inner = width - 43 <= x < width - 29 and 20 <= y < 38
            keys = width - 43 <= x < width - 29 and 44 <= y < 64 and (x + y) % 4 == 0
            return (0xE8, 0xF0, 0xE0) if inner else ((0x90, 0xA0, 0x90) if keys else (0x30, 0x40, 0x30))
        mid = height * 0.5 + 6 * math.sin((x - 60) / 10.0)
        if 62 <= x < width - 52 and abs(y - mid) < 1.6:
            return (0x00, 0x6B, 0xD6)
        return mix((0xFF, 0xFF, 0xFF), PALE, y / height)
    return pixel


def phone(u, v):
    body = 0.3 < u < 0.7 and 0.06 < v < 0.94
    screen = 0.37 < u < 0.63 and 0.16 < v < 0.45
    aerial = 0.58 < u < 0.66 and v <= 0.06
    return (body and not screen) or aerial


if __name__ == "__main__":
    with open("wizard.bmp", "wb") as f:
        f.write(bmp24(228, 80, picture(228, 80)))
    with open("phoneguide.ico", "wb") as f:
        f.write(icon(shape(phone, (0x00, 0x4E, 0xB0))))
