#!/usr/bin/env python3
"""Writes the catalogue's drawn SVGs and its manifest from the drawing scripts beside it.

usage: make_catalogue.py [--emoji DIR]
  --emoji DIR  the "icons/modern" folder of npm's fluentui-emoji package, to copy the stickers
               listed in stickers.txt afresh (tidied: short ids); without it the copies already in
               stickers/ are kept.
The build reads only the SVGs and catalogue.json; this script is for whoever changes the art.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.dont_write_bytecode = True  # keep the tools folder free of caches
sys.path.insert(0, HERE)

import backdrops  # noqa: E402
import outfits  # noqa: E402

CREDITS = [
    {"name": "Montage Studio", "licence": "Own work", "items": "outfits and backdrops, drawn for this app"},
    {"name": "Fluent Emoji by Microsoft (npm package fluentui-emoji)", "licence": "MIT", "items": "stickers"},
]


def write(rel, text):
    p = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "w") as fh:
        fh.write(text)


def tidy_emoji(text):
    """Shortens the long generated ids and drops what the renderer does not need."""
    ids = {}
    for m in re.finditer(r'id="([^"]+)"', text):
        ids.setdefault(m.group(1), f"e{len(ids)}")
    def sub(m):
        return m.group(0).replace(m.group(1), ids.get(m.group(1), m.group(1)))
    text = re.sub(r'id="([^"]+)"', sub, text)
    text = re.sub(r'url\(#([^)]+)\)', lambda m: f"url(#{ids.get(m.group(1), m.group(1))})", text)
    text = re.sub(r'href="#([^"]+)"', lambda m: f'href="#{ids.get(m.group(1), m.group(1))}"', text)
    return text.strip() + "\n"


def manifest_text(manifest):
    """The manifest with one item per line, so a change to the art reads as a small diff."""
    out = ['{', f' "format": {json.dumps(manifest["format"])},', f' "version": {manifest["version"]},', ' "groups": [']
    for gi, g in enumerate(manifest["groups"]):
        out.append(f'  {{"kind": {json.dumps(g["kind"])}, "name": {json.dumps(g["name"])}, "items": [')
        for ii, it in enumerate(g["items"]):
            out.append("   " + json.dumps(it) + ("," if ii + 1 < len(g["items"]) else ""))
        out.append("  ]}" + ("," if gi + 1 < len(manifest["groups"]) else ""))
    out.append(" ],")
    out.append(' "credits": [')
    for ci, c in enumerate(manifest["credits"]):
        out.append("  " + json.dumps(c) + ("," if ci + 1 < len(manifest["credits"]) else ""))
    out.append(" ]")
    out.append("}")
    text = "\n".join(out) + "\n"
    assert json.loads(text) == manifest
    return text


def credits_text(groups):
    lines = ["# Where each picture of the catalogue comes from", "",
             "Written by tools/make_catalogue.py; the about screen shows the manifest's \"credits\".", "",
             "| file | origin | licence |", "|---|---|---|"]
    for g in groups:
        for it in g["items"]:
            if g["kind"] == "sticker":
                name = it["source"].split("/")[-1]
                origin = f"npm package fluentui-emoji 1.3.0, icons/modern/{name} (Fluent Emoji by Microsoft); ids shortened"
                lic = "MIT, see LICENSES/fluentui-emoji-MIT.txt"
            else:
                script = "outfits.py" if g["kind"] == "outfit" else "backdrops.py"
                origin = f"drawn for Montage Studio by tools/{script}"
                lic = "own work"
            lines.append(f"| {it['source']} | {origin} | {lic} |")
    return "\n".join(lines) + "\n"


def sticker_groups():
    groups = []
    with open(os.path.join(HERE, "stickers.txt")) as fh:
        for line in fh:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, premium, names = line.split("|")
            groups.append((name, premium == "1", names.split()))
    return groups


def main():
    emoji = None
    if "--emoji" in sys.argv:
        emoji = sys.argv[sys.argv.index("--emoji") + 1]
    groups = []
    by_name = {}

    def group(kind, name, premium):
        key = (kind, name)
        if key not in by_name:
            by_name[key] = {"kind": kind, "name": name, "items": []}
            groups.append(by_name[key])
        g = by_name[key]
        return g

    for gname, oid, premium, fn in outfits.OUTFITS:
        rel = f"outfits/{oid}.svg"
        write(rel, outfits.draw(fn))
        face = getattr(fn, "face", outfits.FACE)
        group("outfit", gname, premium)["items"].append(
            {"id": oid, "source": rel, "premium": premium, "face": dict(face), "neck": dict(outfits.NECK)})
    for gname, bid, premium, fn in backdrops.BACKDROPS:
        rel = f"backdrops/{bid}.svg"
        write(rel, backdrops.draw(fn))
        group("backdrop", gname, premium)["items"].append({"id": bid, "source": rel, "premium": premium})
    for gname, premium, names in sticker_groups():
        for n in names:
            rel = f"stickers/{n}.svg"
            if emoji:
                with open(os.path.join(emoji, n + ".svg")) as fh:
                    write(rel, tidy_emoji(fh.read()))
            elif not os.path.exists(os.path.join(ROOT, rel)):
                sys.exit(f"{rel} is missing: run with --emoji DIR")
            group("sticker", gname, premium)["items"].append({"id": n, "source": rel, "premium": premium})

    ids = [it["id"] for g in groups for it in g["items"]]
    dupes = sorted({i for i in ids if ids.count(i) > 1})
    assert not dupes, f"ids used twice: {dupes}"
    for i in ids:
        assert re.fullmatch(r"[a-z0-9-]+", i), f"id {i!r} has characters outside [a-z0-9-]"
    for g in groups:
        flags = {it["premium"] for it in g["items"]}
        assert len(flags) == 1, f"group {g['name']} mixes free and premium items"
    manifest = {"format": "montage-catalogue", "version": 1, "groups": groups, "credits": CREDITS}
    write("catalogue.json", manifest_text(manifest))
    write("CREDITS.md", credits_text(groups))
    counts = {}
    for g in groups:
        counts[g["kind"]] = counts.get(g["kind"], 0) + len(g["items"])
    print(counts)


if __name__ == "__main__":
    main()
