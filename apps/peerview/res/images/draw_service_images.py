#!/usr/bin/env python3
"""Draws the services page's entry bitmaps (20 x 20, doubled on high-resolution screens): one figure per service class.

Run from this folder: python3 draw_service_images.py  (writes service_NNN.bmp beside it).
"""
from draw_images import (Canvas, access_point, desktop, fax, generic, handheld, headset, modem, phone, printer,
                         write_bmp24)

BACKGROUND = (255, 255, 255)
FIGURES = {
    220: generic,       # no services known
    221: modem,         # serial port
    222: access_point,  # LAN access
    223: phone,         # dial-up networking
    224: handheld,      # IrMC synchronisation
    225: handheld,      # object push
    226: desktop,       # file transfer
    227: handheld,      # IrMC synchronisation command
    228: fax,           # fax
    229: printer,       # hardcopy cable replacement
    230: generic,       # any other service
    231: headset,       # headset
}


def main():
    for number, figure in FIGURES.items():
        c = Canvas(20)
        figure(c)
        write_bmp24('service_%d.bmp' % number, 20, 20, lambda x, y, c=c: c.px[y][x] or BACKGROUND)


if __name__ == '__main__':
    main()
