#!/usr/bin/python3
"""Writes one small photo of each file kind a person may pick: every Exif orientation, JPEG
variants (progressive, grey, CMYK), PNG variants (16-bit, palette, grey with alpha, interlaced,
transparent), WebP (still and animated), GIF, BMP, a single pixel, a 20000 x 50 strip, and
broken files. Each shows the same upright picture: a red band along the top, a blue band down
the left under it, green elsewhere (the transparent one has a clear hole at 75 % across, 27 %
down). Needs Debian's python3-pil and imagemagick; run from this folder: the same files again."""
import subprocess
from PIL import Image, ImageDraw

RED, BLUE, GREEN = (230, 40, 40), (40, 40, 230), (40, 210, 60)


def upright(w=48, h=64, mode="RGB"):
    im = Image.new(mode, (w, h), GREEN + ((255,) if mode == "RGBA" else ()))
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, w - 1, h // 5 - 1], fill=RED)
    d.rectangle([0, h // 5, w // 5 - 1, h - 1], fill=BLUE)
    return im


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
    u.save("photo.bmp")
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
