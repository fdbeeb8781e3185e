"""The backdrop drawings: opaque 1536 x 2048 scenes whose horizon sits low enough that a bust in
front of them still shows what the scene is about at the sides and at the top."""

import math
import random

from svg import W, H, Doc, circle, ellipse, f, path, poly, rect, shade

BACKDROPS = []


def backdrop(group, bid, premium=False):
    def deco(fn):
        BACKDROPS.append((group, bid, premium, fn))
        return fn
    return deco


def sky(doc, stops):
    doc.add(rect(0, 0, W, H, fill=doc.linear(stops, 0, 0, 0, 1)))


def glow(doc, cx, cy, r, colour, opacity=1.0):
    doc.add(circle(cx, cy, r, fill=doc.radial([(0, colour, opacity), (1, colour, 0)])))


def ridge(rng, y, amp, step=128, bottom=H + 10):
    """A smooth hill line across the picture, closed along the bottom."""
    xs = list(range(-step, W + 2 * step, step))
    ys = [y + rng.uniform(-amp, amp) for _ in xs]
    d = [f"M{xs[0]} {f(ys[0])}"]
    for i in range(1, len(xs)):
        d.append(f"Q{xs[i - 1]} {f(ys[i - 1])} {f((xs[i - 1] + xs[i]) / 2)} {f((ys[i - 1] + ys[i]) / 2)}")
    d.append(f"L{xs[-1]} {bottom} L{xs[0]} {bottom}Z")
    return "".join(d)


def peaks(rng, y, height, n, bottom=H + 10):
    """A jagged mountain line: n peaks between the picture's edges."""
    p = [(-50, y)]
    x = -50
    step = (W + 100) / n
    for i in range(n):
        p.append((x + step * rng.uniform(0.35, 0.65), y - height * rng.uniform(0.55, 1.0)))
        x += step
        p.append((x, y - height * rng.uniform(0.0, 0.3)))
    p += [(W + 50, bottom), (-50, bottom)]
    return poly(p), p


def clouds(doc, rng, n, y0, y1, colour="#ffffff", opacity=0.9, scale=1.0):
    g = []
    for _ in range(n):
        cx, cy = rng.uniform(-100, W + 100), rng.uniform(y0, y1)
        s = rng.uniform(0.7, 1.3) * scale
        for k in range(5):
            g.append(ellipse(cx + (k - 2) * 70 * s, cy - (40 if k in (1, 3) else 70 if k == 2 else 0) * s,
                             90 * s, 60 * s))
    doc.add(f'<g fill="{colour}" opacity="{f(opacity)}" filter="{doc.blur(10)}">' + "".join(g) + "</g>")


