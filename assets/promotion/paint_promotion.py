#!/usr/bin/env python3
"""Paints the sample promotion's picture, promotion.png: a rounded tile with a warm gradient,
a white photo frame holding a face and a sparkle. Standard library only; run it from this
folder to repaint the picture."""
import math
import struct
import zlib

SIZE = 384


def smooth(d):
    """Coverage of a pixel whose centre lies d pixels inside an edge (negative: outside)."""
    return max(0.0, min(1.0, d + 0.5))


def rounded_box(x, y, cx, cy, hw, hh, r):
    """Signed distance inside (positive) a rounded rectangle."""
    qx = abs(x - cx) - (hw - r)
    qy = abs(y - cy) - (hh - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return -(outside + inside - r)


def disc(x, y, cx, cy, r):
    return r - math.hypot(x - cx, y - cy)


def sparkle(x, y, cx, cy, r):
    """A four-pointed star: inside where |dx|^0.5 + |dy|^0.5 < r^0.5, as an approximate distance."""
    dx, dy = abs(x - cx), abs(y - cy)
    v = math.sqrt(dx) + math.sqrt(dy) - math.sqrt(r)
    return -v * 2.0 * math.sqrt(max(dx + dy, 1.0)) / 1.5


def over(dst, colour, alpha):
    a = alpha * colour[3]
    return [dst[i] * (1 - a) + colour[i] * a for i in range(3)] + [dst[3] + (1 - dst[3]) * a]


def pixel(px, py):
    x, y = px + 0.5, py + 0.5
    tile = smooth(rounded_box(x, y, SIZE / 2, SIZE / 2, SIZE / 2 - 2, SIZE / 2 - 2, 72))
    if tile <= 0:
        return (0, 0, 0, 0)
    # Diagonal gradient from coral to violet.
    t = (x + y) / (2 * SIZE)
    top, bottom = (1.00, 0.55, 0.35), (0.49, 0.30, 0.95)
    c = [top[i] * (1 - t) + bottom[i] * t for i in range(3)] + [1.0]
    # A soft light in the upper left.
    glow = max(0.0, 1 - math.hypot(x - SIZE * 0.3, y - SIZE * 0.25) / (SIZE * 0.6))
    c = over(c, (1, 1, 1, 1), 0.25 * glow * glow)

    # The photo frame: a white rounded rectangle, slightly turned, with a sky-blue inside.
    angle = math.radians(-8)
    cx, cy = SIZE * 0.47, SIZE * 0.55
    rx = (x - cx) * math.cos(angle) - (y - cy) * math.sin(angle) + cx
    ry = (x - cx) * math.sin(angle) + (y - cy) * math.cos(angle) + cy
    shadow = rounded_box(rx - 6, ry - 10, cx, cy, 112, 128, 22)
    c = over(c, (0.15, 0.05, 0.25, 1), 0.30 * max(0.0, min(1.0, (shadow + 12) / 24)))
    c = over(c, (1, 1, 1, 1), smooth(rounded_box(rx, ry, cx, cy, 112, 128, 22)))
    inner = rounded_box(rx, ry, cx, cy - 12, 92, 96, 12)
    if inner > -1:
        sky = [0.62 + 0.2 * (ry - cy + 96) / 192, 0.80, 0.98, 1.0]
        c = over(c, sky, smooth(inner))
        # A face: head, two eyes, a smile, clipped to the photo.
        clip = smooth(inner)
        c = over(c, (0.98, 0.78, 0.60, 1), clip * smooth(disc(rx, ry, cx, cy - 20, 46)))
        c = over(c, (0.30, 0.18, 0.12, 1), clip * smooth(min(disc(rx, ry, cx, cy - 52, 40), ry - (cy - 92), (cy - 40) - ry)))
        for ex in (-16, 16):
            c = over(c, (0.20, 0.12, 0.10, 1), clip * smooth(disc(rx, ry, cx + ex, cy - 22, 6)))
        smile = min(6 - abs(math.hypot(rx - cx, ry - (cy - 14)) - 18), ry - (cy - 4))
        c = over(c, (0.75, 0.25, 0.30, 1), clip * smooth(smile))
        # Shoulders in a dark suit.
        c = over(c, (0.13, 0.14, 0.20, 1), clip * smooth(disc(rx, ry, cx, cy + 100, 76)))
    # The sparkles.
    c = over(c, (1, 0.97, 0.80, 1), smooth(sparkle(x, y, SIZE * 0.80, SIZE * 0.22, 44)))
    c = over(c, (1, 1, 1, 1), smooth(sparkle(x, y, SIZE * 0.86, SIZE * 0.46, 18)))
    return tuple(int(round(v * 255)) for v in c[:3]) + (int(round(255 * tile)),)


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_png("promotion.png", SIZE, SIZE, [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)])
