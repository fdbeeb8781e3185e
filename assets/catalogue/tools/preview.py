#!/usr/bin/env python3
"""Renders outfits with a sample face placed by their opening, over a backdrop, for looking at.

usage: preview.py OUT_DIR [--backdrop ID] [ids...]   (needs rsvg-convert and python3-pil)
"""
import json
import sys
sys.dont_write_bytecode = True
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REPO = os.path.dirname(os.path.dirname(ROOT))
PHOTO = os.path.join(REPO, "tests", "engine", "vision", "data", "astronaut.jpg")
# where a person sees the face in that photo: centre between hairline and chin, half sizes
PHOTO_FACE = (227, 123, 45, 54)


def render(svg, w, h, out):
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), svg, "-o", out], check=True)
    return Image.open(out).convert("RGBA")


def head_cutout(scale, face):
    """The photo scaled so its face fills the opening, with the head and neck kept (as the eraser would)."""
    photo = Image.open(PHOTO).convert("RGBA")
    px, py, prx, pry = PHOTO_FACE
    s = face["ry"] / pry
    photo = photo.resize((int(photo.width * s), int(photo.height * s)), Image.LANCZOS)
    m = Image.new("L", photo.size, 0)
    d = ImageDraw.Draw(m)
    hx, hy = px * s, (py - 20) * s
    d.ellipse([hx - 66 * s, hy - 88 * s, hx + 66 * s, hy + 84 * s], fill=255)
    d.rectangle([hx - 30 * s, hy, hx + 30 * s, hy + 130 * s], fill=255)
    photo.putalpha(m.filter(ImageFilter.GaussianBlur(6 * s / 4)))
    return photo, (int(face["cx"] - px * s), int(face["cy"] - py * s))


def main():
    args = sys.argv[1:]
    out = args.pop(0)
    backdrop_id = None
    if "--backdrop" in args:
        i = args.index("--backdrop")
        backdrop_id = args[i + 1]
        del args[i:i + 2]
    want = set(args)
    os.makedirs(out, exist_ok=True)
    cat = json.load(open(os.path.join(ROOT, "catalogue.json")))
    backdrop = None
    for g in cat["groups"]:
        if g["kind"] != "backdrop":
            continue
        for it in g["items"]:
            if backdrop is None and (backdrop_id in (None, it["id"])):
                backdrop = render(os.path.join(ROOT, it["source"]), 1536, 2048, os.path.join(out, "_bg.png"))
    for g in cat["groups"]:
        if g["kind"] != "outfit":
            continue
        for it in g["items"]:
            if want and it["id"] not in want:
                continue
            fg = render(os.path.join(ROOT, it["source"]), 1536, 2048, os.path.join(out, it["id"] + ".raw.png"))
            canvas = backdrop.copy() if backdrop else Image.new("RGBA", fg.size, (200, 200, 200, 255))
            head, at = head_cutout(1, it["face"])
            canvas.alpha_composite(head, (max(at[0], 0), max(at[1], 0)),
                                   (max(-at[0], 0), max(-at[1], 0)))
            canvas.alpha_composite(fg)
            canvas.convert("RGB").resize((768, 1024), Image.LANCZOS).save(os.path.join(out, it["id"] + ".png"))
            # the bare costume on a checkerboard, to judge the opening and edges
            print(os.path.join(out, it["id"] + ".png"))


if __name__ == "__main__":
    main()
