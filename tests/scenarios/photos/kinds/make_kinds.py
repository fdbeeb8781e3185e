#!/usr/bin/python3
"""Writes one small photo of each file kind a person may pick: every Exif orientation, JPEG
variants (progressive, grey, CMYK), PNG variants (16-bit, palette, grey with alpha, interlaced,
transparent), WebP (still and animated), GIF (still, animated, transparent), BMP (24-bit,
32-bit top-down, 16-bit masks, RLE8, RLE4), HEIC and AVIF, colour profiles (Display P3 JPEG,
WebP and HEIC, a Display P3 AVIF by its coded primaries, Adobe RGB PNG, an sRGB-tagged JPEG), a single pixel, a 20000 x 50 strip, and
broken files. Each shows the same upright picture: a red band along the top, a blue band down
the left under it, green elsewhere (the transparent ones have a clear hole at 75 % across, 27 %
down; the profiled ones are in softer colours, MUTED, which their profile turns into other sRGB
ones, printed at the end). Needs Debian's python3-pil, imagemagick and libheif-examples; run
from this folder: the same files again (the HEIC and AVIF encoders excepted)."""
import struct
import subprocess
from PIL import Image, ImageDraw

RED, BLUE, GREEN = (230, 40, 40), (40, 40, 230), (40, 210, 60)
MUTED = ((200, 90, 80), (70, 90, 190), (100, 170, 90))


def upright(w=48, h=64, mode="RGB", colours=(RED, BLUE, GREEN)):
    red, blue, green = colours
    im = Image.new(mode, (w, h), green + ((255,) if mode == "RGBA" else ()))
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, w - 1, h // 5 - 1], fill=red)
    d.rectangle([0, h // 5, w // 5 - 1, h - 1], fill=blue)
    return im


# ---- colour profiles: matrix/curve ICC v4 profiles written here from their primaries

D50 = (0.9642, 1.0, 0.8249)


def xyz(x, y):
    return (x / y, 1.0, (1 - x - y) / y)


def solve(m, v):
    # 3 x 3 by Cramer's rule
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    out = []
    for i in range(3):
        a = [row[:] for row in m]
        for r in range(3):
            a[r][i] = v[r]
        out.append(det(a) / d)
    return out


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def inverse(m):
    cols = [solve(m, [1 if r == c else 0 for r in range(3)]) for c in range(3)]
    return [[cols[c][r] for c in range(3)] for r in range(3)]


BRADFORD = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]]


def to_d50(white):
    src, dst = (sum(BRADFORD[i][k] * white[k] for k in range(3)) for i in range(3)), None
    src = [sum(BRADFORD[i][k] * white[k] for k in range(3)) for i in range(3)]
    dst = [sum(BRADFORD[i][k] * D50[k] for k in range(3)) for i in range(3)]
    scale = [[dst[i] / src[i] if i == j else 0 for j in range(3)] for i in range(3)]
    return mul(inverse(BRADFORD), mul(scale, BRADFORD))


def rgb_to_xyz_d50(primaries, white=(0.3127, 0.3290)):
    cols = [xyz(*p) for p in primaries]
    m = [[cols[c][r] for c in range(3)] for r in range(3)]
    w = xyz(*white)
    s = solve(m, w)
    m = [[m[r][c] * s[c] for c in range(3)] for r in range(3)]
    return mul(to_d50(w), m)


def s15(v):
    return struct.pack(">i", round(v * 65536))


def icc_profile(name, primaries, curve):
    m = rgb_to_xyz_d50(primaries)
    def mluc(text):
        t = text.encode("utf-16-be")
        return b"mluc" + bytes(4) + struct.pack(">II", 1, 12) + b"enUS" + struct.pack(">II", len(t), 28) + t
    def xyz_tag(v):
        return b"XYZ " + bytes(4) + b"".join(s15(c) for c in v)
    tags = [(b"desc", mluc(name)), (b"cprt", mluc("No copyright, use freely")), (b"wtpt", xyz_tag(D50))]
    tags += [(t, xyz_tag([m[r][c] for r in range(3)])) for c, t in enumerate([b"rXYZ", b"gXYZ", b"bXYZ"])]
    tags += [(t, curve) for t in (b"rTRC", b"gTRC", b"bTRC")]
    at, table, data = 128 + 4 + 12 * len(tags), b"", b""
    for sig, body in tags:
        body += bytes(-len(body) % 4)
        table += sig + struct.pack(">II", at + len(data), len(body))
        data += body
    size = at + len(data)
    header = (struct.pack(">I", size) + bytes(4) + bytes([4, 0x30, 0, 0]) + b"mntrRGB XYZ " + bytes(12) + b"acsp"
              + bytes(24) + struct.pack(">I", 0) + b"".join(s15(c) for c in D50) + bytes(48))
    assert len(header) == 128
    return header + struct.pack(">I", len(tags)) + table + data, m


