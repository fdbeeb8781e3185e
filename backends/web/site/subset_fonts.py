#!/usr/bin/env python3
"""Cuts the fonts the first screen draws with down to what it needs, as WOFF2.

usage: subset_fonts.py OUT_DIR SOURCE_DIR... -- FONT...

Each FONT becomes OUT_DIR/<stem>.woff2, without hinting, holding Latin-1, common punctuation and every private-use
character the sources name as a "\\uXXXX" escape (the icon font's glyphs). The page keeps the whole
font as a second face it fetches only when text needs a character the cut one lacks, so a
character missing here costs a download, never a wrong glyph.
"""
import os
import re
import sys

from fontTools import subset

BASE = ("U+0000-00FF,U+0131,U+0152-0153,U+02C6,U+02DA,U+02DC,U+2013-2014,U+2018-201E,"
        "U+2022,U+2026,U+2030,U+2039-203A,U+20AC,U+2122,U+2212,U+2715,U+2B50")
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})")


def named_characters(folders):
    found = set()
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                        found.update(int(m, 16) for m in ESCAPE.findall(f.read()))
    return sorted(found)


def main(argv):
    if "--" not in argv or len(argv) < 4:
        sys.exit(__doc__)
    split = argv.index("--")
    out, sources, fonts = argv[1], argv[2:split], argv[split + 1:]
    os.makedirs(out, exist_ok=True)
    unicodes = subset.parse_unicodes(BASE) + named_characters(sources)
    for font in fonts:
        stem = os.path.splitext(os.path.basename(font))[0]
        options = subset.Options()
        options.flavor = "woff2"
        options.layout_features = ["kern", "liga", "calt"]
        options.name_IDs = ["*"]
        # Half of each cut is TrueType hinting, which barely shows at the sizes and densities the
        # editor draws text at (most browsers' rasterisers ignore it); the whole fonts keep theirs.
        options.hinting = False
        loaded = subset.load_font(font, options)
        cutter = subset.Subsetter(options)
        cutter.populate(unicodes=unicodes)
        cutter.subset(loaded)
        subset.save_font(loaded, os.path.join(out, stem + ".woff2"), options)


if __name__ == "__main__":
    main(sys.argv)
