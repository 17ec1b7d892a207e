#!/usr/bin/env python3
"""Draws Peerview's icons and bitmaps: simple device figures on a 32-unit grid.

Run from this folder: python3 draw_images.py  (writes the .ico and .bmp files
beside it; the build takes the files as committed).
"""
import struct

# Colours (R, G, B).
INK = (40, 40, 48)
BLUE = (30, 90, 200)
LIGHT = (170, 205, 245)
GREY = (150, 150, 160)
PALE = (225, 225, 230)
GREEN = (40, 160, 70)
RED = (200, 50, 40)
ORANGE = (235, 140, 30)
WHITE = (255, 255, 255)
YELLOW = (245, 210, 40)


class Canvas:
    """Shapes given in units of a 32 x 32 grid, drawn at any size."""

    def __init__(self, size):
        self.size = size
        self.px = [[None] * size for _ in range(size)]

    def _span(self, a, b):
        s = self.size / 32.0
        return int(round(a * s)), max(int(round(a * s)) + 1, int(round(b * s)))

    def rect(self, x0, y0, x1, y1, colour):
        xa, xb = self._span(x0, x1)
        ya, yb = self._span(y0, y1)
        for y in range(max(0, ya), min(self.size, yb)):
            for x in range(max(0, xa), min(self.size, xb)):
                self.px[y][x] = colour

    def box(self, x0, y0, x1, y1, fill, edge=INK):
        self.rect(x0, y0, x1, y1, edge)
        self.rect(x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, fill)

    def disc(self, cx, cy, r, colour):
        s = self.size / 32.0
        for y in range(self.size):
            for x in range(self.size):
                if ((x + 0.5) / s - cx) ** 2 + ((y + 0.5) / s - cy) ** 2 <= r * r:
                    self.px[y][x] = colour

    def ring(self, cx, cy, r, colour, fill=None):
        self.disc(cx, cy, r, colour)
        self.disc(cx, cy, r - 1.8, fill)


def generic(c):
    c.box(6, 6, 26, 26, LIGHT)
    c.disc(16, 16, 4, BLUE)


def phone(c):
    c.box(10, 2, 22, 30, GREY)
    c.rect(12, 5, 20, 14, LIGHT)
    for row in range(3):
        for col in range(3):
            c.rect(12 + col * 3, 17 + row * 3, 14 + col * 3, 19 + row * 3, INK)


def desktop(c):
    """A desktop computer: a screen beside its tower, a keyboard in front."""
    c.box(1, 4, 21, 19, LIGHT)
    c.rect(9, 19, 13, 22, INK)
    c.box(23, 3, 31, 29, GREY)
    c.rect(25, 8, 29, 9.5, INK)
    c.disc(27, 24, 1.3, GREEN)
    c.box(1, 24, 21, 29, PALE)


def laptop(c):
    c.box(6, 5, 26, 19, LIGHT)
    c.rect(2, 20, 30, 25, GREY)
    c.rect(2, 25, 30, 27, INK)


def printer(c):
    c.box(9, 3, 23, 12, WHITE)
    c.box(3, 11, 29, 23, GREY)
    c.box(8, 20, 24, 29, WHITE)
    c.disc(25, 15, 1.5, GREEN)


def modem(c):
    c.box(3, 12, 29, 22, GREY)
    for i in range(4):
        c.disc(8 + i * 5, 17, 1.5, GREEN if i % 2 == 0 else RED)
    c.rect(15, 4, 17, 12, INK)


def headset(c):
    c.ring(16, 16, 12, INK)
    c.rect(2, 16, 30, 30, None)
    c.box(2, 15, 9, 26, BLUE)
    c.box(23, 15, 30, 26, BLUE)
    c.rect(7, 26, 9, 29, INK)
    c.rect(9, 28, 16, 30, INK)


def access_point(c):
    c.box(4, 18, 28, 27, GREY)
    c.rect(8, 4, 10, 18, INK)
    c.rect(22, 4, 24, 18, INK)
    c.disc(9, 4, 2, BLUE)
    c.disc(23, 4, 2, BLUE)
    c.disc(24, 22.5, 1.5, GREEN)


