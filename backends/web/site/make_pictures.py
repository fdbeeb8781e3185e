#!/usr/bin/env python3
"""Draws the site's icons as PNG files into a folder.

The motif is the product's own: a photo frame with a round face hole over a warm gradient.
Usage: make_pictures.py OUT_DIR
"""
import math
import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def icon(size, maskable):
    # Maskable icons keep their content inside the middle 80 %, and fill the whole square.
    inset = 0.0 if maskable else 0.04
    radius = 0.0 if maskable else 0.22
    scale = 0.8 if maskable else 1.0

    def pixel(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        # Rounded square mask, anti-aliased over one pixel.
        alpha = 1.0
        if not maskable:
            cx = min(max(u, inset + radius), 1 - inset - radius)
            cy = min(max(v, inset + radius), 1 - inset - radius)
            d = math.hypot(u - cx, v - cy) - radius
            alpha = min(max(0.5 - d * size, 0.0), 1.0)
        colour = mix((106, 92, 255), (255, 120, 90), v)
        # The frame: a white rounded rectangle with a round hole, centred.
        fu, fv = (u - 0.5) / scale, (v - 0.52) / scale
        inside_frame = abs(fu) < 0.3 and abs(fv) < 0.36
        hole = math.hypot(fu, fv + 0.06) < 0.17
        if inside_frame and not hole:
            colour = (250, 250, 255)
        elif hole:
            colour = mix((40, 40, 56), (70, 64, 110), v)
        return (*colour, int(alpha * 255))

    return pixel


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    png(os.path.join(out, "icons", "icon-192.png"), 192, 192, icon(192, False))
    png(os.path.join(out, "icons", "icon-512.png"), 512, 512, icon(512, False))
    png(os.path.join(out, "icons", "icon-maskable-512.png"), 512, 512, icon(512, True))


if __name__ == "__main__":
    main()