SRGB_CURVE = b"para" + bytes(4) + struct.pack(">H", 3) + bytes(2) + b"".join(
    s15(v) for v in (2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045))
P3 = icc_profile("Display P3 (ours)", [(0.680, 0.320), (0.265, 0.690), (0.150, 0.060)], SRGB_CURVE)
ADOBE = icc_profile("Adobe RGB (1998) (ours)", [(0.64, 0.33), (0.21, 0.71), (0.15, 0.06)],
                    b"curv" + bytes(4) + struct.pack(">IH", 1, 0x0233) + bytes(2))
SRGB_M = rgb_to_xyz_d50([(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)])


def srgb_of(colour, profile, decode):
    lin = [decode(c / 255) for c in colour]
    m = profile[1]
    pcs = [sum(m[r][c] * lin[c] for c in range(3)) for r in range(3)]
    out = solve(SRGB_M, pcs)
    enc = lambda v: 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return tuple(round(255 * min(1, max(0, enc(v)))) for v in out)


def srgb_decode(v):
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def bmp(path, im, bits, top_down=False, rle=False):
    """A BMP as an older or rarer writer makes it: 32-bit with the fourth byte zero, 16-bit 5-6-5
    by channel masks, or run-length coded 8 or 4 bits a pixel (runs and literal runs)."""
    w, h = im.size
    px = im.convert("RGB").load()
    rows = [[px[x, y] for x in range(w)] for y in range(h)]
    palette = [RED, BLUE, GREEN] if bits <= 8 else []
    masks = b""
    if bits == 32:
        body = b"".join(bytes(b for r, g, b_ in row for b in (b_, g, r, 0)) for row in (rows if top_down else rows[::-1]))
        compression = 0
    elif bits == 16:
        def c565(r, g, b_):
            return struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b_ >> 3)
        body = b"".join(b"".join(c565(*p) for p in row) + bytes(-2 * w % 4) for row in rows[::-1])
        compression, masks = 3, struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    else:
        index = [[palette.index(p) for p in row] for row in rows[::-1]]
        body = b""
        for row in index:
            x = 0
            while x < w:
                n = 1
                while x + n < w and row[x + n] == row[x] and n < 255:
                    n += 1
                if n >= 3 or w - x < 3:
                    body += bytes([n, row[x] * 17 if bits == 4 else row[x]])
                    x += n
                else:
                    # a literal run of the next three pixels
                    lit = row[x:x + 3]
                    packed = bytes([lit[0] << 4 | lit[1], lit[2] << 4]) if bits == 4 else bytes(lit)
                    body += bytes([0, 3]) + packed + bytes(len(packed) % 2)
                    x += 3
            body += b"\0\0"
        body += b"\0\1"
        compression = 1 if bits == 8 else 2
    pal = b"".join(bytes([b_, g, r, 0]) for r, g, b_ in palette)
    offset = 14 + 40 + len(masks) + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, bits, compression, len(body), 2835, 2835,
                       len(palette), 0)
    open(path, "wb").write(b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + masks + pal + body)