def keyboard(c):
    c.box(2, 9, 30, 24, PALE)
    for row in range(3):
        for col in range(6):
            c.rect(5 + col * 4, 12 + row * 3.5, 7 + col * 4, 14 + row * 3.5, INK)


def camera(c):
    c.box(3, 9, 29, 27, GREY)
    c.rect(10, 5, 19, 9, INK)
    c.ring(16, 18, 6.5, INK, LIGHT)
    c.disc(25, 12.5, 1.5, YELLOW)


def car(c):
    c.rect(4, 16, 28, 24, RED)
    c.rect(9, 9, 23, 16, RED)
    c.rect(11, 11, 21, 16, LIGHT)
    c.disc(10, 24, 3.5, INK)
    c.disc(22, 24, 3.5, INK)


def palm_sized(c):
    """A palm-sized PC: a tall screen over a row of buttons, its stylus beside."""
    c.box(6, 2, 23, 30, GREY)
    c.rect(9, 5, 20, 21, LIGHT)
    for i in range(3):
        c.disc(10.5 + i * 4, 25.5, 1.5, INK)
    c.rect(26, 4, 28, 28, INK)
    c.rect(26.5, 27, 27.5, 30, GREY)


def clamshell(c):
    """A handheld PC: a clamshell with its screen over a small keyboard."""
    c.box(5, 4, 27, 16, LIGHT)
    c.box(3, 17, 29, 28, PALE)
    for row in range(2):
        for col in range(5):
            c.rect(6 + col * 4.5, 20 + row * 3.5, 8.5 + col * 4.5, 22 + row * 3.5, INK)


def display(c):
    """A display: a wide flat screen on a foot."""
    c.box(2, 5, 30, 23, LIGHT)
    c.rect(5, 8, 14, 10, WHITE)
    c.rect(14.5, 23, 17.5, 27, INK)
    c.rect(9, 27, 23, 29, GREY)


def scanner(c):
    """A flatbed scanner: a flat box under its lid, the light bar across."""
    c.box(2, 10, 30, 16, PALE)
    c.box(2, 15, 30, 26, GREY)
    c.rect(5, 18, 27, 20, LIGHT)
    c.rect(14, 18, 16, 20, YELLOW)
    c.disc(26, 23, 1.3, GREEN)


def other(c):
    """Some other device: a box with an ellipsis."""
    c.box(4, 8, 28, 24, PALE)
    for i in range(3):
        c.disc(10 + i * 6, 16, 2, BLUE)


# By IconIndex: what each index stands for (2, 7 and 8 are for the user to
# choose in the properties page).
DEVICE_FIGURES = [
    ('miscellaneous', generic), ('phone', phone), ('laptop', laptop), ('computer', desktop),
    ('access-point', access_point), ('audio', headset), ('peripheral', keyboard), ('modem', modem),
    ('car', car), ('printer', printer), ('other', other), ('handheld', clamshell),
    ('palm-sized', palm_sized), ('display', display), ('camera', camera), ('scanner', scanner),
]


def program_icon(c):
    """A blue badge with a white rune of two crossed strokes."""
    c.disc(16, 16, 14, BLUE)
    c.rect(15, 5, 17.5, 27, WHITE)
    for i in range(6):
        c.rect(17 + i, 8 + i, 19 + i, 10 + i, WHITE)
        c.rect(17 + i, 22 - i, 19 + i, 24 - i, WHITE)
        c.rect(9 + i, 10 + i, 11 + i, 12 + i, WHITE)
        c.rect(9 + i, 22 - i, 11 + i, 24 - i, WHITE)