def stars(doc, rng, n, y1, colour="#ffffff"):
    g = "".join(circle(rng.uniform(0, W), rng.uniform(0, y1) ** 1.0, rng.choice((1.5, 2, 2.5, 3.5))) for _ in range(n))
    doc.add(f'<g fill="{colour}">{g}</g>')
    for _ in range(max(3, n // 60)):
        x, y = rng.uniform(0, W), rng.uniform(0, y1 * 0.8)
        glow(doc, x, y, 30, colour, 0.6)


def pine(x, y, h):
    w = h * 0.42
    tiers = []
    for k in range(4):
        ty = y - h * (0.22 + k * 0.22)
        tw = w * (1 - k * 0.2)
        tiers.append(poly([(x - tw / 2, ty + h * 0.3), (x, ty - h * 0.12), (x + tw / 2, ty + h * 0.3)]))
    trunk = poly([(x - h * 0.04, y), (x - h * 0.04, y - h * 0.2), (x + h * 0.04, y - h * 0.2), (x + h * 0.04, y)])
    return path("".join(tiers) + trunk)


def skyline(rng, base, hmin, hmax, wmin=70, wmax=180):
    """Rectangles of buildings standing on the line y = base; returns (outline, windows areas)."""
    x = -20
    shapes, boxes = [], []
    while x < W + 20:
        w = rng.uniform(wmin, wmax)
        h = rng.uniform(hmin, hmax)
        shapes.append(rect(x, base - h, w + 1, h + 600))
        if rng.random() < 0.3:
            shapes.append(rect(x + w * 0.3, base - h - 40, w * 0.4, 40))
            if rng.random() < 0.5:
                shapes.append(rect(x + w * 0.48, base - h - 110, 4, 70))
        boxes.append((x, base - h, w, h))
        x += w + rng.uniform(0, 10)
    return "".join(shapes), boxes


def windows(rng, boxes, lit, size=(10, 16), gap=(22, 30), jitter=1.0):
    out = []
    for x, y, w, h in boxes:
        for wy in range(int(y + 24), int(y + h - 10), gap[1]):
            for wx in range(int(x + 14), int(x + w - 14), gap[0]):
                if rng.random() < lit:
                    out.append(rect(wx, wy, size[0], size[1]))
    return "".join(out)


# ----------------------------------------------------------------------------- studio

def studio(doc, centre, edge, floor=None):
    doc.add(rect(0, 0, W, H, fill=doc.radial([(0, centre), (1, edge)], 0.5, 0.38, 0.75)))
    doc.add(rect(0, 0, W, H, fill=doc.linear([(0, "#000", 0), (0.72, "#000", 0), (1, "#000", 0.28)], 0, 0, 0, 1)))


@backdrop("Studio", "studio-grey")
def _studio_grey(doc):
    studio(doc, "#dfe1e6", "#6c717c")


@backdrop("Studio", "studio-blue")
def _studio_blue(doc):
    studio(doc, "#8dc0ee", "#1a3463")


@backdrop("Studio", "studio-warm")
def _studio_warm(doc):
    studio(doc, "#f6e3c6", "#9a6b3e")


@backdrop("Studio", "studio-bokeh")
def _studio_bokeh(doc):
    studio(doc, "#f4b6c8", "#6b2a52")
    rng = random.Random(21)
    for _ in range(46):
        r = rng.uniform(40, 150)
        c = rng.choice(("#ffffff", "#ffe1ea", "#ffd7a8", "#f7a6c6"))
        doc.add(circle(rng.uniform(0, W), rng.uniform(0, H), r, fill=doc.radial([(0, c, 0.0), (0.8, c, 0.35), (1, c, 0.05)]),
                       filter=doc.blur(4)))


@backdrop("Studio", "studio-curtain")
def _studio_curtain(doc):
    doc.add(rect(0, 0, W, H, fill="#4a0710"))
    folds = [(0, "#3a050c"), (0.5, "#c0182e"), (1, "#3a050c")]
    g = doc.linear(folds)
    for i in range(12):
        x = i * 128
        doc.add(path(f"M{x} 0 L{x + 128} 0 C{x + 118} 800 {x + 138} 1500 {x + 128} {H} L{x} {H} C{x + 10} 1500 {x - 10} 800 {x} 0Z", fill=g))
    doc.add(rect(0, 0, W, H, fill=doc.radial([(0, "#ffd27a", 0.35), (1, "#000", 0.45)], 0.5, 0.4, 0.7)))
    # a valance along the top
    d = "M0 0 L1536 0 L1536 150 " + " ".join(f"Q{x - 64} 240 {x - 128} 150" for x in range(1536, 0, -128)) + "Z"
    doc.add(path(d, fill=doc.linear([(0, "#7a0b18"), (1, "#b8152a")], 0, 0, 0, 1), stroke="#e3b94a", stroke_width="10"))


# ----------------------------------------------------------------------------- nature

@backdrop("Nature", "beach")
def _beach(doc):
    rng = random.Random(1)
    sky(doc, [(0, "#3f8fe0"), (0.55, "#a9daf7"), (0.62, "#e9f6fb")])
    clouds(doc, rng, 6, 150, 700, opacity=0.85)
    glow(doc, 1200, 420, 360, "#fff6c2", 0.9)
    doc.add(circle(1200, 420, 90, fill="#fffbe6"))
    # sea to the horizon, then sand
    doc.add(rect(0, 1250, W, 500, fill=doc.linear([(0, "#1c6fae"), (1, "#3cc2d6")], 0, 0, 0, 1)))
    for i in range(14):
        y = 1280 + i * 30
        doc.add(path(f"M{rng.uniform(-50, 900)} {y} l{rng.uniform(150, 500)} 0", stroke="#ffffff", stroke_width="4", opacity="0.35"))
    doc.add(path("M0 1600 C400 1560 900 1620 1536 1580 L1536 2048 L0 2048Z", fill=doc.linear([(0, "#f7e4b5"), (1, "#d9b77a")], 0, 0, 0, 1)))
    doc.add(path("M0 1600 C400 1560 900 1620 1536 1580", fill="none", stroke="#ffffff", stroke_width="14", opacity="0.7"))
    # a palm leaning in from the left
    doc.add(path("M120 2048 C160 1700 230 1300 330 1020", fill="none", stroke="#6b4a2a", stroke_width="42", stroke_linecap="round"))
    for a in range(-160, 30, 32):
        r = math.radians(a)
        ex, ey = 330 + 420 * math.cos(r), 1020 + 260 * math.sin(r) + 120
        cx_, cy_ = 330 + 260 * math.cos(r), 1020 + 200 * math.sin(r) - 60
        # a frond: a leaf thick in its middle, pointed at its tip
        doc.add(path(f"M330 1020 Q{f(cx_)} {f(cy_ - 40)} {f(ex)} {f(ey)} Q{f(cx_)} {f(cy_ + 40)} 330 1040Z",
                     fill=doc.linear([(0, "#1f5a22"), (1, "#3f9a3a")]), stroke="#1a4a1c", stroke_width="4"))


@backdrop("Nature", "mountains")
def _mountains(doc):
    rng = random.Random(2)
    sky(doc, [(0, "#2f6fc0"), (0.6, "#bfe3f7")])
    clouds(doc, rng, 4, 200, 600, opacity=0.8)
    d, pts_ = peaks(rng, 1300, 700, 4)
    doc.add(path(d, fill=doc.linear([(0, "#8fa6c4"), (1, "#4a5f80")], 0, 0, 0, 1)))
    # snow on the upper slopes
    clip = doc.clip(f'<path d="{d}"/>')
    doc.add(f'<g clip-path="{clip}">' + path(ridge(random.Random(9), 900, 60, bottom=0), fill="#ffffff", opacity="0.92") + "</g>")
    doc.add(path(ridge(rng, 1400, 40), fill="#3f6d4e"))
    doc.add(rect(0, 1560, W, 200, fill=doc.linear([(0, "#5d9fd0"), (1, "#2f6f9f")], 0, 0, 0, 1)))
    doc.add(path(ridge(rng, 1700, 30), fill="#2f5a3a"))
    g = "".join(pine(rng.uniform(0, W), 1720 + rng.uniform(0, 320), rng.uniform(180, 320)) for _ in range(40))
    doc.add(f'<g fill="#1f4a2c">{g}</g>')


@backdrop("Nature", "forest")
def _forest(doc):
    rng = random.Random(3)
    sky(doc, [(0, "#cfe9e0"), (1, "#f4f1d8")])
    glow(doc, 768, 700, 700, "#fff7d0", 0.8)
    for layer, (tone, n, h0, h1, y0) in enumerate([("#9dbfae", 30, 400, 600, 1300), ("#6e9c82", 26, 500, 800, 1500),
                                                    ("#3f6e53", 20, 700, 1100, 1800), ("#234634", 12, 1000, 1500, 2100)]):
        g = "".join(pine(rng.uniform(-100, W + 100), y0 + rng.uniform(0, 200), rng.uniform(h0, h1)) for _ in range(n))
        doc.add(f'<g fill="{tone}">{g}</g>')
        doc.add(rect(0, y0 - 200, W, 400, fill=doc.linear([(0, "#f4f1d8", 0), (1, "#f4f1d8", 0.25)], 0, 0, 0, 1)))
    # light rays through the trees
    for x in (300, 700, 1100):
        doc.add(path(f"M{x} 0 L{x + 140} 0 L{x + 420} {H} L{x + 160} {H}Z", fill="#fffbe0", opacity="0.12", filter=doc.blur(20)))


@backdrop("Nature", "sunset-hills")
def _sunset(doc):
    rng = random.Random(4)
    sky(doc, [(0, "#2b1a5a"), (0.35, "#c0447a"), (0.6, "#f79a4a"), (0.72, "#ffd98a")])
    glow(doc, 768, 1350, 600, "#ffe9a8", 0.9)
    doc.add(circle(768, 1350, 170, fill="#fff3c9"))
    clouds(doc, rng, 5, 300, 900, colour="#f2a1b8", opacity=0.5)
    for tone, y, amp in (("#7a3a5a", 1380, 60), ("#4d2446", 1520, 70), ("#2a1430", 1700, 60)):
        doc.add(path(ridge(rng, y, amp), fill=tone))


@backdrop("Nature", "countryside")
def _countryside(doc):
    rng = random.Random(5)
    sky(doc, [(0, "#4a9be8"), (0.6, "#cde9fb")])
    clouds(doc, rng, 7, 150, 800, opacity=0.95)
    for tone, y, amp in (("#9cc96b", 1350, 50), ("#7fb553", 1500, 60), ("#5e9a3c", 1700, 70)):
        doc.add(path(ridge(rng, y, amp, step=256), fill=tone))
    # a fence and flowers in the front
    flowers = "".join(circle(rng.uniform(0, W), rng.uniform(1750, 2048), rng.uniform(6, 11)) for _ in range(160))
    doc.add(f'<g fill="#ffffff">{flowers}</g>')
    flowers = "".join(circle(rng.uniform(0, W), rng.uniform(1750, 2048), rng.uniform(6, 11)) for _ in range(120))
    doc.add(f'<g fill="#ffd23f">{flowers}</g>')
    for x in range(40, W, 180):
        doc.add(rect(x, 1560, 22, 150, fill="#8a6a44"))
    doc.add(rect(0, 1590, W, 16, fill="#8a6a44"))
    doc.add(rect(0, 1650, W, 16, fill="#8a6a44"))


# ----------------------------------------------------------------------------- city

def city(doc, seed, sky_stops, far, near, lit, lit_colour, base=1500, sun=None, moon=False):
    rng = random.Random(seed)
    sky(doc, sky_stops)
    if sun:
        glow(doc, sun[0], sun[1], 420, sun[2], 0.9)
        doc.add(circle(sun[0], sun[1], 110, fill=sun[3]))
    if moon:
        stars(doc, rng, 160, 1000)
        glow(doc, 1180, 360, 220, "#fdf6d8", 0.5)
        doc.add(circle(1180, 360, 80, fill="#fdf6d8"))
    shapes, _ = skyline(rng, base - 120, 300, 700, 90, 200)
    doc.add(f'<g fill="{far}">{shapes}</g>')
    shapes, boxes = skyline(rng, base, 200, 900)
    doc.add(f'<g fill="{near}">{shapes}</g>')
    doc.add(f'<g fill="{lit_colour}" opacity="0.9">{windows(rng, boxes, lit)}</g>')
    doc.add(rect(0, base, W, H - base, fill=doc.linear([(0, shade(near, -0.2)), (1, shade(near, -0.5))], 0, 0, 0, 1)))


@backdrop("City", "city-day")
def _city_day(doc):
    city(doc, 6, [(0, "#3d8ee6"), (0.7, "#d3ecfb")], "#a9bdd6", "#6d85a6", 0.5, "#dcecff", sun=(300, 300, "#ffffff", "#fffbe6"))


@backdrop("City", "city-night")
def _city_night(doc):
    city(doc, 7, [(0, "#060a1f"), (0.7, "#1c2a5a"), (1, "#3a3f7a")], "#1a2246", "#0d1230", 0.35, "#ffd86b", moon=True)


@backdrop("City", "city-sunset")
def _city_sunset(doc):
    city(doc, 8, [(0, "#402a6e"), (0.45, "#e0607a"), (0.75, "#ffb36b")], "#7a4a7a", "#3a2244", 0.25, "#ffcf7a",
         sun=(1000, 1100, "#ffe0a0", "#fff0c8"))


def lattice_tower(doc, x, base, h, colour):
    """A wrought-iron lattice tower standing on the skyline: curved legs, an arch between them,
    two platforms and a spire."""
    w = h * 0.42
    outer = (f"M{f(x - w / 2)} {base} C{f(x - w * 0.3)} {f(base - h * 0.3)} {f(x - w * 0.1)} {f(base - h * 0.62)} {f(x - 10)} {f(base - h)}"
             f" L{f(x + 10)} {f(base - h)} C{f(x + w * 0.1)} {f(base - h * 0.62)} {f(x + w * 0.3)} {f(base - h * 0.3)} {f(x + w / 2)} {base}Z")
    arch = f"M{f(x - w * 0.33)} {base} Q{f(x)} {f(base - h * 0.36)} {f(x + w * 0.33)} {base}Z"
    doc.add(path(outer + arch, fill=colour, fill_rule="evenodd"))
    # the lattice: crossed bracing a little lighter than the iron
    clip = doc.clip(f'<path d="{outer + arch}" clip-rule="evenodd"/>')
    step = 36
    lines = "".join(f"M{f(x - w)} {f(y)} L{f(x + w)} {f(y - w)} M{f(x - w)} {f(y - w)} L{f(x + w)} {f(y)}"
                    for y in range(int(base - h), int(base + w), step))
    doc.add(f'<g clip-path="{clip}">' + path(lines, stroke=shade(colour, 0.35), stroke_width="3", fill="none") + "</g>")
    for t, ww in ((0.3, 0.62), (0.6, 0.3)):
        doc.add(rect(x - w * ww / 2 - 14, base - h * t - 8, w * ww + 28, 22, fill=colour))
        glow(doc, x, base - h * t, 60, "#ffd48a", 0.35)
    doc.add(rect(x - 3, base - h - 70, 6, 70, fill=colour))


@backdrop("City", "tower-evening")
def _tower(doc):
    rng = random.Random(9)
    sky(doc, [(0, "#1f2b5e"), (0.5, "#8a5a9a"), (0.8, "#f7b27a")])
    stars(doc, rng, 60, 600)
    lattice_tower(doc, 1180, 1500, 1000, "#241a33")
    shapes, boxes = skyline(rng, 1560, 120, 380, 110, 220)
    doc.add(f'<g fill="#2e2240">{shapes}</g>')
    doc.add(f'<g fill="#ffd48a" opacity="0.85">{windows(rng, boxes, 0.3)}</g>')
    doc.add(rect(0, 1560, W, H - 1560, fill="#1d1528"))
    for x in range(60, W, 240):
        doc.add(rect(x - 4, 1560, 8, 200, fill="#0f0a16"))
        glow(doc, x, 1560, 60, "#ffe2a0", 0.9)


@backdrop("City", "bridge-dusk")
def _bridge(doc):
    rng = random.Random(10)
    sky(doc, [(0, "#13264f"), (0.55, "#c85f5f"), (0.72, "#f6b36a")])
    shapes, _ = skyline(rng, 1420, 100, 420, 80, 160)
    doc.add(f'<g fill="#3a2a4a">{shapes}</g>')
    doc.add(rect(0, 1420, W, H - 1420, fill=doc.linear([(0, "#3a4a7a"), (1, "#0f1a33")], 0, 0, 0, 1)))
    # a suspension bridge: two towers, the main cables and the deck
    col = "#8a2a22"
    for x in (380, 1160):
        doc.add(rect(x - 34, 640, 68, 860, fill=col))
        doc.add(rect(x - 60, 760, 120, 26, fill=col))
        doc.add(rect(x - 60, 1000, 120, 26, fill=col))
    doc.add(path("M-100 1300 Q380 1400 380 640 Q770 1260 1160 640 Q1160 1400 1636 1300", fill="none", stroke=col, stroke_width="12"))
    for x in range(-80, 1636, 40):
        t = x
        doc.add(path(f"M{x} 1330 L{x} {f(1330 - (200 if 380 < x < 1160 else 80))}", stroke=col, stroke_width="3", opacity="0.6"))
    doc.add(rect(-20, 1320, W + 40, 40, fill="#5a1a16"))
    for x in range(0, W, 30):
        doc.add(circle(x, 1330, 4, fill="#ffe2a0"))
    for i in range(16):
        y = 1460 + i * 36
        doc.add(path(f"M{rng.uniform(0, 1200)} {y} l{rng.uniform(80, 300)} 0", stroke="#f6b36a", stroke_width="5", opacity="0.45"))


# ----------------------------------------------------------------------------- fantasy (premium)

@backdrop("Fantasy", "outer-space", premium=True)
def _space(doc):
    rng = random.Random(11)
    doc.add(rect(0, 0, W, H, fill="#04030f"))
    for x, y, r, c in ((300, 500, 700, "#5a1f8a"), (1200, 1200, 800, "#1f3f8a"), (700, 1700, 600, "#8a1f5a")):
        glow(doc, x, y, r, c, 0.55)
    stars(doc, rng, 420, H)
    # a ringed planet
    doc.add(ellipse(1120, 560, 330, 80, fill="none", stroke="#e8c89a", stroke_width="26", opacity="0.6", transform="rotate(-18 1120 560)"))
    doc.add(circle(1120, 560, 200, fill=doc.radial([(0, "#f3c98a"), (0.7, "#c07a3a"), (1, "#5a2a10")], 0.35, 0.3, 0.75)))
    clip = doc.clip(circle(1120, 560, 200))
    bands = "".join(rect(900, y, 440, 18) for y in range(380, 760, 46))
    doc.add(f'<g clip-path="{clip}" fill="#7a3a10" opacity="0.3">{bands}</g>')
    ring_front = f'M{1120 - 330} 560 A330 80 0 0 0 {1120 + 330} 560'
    doc.add(path(ring_front, fill="none", stroke="#f3dcb0", stroke_width="26", opacity="0.85", transform="rotate(-18 1120 560)"))
    doc.add(circle(280, 1500, 90, fill=doc.radial([(0, "#9fd6ff"), (1, "#1a4a8a")], 0.35, 0.3, 0.75)))


@backdrop("Fantasy", "moon-surface", premium=True)
def _moon(doc):
    rng = random.Random(12)
    doc.add(rect(0, 0, W, H, fill="#020208"))
    stars(doc, rng, 300, 1300)
    # the Earth rising
    doc.add(circle(1130, 420, 170, fill=doc.radial([(0, "#7fc4ff"), (0.7, "#1f5fb8"), (1, "#0a1f4a")], 0.35, 0.3, 0.75)))
    clip = doc.clip(circle(1130, 420, 170))
    land = "".join(ellipse(1130 + rng.uniform(-150, 150), 420 + rng.uniform(-150, 150), rng.uniform(30, 80), rng.uniform(20, 50)) for _ in range(9))
    doc.add(f'<g clip-path="{clip}" fill="#4a9a4a" opacity="0.85">{land}</g>')
    doc.add(f'<g clip-path="{clip}" fill="#ffffff" opacity="0.6" filter="{doc.blur(8)}">' + "".join(
        ellipse(1130 + rng.uniform(-150, 150), 420 + rng.uniform(-150, 150), rng.uniform(40, 90), 14) for _ in range(6)) + "</g>")
    doc.add(circle(1130, 420, 170, fill=doc.radial([(0.5, "#000", 0), (1, "#000", 0.75)], 0.25, 0.3, 0.8)))
    doc.add(path(ridge(rng, 1300, 60, step=300), fill=doc.linear([(0, "#b9b9c0"), (1, "#55555e")], 0, 0, 0, 1)))
    for _ in range(14):
        x, y, r = rng.uniform(0, W), rng.uniform(1420, 2000), rng.uniform(30, 110)
        doc.add(ellipse(x, y, r, r * 0.32, fill="#6a6a72", stroke="#d0d0d8", stroke_width="4"))
    # a planted flag
    doc.add(rect(200, 1080, 10, 400, fill="#cfcfd6"))
    doc.add(rect(210, 1080, 180, 110, fill="#e0e0e6"))
    badge = [(300 + 34 * math.cos(-math.pi / 2 + i * math.pi / 5) * (1 if i % 2 == 0 else 0.45),
              1135 + 34 * math.sin(-math.pi / 2 + i * math.pi / 5) * (1 if i % 2 == 0 else 0.45)) for i in range(10)]
    doc.add(path(poly(badge), fill="#3468b0"))


@backdrop("Fantasy", "castle", premium=True)
def _castle(doc):
    rng = random.Random(13)
    sky(doc, [(0, "#1a1446"), (0.45, "#7a4aa0"), (0.75, "#f0a0b8")])
    stars(doc, rng, 90, 700)
    glow(doc, 300, 380, 200, "#fff6d8", 0.6)
    doc.add(circle(300, 380, 70, fill="#fff6d8"))
    doc.add(path(ridge(rng, 1450, 80), fill="#3a2a5a"))
    col = "#4a3a6e"
    # towers with cone roofs, walls with battlements
    for x, top, w in ((1000, 700, 130), (1280, 820, 110), (760, 900, 100), (1140, 560, 90)):
        doc.add(rect(x - w / 2, top, w, 1500 - top, fill=col))
        doc.add(path(poly([(x - w / 2 - 20, top), (x, top - w * 1.8), (x + w / 2 + 20, top)]), fill="#2a1f4a"))
        doc.add(rect(x - 3, top - w * 1.8 - 60, 6, 60, fill="#2a1f4a"))
        doc.add(path(poly([(x + 3, top - w * 1.8 - 60), (x + 60, top - w * 1.8 - 44), (x + 3, top - w * 1.8 - 28)]), fill="#e0607a"))
        for k in range(3):
            doc.add(rect(x - 10, top + 80 + k * 150, 20, 44, rx="10", fill="#ffd48a"))
    doc.add(rect(700, 1100, 640, 420, fill=col))
    for x in range(700, 1340, 60):
        doc.add(rect(x, 1070, 36, 40, fill=col))
    doc.add(path("M960 1520 L960 1380 A60 60 0 0 1 1080 1380 L1080 1520Z", fill="#2a1f4a"))
    doc.add(path(ridge(rng, 1560, 40), fill="#241a3e"))
    glow(doc, 1020, 1200, 500, "#ffb0d0", 0.18)


@backdrop("Fantasy", "underwater", premium=True)
def _underwater(doc):
    rng = random.Random(14)
    sky(doc, [(0, "#3fc8e0"), (0.5, "#0f6fa0"), (1, "#052a4a")])
    for x in (200, 600, 1000, 1400):
        doc.add(path(f"M{x} 0 L{x + 160} 0 L{x + 380} {H} L{x + 60} {H}Z", fill="#dffaff", opacity="0.13", filter=doc.blur(24)))
    doc.add(path(ridge(rng, 1750, 60), fill="#c9b27a"))
    for _ in range(16):
        x = rng.uniform(0, W)
        h = rng.uniform(300, 700)
        doc.add(path(f"M{x} 2048 C{x - 60} {2048 - h * 0.3} {x + 60} {2048 - h * 0.6} {x} {2048 - h}", fill="none",
                     stroke=rng.choice(("#2f8a4a", "#3fa05a", "#1f6a3a")), stroke_width=f(rng.uniform(18, 32)), stroke_linecap="round"))
    for _ in range(8):
        x, y = rng.uniform(0, W), rng.uniform(1800, 2000)
        doc.add(circle(x, y, rng.uniform(40, 80), fill=rng.choice(("#f0607a", "#f7a04a", "#b05ad0"))))
    for _ in range(50):
        doc.add(circle(rng.uniform(0, W), rng.uniform(0, 1700), rng.uniform(6, 22), fill="none", stroke="#ffffff",
                       stroke_width="3", opacity="0.6"))
    # a few fish
    for _ in range(7):
        x, y, s = rng.uniform(100, 1400), rng.uniform(300, 1500), rng.uniform(0.6, 1.3)
        c = rng.choice(("#ffb02e", "#ff6a3a", "#ffe14a"))
        doc.add(path(f"M{f(x)} {f(y)} q{f(60 * s)} {f(-40 * s)} {f(120 * s)} 0 q{f(-60 * s)} {f(40 * s)} {f(-120 * s)} 0Z"
                     f"M{f(x + 115 * s)} {f(y)} l{f(40 * s)} {f(-30 * s)} l0 {f(60 * s)}Z", fill=c))


@backdrop("Fantasy", "aurora", premium=True)
def _aurora(doc):
    rng = random.Random(15)
    sky(doc, [(0, "#020a1a"), (0.6, "#0a2a3a"), (1, "#123a4a")])
    stars(doc, rng, 260, 1300)
    for i, (c, y, amp) in enumerate((("#3cf0a0", 500, 160), ("#5adfff", 700, 120), ("#b06aff", 420, 100))):
        d = f"M-100 {y} C300 {y - amp} 700 {y + amp} 1000 {y - amp * 0.5} S1500 {y + amp} 1700 {y}"
        doc.add(path(d, fill="none", stroke=c, stroke_width="140", opacity="0.35", filter=doc.blur(40)))
        doc.add(path(d, fill="none", stroke=c, stroke_width="30", opacity="0.5", filter=doc.blur(12)))
    doc.add(path(ridge(rng, 1500, 40), fill=doc.linear([(0, "#c9d8e6"), (1, "#6d8aa6")], 0, 0, 0, 1)))
    g = "".join(pine(rng.uniform(-50, W + 50), 1560 + rng.uniform(0, 400), rng.uniform(240, 480)) for _ in range(36))
    doc.add(f'<g fill="#0a1a22">{g}</g>')


def draw(fn):
    doc = Doc()
    fn(doc)
    return doc.text()