def main():
    u = upright()
    # What is stored so that the tag turns it upright: the inverse of each orientation's turn.
    stored = {1: None, 2: Image.FLIP_LEFT_RIGHT, 3: Image.ROTATE_180, 4: Image.FLIP_TOP_BOTTOM,
              5: Image.TRANSPOSE, 6: Image.ROTATE_90, 7: Image.TRANSVERSE, 8: Image.ROTATE_270}
    for o, t in stored.items():
        exif = Image.Exif()
        exif[0x0112] = o
        (u if t is None else u.transpose(t)).save(f"exif-{o}.jpg", quality=95, exif=exif.tobytes())
    u.save("progressive.jpg", quality=95, progressive=True)
    u.convert("L").save("grey.jpg", quality=95)
    u.convert("CMYK").save("cmyk.jpg", quality=95)
    u.save("rgb8.png")
    subprocess.run(["convert", "rgb8.png", "-define", "png:exclude-chunk=date,time", "-depth", "16", "png48:rgb16.png"], check=True)
    subprocess.run(["convert", "rgb8.png", "-define", "png:exclude-chunk=date,time", "-interlace", "PNG", "interlaced.png"], check=True)
    u.convert("P", palette=Image.ADAPTIVE, colors=8).save("palette.png")
    u.convert("LA").save("grey-alpha.png")
    t = upright(mode="RGBA")
    ImageDraw.Draw(t).ellipse([31, 12, 41, 22], fill=(0, 0, 0, 0))
    t.save("transparent.png")
    u.save("photo.webp", lossless=True)
    # Its second frame is all blue: only the first is the picture.
    u.save("animated.webp", save_all=True, append_images=[Image.new("RGB", u.size, BLUE)], duration=500, loop=0,
           lossless=True)
    u.save("photo.gif")
    u.save("animated.gif", save_all=True, append_images=[Image.new("RGB", u.size, BLUE)], duration=500, loop=0)
    tg = upright().convert("P", palette=Image.ADAPTIVE, colors=4)
    ImageDraw.Draw(tg).ellipse([31, 12, 41, 22], fill=3)
    tg.save("transparent.gif", transparency=3)
    u.save("photo.bmp")
    bmp("topdown-32.bmp", u, 32, top_down=True)
    bmp("rgb565.bmp", u, 16)
    bmp("rle8.bmp", u, 8)
    bmp("rle4.bmp", u, 4)
    u.save("heif-in.png")
    subprocess.run(["heif-enc", "-q", "95", "-o", "photo.heic", "heif-in.png"], check=True, capture_output=True)
    subprocess.run(["heif-enc", "-A", "-q", "95", "-o", "photo.avif", "heif-in.png"], check=True, capture_output=True)
    m = upright(colours=MUTED)
    m.save("p3.jpg", quality=95, icc_profile=P3[0])
    m.save("p3.webp", lossless=True, icc_profile=P3[0])
    m.save("adobe-rgb.png", icc_profile=ADOBE[0])
    m.save("heif-in.png", icc_profile=P3[0])
    subprocess.run(["heif-enc", "-q", "95", "-o", "p3.heic", "heif-in.png"], check=True, capture_output=True)
    m.save("heif-in.png")
    subprocess.run(["heif-enc", "-A", "-q", "95", "-o", "p3-nclx.avif", "heif-in.png"], check=True, capture_output=True)
    # Debian's heif-enc ignores its nclx options: the colr box is set here to Display P3's primaries
    # (12) and sRGB's curve (13).
    avif = bytearray(open("p3-nclx.avif", "rb").read())
    at = avif.index(b"colrnclx") + 8
    avif[at:at + 4] = struct.pack(">HH", 12, 13)
    open("p3-nclx.avif", "wb").write(bytes(avif))
    from PIL import ImageCms
    srgb = bytearray(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes())
    srgb[24:36] = struct.pack(">6H", 2026, 1, 1, 0, 0, 0)  # its date, so the file comes out the same
    m.save("srgb-tagged.jpg", quality=95, icc_profile=bytes(srgb))
    subprocess.run(["rm", "heif-in.png"], check=True)
    for name, profile, decode in (("Display P3", P3, srgb_decode), ("Adobe RGB", ADOBE, lambda v: v ** 2.19921875)):
        print(f"{name}: red, blue, green {MUTED} show in sRGB as", [srgb_of(c, profile, decode) for c in MUTED])
    Image.new("RGB", (1, 1), GREEN).save("one-pixel.png")
    upright(20000, 50).save("strip-20000x50.png")
    whole = open("exif-1.jpg", "rb").read()
    open("truncated.jpg", "wb").write(whole[: len(whole) // 2])
    broken = bytearray(whole)
    for i in range(len(broken) // 2, len(broken) // 2 + 64):
        broken[i] = (broken[i] * 7 + 13) & 0xFF
    open("corrupt.jpg", "wb").write(bytes(broken))
    open("not-a-picture.jpg", "w").write("This is a text file that was given a picture's name.\n")
    open("empty.jpg", "wb").close()
    subprocess.run(["rm", "rgb8.png"], check=True)


main()