def ico_entry(figure, size):
    c = Canvas(size)
    figure(c)
    xor = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            p = c.px[y][x]
            xor += bytes((p[2], p[1], p[0], 255)) if p else bytes((0, 0, 0, 0))
    row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(row_bytes)
        for x in range(size):
            if c.px[y][x] is None:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def write_ico(path, figure, sizes=(16, 32)):
    images = [ico_entry(figure, s) for s in sizes]
    out = bytearray(struct.pack('<HHH', 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    open(path, 'wb').write(out)


def write_bmp24(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    open(path, 'wb').write(head + info + bytes(data))


def write_bmp1(path, width, height, bit):
    row = ((width + 31) // 32) * 4
    data = bytearray()
    for y in reversed(range(height)):
        line = bytearray(row)
        for x in range(width):
            if bit(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        data += line
    head = struct.pack('<2sIHHI', b'BM', 62 + len(data), 0, 0, 62)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, len(data), 3780, 3780, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    open(path, 'wb').write(head + info + palette + bytes(data))


def star(size):
    """The favourite mark: a yellow star in the lower left quarter, as a canvas."""
    c = Canvas(size)
    c.disc(8, 24, 7.5, INK)
    c.disc(8, 24, 6, YELLOW)
    c.rect(7, 19, 9, 29, ORANGE)
    c.rect(3, 23, 13, 25, ORANGE)
    return c


def toolbar_button(index, c):
    if index == 0:  # pair: two linked rings
        c.ring(11, 16, 7, BLUE)
        c.ring(21, 16, 7, GREEN)
    elif index == 1:  # properties: a sheet with lines
        c.box(6, 3, 26, 29, WHITE)
        for i in range(4):
            c.rect(10, 9 + i * 5, 22, 11 + i * 5, BLUE)
    elif index == 2:  # delete: a red cross
        for i in range(20):
            c.rect(5 + i, 5 + i, 9 + i, 9 + i, RED)
            c.rect(23 - i, 5 + i, 27 - i, 9 + i, RED)
    else:  # new devices: a lens over a device
        c.box(3, 10, 17, 28, LIGHT)
        c.ring(21, 12, 8, INK, PALE)
        c.rect(26, 17, 30, 30, INK)


def search_frame(index):
    """Frame `index` (0-11) of the search animation: a dot going round a handheld."""
    import math

    def figure(c):
        c.box(11, 8, 21, 24, LIGHT)
        angle = math.pi * 2 * index / 12 - math.pi / 2
        c.disc(16 + 12 * math.cos(angle), 16 + 12 * math.sin(angle), 3, BLUE)
    return figure


def wizard_header(x, y, width):
    """The wizard's header picture: a blue band fading to white, a lens on the right."""
    t = x / float(width)
    base = tuple(int(BLUE[i] + (WHITE[i] - BLUE[i]) * t) for i in range(3))
    cx, cy = width - 34, 30
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if 14 <= d <= 18:
        return INK
    if d < 14:
        return PALE
    if 10 <= y - cy + x - cx <= 14 and x > cx + 10 and y > cy + 10:
        return INK
    return base


def main():
    write_ico('peerview.ico', program_icon)
    for i in range(12):
        write_ico('search%02d.ico' % (i + 1), search_frame(i))
    for name, width in (('wizard_portrait', 240), ('wizard_landscape', 320), ('wizard_square', 240)):
        write_bmp24(name + '.bmp', width, 60, lambda x, y, w=width: wizard_header(x, y, w))
    for kind, figure in DEVICE_FIGURES:
        write_ico('device-%s.ico' % kind, figure)
    buttons = []
    for i in range(4):
        c = Canvas(16)
        toolbar_button(i, c)
        buttons.append(c)
    write_bmp24('toolbar.bmp', 64, 16, lambda x, y: buttons[x // 16].px[y][x % 16] or (192, 192, 192))
    for size, name in ((16, 'overlay_small'), (32, 'overlay_large')):
        c = star(size)
        write_bmp24(name + '.bmp', size, size, lambda x, y, c=c: c.px[y][x] or (0, 0, 0))
        # The mask is white (1) where the item's own image shows through.
        write_bmp1(name + '_mask.bmp', size, size, lambda x, y, c=c: c.px[y][x] is None)


if __name__ == '__main__':
    main()
