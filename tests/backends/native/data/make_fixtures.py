#!/usr/bin/env python3
"""Writes the small picture fixtures of the native decoder tests (standard library only).

Run from anywhere: python3 make_fixtures.py. The pixel formulas here are repeated in
ImageDecoderTest.cpp, which checks the decoded pixels against them.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BAD = os.path.join(HERE, "malformed")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---- PNG

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour_type, bit_depth, raw, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def filtered(rows):
    return b"".join(b"\x00" + r for r in rows)


# Palette picture, 5 x 3: index (x + 2y) % 4; entry i is (60i, 255 - 60i, 30i) with alpha 80i
# (the fourth entry, i = 3, has alpha 240).
def palette_png():
    palette = b"".join(bytes([60 * i, 255 - 60 * i, 30 * i]) for i in range(4))
    trns = bytes([80 * i for i in range(4)])
    rows = [bytes([(x + 2 * y) % 4 for x in range(5)]) for y in range(3)]
    return png(5, 3, 3, 8, filtered(rows), chunk(b"PLTE", palette) + chunk(b"tRNS", trns))


# Grey and alpha, 16 bits, 4 x 2: grey 257 * (40x + 100y), alpha 257 * (255 - 50x).
def grey16_png():
    rows = []
    for y in range(2):
        rows.append(b"".join(struct.pack(">HH", 257 * (40 * x + 100 * y), 257 * (255 - 50 * x)) for x in range(4)))
    return png(4, 2, 4, 16, filtered(rows))


# Interlaced (Adam7) RGB, 9 x 7: pixel (x, y), top row first, is (20x, 30y, 7x + 11y).
def interlaced_png():
    w, h = 9, 7
    def pixel(x, y):
        return bytes([20 * x, 30 * y, 7 * x + 11 * y])
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        xs = range(x0, w, dx)
        if not xs:
            continue
        for y in range(y0, h, dy):
            raw += b"\x00" + b"".join(pixel(x, y) for x in xs)
    return png(w, h, 2, 8, raw, interlace=1)


# RGB, w x h: pixel (x, y), top row first, is (40x, 60y, 128).
def rgb_png(w, h):
    rows = [b"".join(bytes([40 * x, 60 * y, 128]) for x in range(w)) for y in range(h)]
    return png(w, h, 2, 8, filtered(rows))


# ---- JPEG: a 16 x 16 grey baseline picture written by hand (every block flat 128), with
# one-code Huffman tables: DC category 0 is "0", AC end-of-block is "0", so each block is 2 bits.

def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg(width=16, height=16, app=b""):
    dqt = segment(0xDB, b"\x00" + bytes([1] * 64))
    sof = segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    one_code = bytes([1] + [0] * 15) + b"\x00"
    dht = segment(0xC4, b"\x00" + one_code + b"\x10" + one_code)
    sos = segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = 2 * blocks
    entropy = bytes((bits + 7) // 8)  # all zero bits; any pad bits are 0 too, which libjpeg accepts
    return b"\xff\xd8" + app + dqt + sof + dht + sos + entropy + b"\xff\xd9"


def exif_app1(orientation, little=True, ifd_offset=8):
    e = "<" if little else ">"
    tiff = (b"II" if little else b"MM") + struct.pack(e + "HI", 42, ifd_offset)
    tiff += struct.pack(e + "H", 1) + struct.pack(e + "HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(e + "I", 0)
    return segment(0xE1, b"Exif\x00\x00" + tiff)


def main():
    write(os.path.join(HERE, "palette-trns.png"), palette_png())
    write(os.path.join(HERE, "grey-alpha-16.png"), grey16_png())
    write(os.path.join(HERE, "interlaced.png"), interlaced_png())
    good_jpeg = jpeg()
    write(os.path.join(HERE, "grey16.jpg"), good_jpeg)
    # A valid picture whose Exif block points outside itself: the picture loads, unrotated.
    write(os.path.join(HERE, "exif-bad-offset.jpg"), jpeg(app=exif_app1(6, ifd_offset=4000)))
    write(os.path.join(HERE, "exif-orientation-6.jpg"), jpeg(16, 8, app=exif_app1(6, little=False)))

    good_png = rgb_png(6, 4)
    write(os.path.join(HERE, "rgb6x4.png"), good_png)

    write(os.path.join(BAD, "not-a-picture.txt"), b"This is a text file, not a picture.\n")
    write(os.path.join(BAD, "empty.png"), b"")
    write(os.path.join(BAD, "signature-only.png"), good_png[:8])
    write(os.path.join(BAD, "truncated.png"), good_png[: len(good_png) - 30])
    write(os.path.join(BAD, "no-iend.png"), good_png[: len(good_png) - 12])
    bad_crc = bytearray(good_png)
    idat_length = struct.unpack(">I", good_png[33:37])[0]
    bad_crc[8 + 25 + 8 + idat_length] ^= 0x55  # the IDAT chunk's CRC, after the IHDR chunk
    write(os.path.join(BAD, "bad-crc.png"), bytes(bad_crc))
    write(os.path.join(BAD, "huge-dimensions.png"), png(20000, 20000, 2, 8, b"\x00" * 10))
    write(os.path.join(BAD, "zero-width.png"), png(0, 4, 2, 8, b"\x00" * 4))
    write(os.path.join(BAD, "short-image-data.png"), png(6, 4, 2, 8, filtered([bytes(18)] * 2)))
    write(os.path.join(BAD, "garbage-idat.png"),
          b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 6, 4, 8, 2, 0, 0, 0))
          + chunk(b"IDAT", b"\x78\x9c" + bytes(range(7, 200, 3))) + chunk(b"IEND", b""))

    big_jpeg = jpeg(64, 64)  # 16 bytes of entropy data: cut in the middle of them
    write(os.path.join(BAD, "truncated.jpg"), big_jpeg[: len(big_jpeg) - 10])
    write(os.path.join(BAD, "header-only.jpg"), good_jpeg[:30])
    huge = bytearray(good_jpeg)
    sof = huge.index(b"\xff\xc0")
    huge[sof + 5 : sof + 9] = struct.pack(">HH", 60000, 60000)  # height, width
    write(os.path.join(BAD, "huge-dimensions.jpg"), bytes(huge))
    write(os.path.join(BAD, "zero-height.jpg"), jpeg(16, 0))
    write(os.path.join(BAD, "riff-garbage.webp"), b"RIFF\x20\x00\x00\x00WEBPVP8 " + bytes(range(20)))


if __name__ == "__main__":
    main()
