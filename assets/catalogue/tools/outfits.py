"""The outfit drawings: one body, one face opening and one neck line shared by every costume.

All costumes share the same head placement, so a photo fitted to one fits them all; headwear and
hoods are drawn around the same opening. Coordinates are texels of the 1536 x 2048 picture, y down.
"""

from svg import (CX, W, H, Doc, both, circle, ellipse, f, mirror_path, mx, open_path, path,
                 poly, rect, shade, sym)

# The face opening and the neck line written into the manifest for every outfit.
FACE = {"cx": 768, "cy": 580, "rx": 178, "ry": 238}
NECK = {"x0": 672, "x1": 864, "y": 905}
OUTLINE = 5

FCX, FCY, FRX, FRY = FACE["cx"], FACE["cy"], FACE["rx"], FACE["ry"]
CHIN = FCY + FRY


def body_path(shoulder=1.0, top=905, dip=0):
    """Torso and arms seen from the front, down to the picture's bottom edge; dip lowers the
    neckline's middle into a U."""
    s = shoulder
    def sx(x):  # widen or narrow the shoulders about the centre
        return CX - (CX - x) * s
    first = ((716, top + dip), (670, top + dip * 0.4), (660, top - 4)) if dip else ((664, top - 4),)
    return sym((CX, top + dip), [
        first,
        ((590, top + 2), (sx(440), 955), (sx(330), 1008)),
        ((sx(262), 1036), (sx(222), 1082), (sx(210), 1165)),
        ((sx(198), 1400), (sx(188), 1700), (sx(178), H + 2)),
    ])


def cloth(doc, base, light=0.18, dark=0.38):
    """A fill that rounds a garment: dark at the sides, light towards the middle."""
    return doc.linear([(0, shade(base, -dark)), (0.16, shade(base, -0.08)), (0.42, shade(base, light)),
                       (0.58, shade(base, light)), (0.84, shade(base, -0.08)), (1, shade(base, -dark))])


def fold_shadow(doc, d, opacity=0.35, sd=14, colour="#000"):
    doc.add(path(d, fill=colour, opacity=f(opacity), filter=doc.blur(sd)))


def arm_creases(doc, base, opacity=0.5):
    """The seam between sleeve and torso on each side, with a soft shadow."""
    d = both((330, 1200), [((310, 1420), (304, 1720), (306, H + 2))], close=False)
    doc.add(path(d, fill="none", stroke=shade(base, -0.55), stroke_width="16", opacity=f(opacity * 0.6),
                 filter=doc.blur(10)))
    doc.add(path(d, fill="none", stroke=shade(base, -0.5), stroke_width="5", stroke_linecap="round",
                 opacity=f(opacity)))


def outline(base):
    return {"stroke": shade(base, -0.6), "stroke_width": str(OUTLINE), "stroke_linejoin": "round"}


def garment(doc, base, shoulder=1.0, top=905, dip=0):
    doc.add(path(body_path(shoulder, top, dip), fill=cloth(doc, base), **outline(base)))
    # top light from above, darker towards the waist
    doc.add(path(body_path(shoulder, top, dip), fill=doc.linear(
        [(0, "#ffffff", 0.10), (0.35, "#ffffff", 0), (1, "#000000", 0.22)], 0, 0, 0, 1)))


def shirt_v(doc, colour="#f4f5f7", bottom=1420, half=96):
    d = poly([(CX - half, 900), (CX + half, 900), (CX, bottom)])
    doc.add(path(d, fill=doc.linear([(0, shade(colour, -0.15)), (0.5, colour), (1, shade(colour, -0.15))]),
                 stroke=shade(colour, -0.45), stroke_width="3"))


def shirt_collar(doc, colour="#f7f8fa", spread=1.0):
    """A shirt's collar: two points meeting under the chin, their top edge hugging the neck."""
    left = ((648, 868), [((700, 900), (742, 930), (CX, 948)), ((748, 985), (728, 1010), (712 - 30 * (spread - 1), 1030)),
                         ((680, 990), (650, 950), (636, 912))])
    d = both(*left)
    doc.add(path(d, fill=doc.linear([(0, shade(colour, -0.2)), (0.5, colour), (1, shade(colour, -0.2))]),
                 stroke=shade(colour, -0.5), stroke_width="4", stroke_linejoin="round"))


def neck_shadow(doc):
    """The shadow the head would cast onto the collar, so the photo's neck sits in the garment."""
    doc.add(ellipse(CX, 930, 150, 34, fill="#000", opacity="0.28", filter=doc.blur(16)))


TIE = "M750 1000 L786 1000 L818 1440 L768 1500 L718 1440Z"


def tie(doc, colour, stripe=None, tuck=1420):
    """A long tie whose blade goes under the jacket at the foot of the shirt's V (tuck)."""
    tucked = doc.clip(f'<path d="M640 900 L896 900 L{CX} {tuck + 6}Z"/>') if tuck else None
    parts = [path(TIE, fill=doc.linear([(0, shade(colour, -0.3)), (0.5, shade(colour, 0.12)), (1, shade(colour, -0.3))]),
                  **outline(colour))]
    if stripe:
        clip = doc.clip(f'<path d="{TIE}"/>')
        g = "".join(path(f"M700 {y} L840 {y - 90}", stroke=stripe, stroke_width="14") for y in range(1040, 1560, 56))
        parts.append(f'<g clip-path="{clip}" opacity="0.8">{g}</g>')
    inner = "".join(parts)
    doc.add(f'<g clip-path="{tucked}">{inner}</g>' if tucked else inner)
    knot = poly([(742, 948), (794, 948), (786, 1002), (750, 1002)])
    doc.add(path(knot, fill=doc.linear([(0, shade(colour, -0.25)), (0.5, shade(colour, 0.15)), (1, shade(colour, -0.25))]),
                 **outline(colour)))


def bow_tie(doc, colour):
    wings = both((CX, 968), [((740, 940), (700, 925), (690, 935)), ((682, 960), (682, 990), (690, 1010)),
                             ((702, 1018), (742, 998), (CX, 978))])
    doc.add(path(wings, fill=doc.linear([(0, shade(colour, -0.1)), (0.5, shade(colour, -0.4)), (1, shade(colour, -0.1))]),
                 **outline(colour)))
    doc.add(path("M748 950 L788 950 L792 992 L744 992Z", fill=shade(colour, 0.1), **outline(colour)))


def lapels(doc, base, bottom=1420, peak=False, sheen=None):
    """Notched (or peaked) lapels of a jacket, each rolled over its front edge."""
    if peak:
        segs = [((598, 990),), ((566, 1090),), ((492, 1052),), ((520, 1130),),
                ((545, 1255), (660, 1370), (CX - 4, bottom)), ((700, 1140),), ((672, 925),)]
    else:
        segs = [((600, 960),), ((548, 1075),), ((584, 1092),), ((520, 1120),),
                ((540, 1250), (660, 1370), (CX - 4, bottom)), ((700, 1140),), ((672, 925),)]
    d = both((650, 900), segs)
    fill = sheen or doc.linear([(0, shade(base, -0.35)), (0.5, shade(base, 0.05)), (1, shade(base, -0.35))])
    fold_shadow(doc, d, 0.45, 12)
    doc.add(path(d, fill=fill, **outline(base)))


def front_line(doc, base, top=1420, buttons=(1500, 1680), button_colour=None, x=CX):
    doc.add(path(f"M{f(x)} {top} L{f(x)} {H + 2}", stroke=shade(base, -0.6), stroke_width="5"))
    bc = button_colour or shade(base, -0.3)
    for y in buttons:
        doc.add(circle(x + 14, y, 15, fill=doc.radial([(0, shade(bc, 0.35)), (1, bc)], 0.4, 0.35, 0.6),
                       stroke=shade(bc, -0.5), stroke_width="3"))


def pocket_square(doc, colour="#ffffff"):
    doc.add(path("M972 1254 L996 1212 L1018 1240 L1044 1204 L1066 1254Z",
                 fill=doc.linear([(0, shade(colour, -0.25)), (0.5, colour), (1, shade(colour, -0.3))]),
                 stroke=shade(colour, -0.45), stroke_width="3", stroke_linejoin="round"))
    doc.add(rect(956, 1252, 126, 14, rx="4", fill="#000", opacity="0.35"))


def flap_pockets(doc, base, y=1830):
    for x0 in (420, 976):
        doc.add(rect(x0, y, 140, 26, rx="6", fill=shade(base, -0.12), stroke=shade(base, -0.55), stroke_width="4"))


def apply_face_mask(doc, inner, hole_extra=""):
    """Keeps the face opening clear of everything in the group, whatever was drawn across it."""
    m = doc.mask(f'<rect width="{W}" height="{H}" fill="#fff"/>'
                 + ellipse(FCX, FCY, FRX, FRY, fill="#000") + hole_extra)
    doc.add(f'<g mask="{m}">' + "\n".join(inner) + "</g>")


def rim(doc, rx, ry, colour, width, cy=FCY, cx=FCX, opacity=1.0):
    doc.add(ellipse(cx, cy, rx, ry, fill="none", stroke=colour, stroke_width=f(width), opacity=f(opacity)))


# ----------------------------------------------------------------------------- the outfits

def suit(doc, base, tie_colour, stripe=None, shirt="#f4f5f7", peak=False, square=None):
    garment(doc, base)
    arm_creases(doc, base)
    shirt_v(doc, shirt)
    neck_shadow(doc)
    shirt_collar(doc, shirt)
    tie(doc, tie_colour, stripe)
    lapels(doc, base, peak=peak)
    front_line(doc, base)
    flap_pockets(doc, base)
    if square:
        pocket_square(doc, square)


def tuxedo(doc):
    base = "#1c1d24"
    garment(doc, base)
    arm_creases(doc, base)
    shirt_v(doc, "#fbfbfd")
    # pleats of a dress shirt
    for dx in (-40, -20, 20, 40):
        doc.add(path(f"M{CX + dx} 1010 L{CX + dx * 0.35} 1390", stroke="#c9ccd4", stroke_width="3"))
    for y in (1080, 1180, 1280):
        doc.add(circle(CX, y, 8, fill="#2a2b33"))
    neck_shadow(doc)
    shirt_collar(doc, "#fbfbfd")
    satin = doc.linear([(0, "#0b0b0f"), (0.45, "#4a4c58"), (0.55, "#5a5c6a"), (1, "#0b0b0f")], 0, 0, 1, 1)
    lapels(doc, base, peak=True, sheen=satin)
    bow_tie(doc, "#111218")
    front_line(doc, base, buttons=(1520,))
    pocket_square(doc, "#ffffff")
    flap_pockets(doc, base)


OUTFITS = []


def outfit(group, oid, premium=False):
    def deco(fn):
        OUTFITS.append((group, oid, premium, fn))
        return fn
    return deco


@outfit("Suits", "suit-navy")
def _suit_navy(doc):
    suit(doc, "#24365e", "#9c1f2e", stripe="#d9b24a", square="#ffffff")


@outfit("Suits", "suit-charcoal")
def _suit_charcoal(doc):
    suit(doc, "#3a3d44", "#2d5aa6", shirt="#eaf0fb", peak=True)


@outfit("Suits", "tuxedo")
def _tuxedo(doc):
    tuxedo(doc)


@outfit("Suits", "suit-beige")
def _suit_beige(doc):
    suit(doc, "#c9ad84", "#2f4f3a", stripe="#9fbf7a", shirt="#ffffff", square="#2f4f3a")



# ----------------------------------------------------------------------------- shared pieces

def crew_neck(doc, colour, depth=40, width=30):
    """A round knitted neckband hugging the neck's base."""
    top = f"M652 886 C690 {910 + depth * 0.2} 730 {915 + depth * 0.5} {CX} {915 + depth * 0.5} C806 {915 + depth * 0.5} 846 {910 + depth * 0.2} 884 886"
    band = (top + f" L{884 + 12} {886 + width} C850 {925 + depth * 0.6 + width} 806 {930 + depth * 0.6 + width} {CX} {930 + depth * 0.6 + width}"
            f" C730 {930 + depth * 0.6 + width} 686 {925 + depth * 0.6 + width} {652 - 12} {886 + width}Z")
    doc.add(path(band, fill=doc.linear([(0, shade(colour, -0.3)), (0.5, shade(colour, 0.1)), (1, shade(colour, -0.3))]),
                 **outline(colour)))


def v_neck(doc, colour, bottom=1060, inner="#1d1d1d"):
    """A V neckline with its band; what is inside the V is an undershirt of colour inner."""
    doc.add(path(f"M660 900 L876 900 L{CX} {bottom}Z", fill=inner, **outline(inner)))
    band = (f"M646 890 L{CX} {bottom} L890 890 L906 904 L{CX} {bottom + 44} L630 904Z")
    doc.add(path(band, fill=doc.linear([(0, shade(colour, -0.2)), (0.5, shade(colour, 0.1)), (1, shade(colour, -0.2))]),
                 **outline(colour)))


def stand_collar(doc, colour, height=58):
    """A band collar standing round the neck (mandarin, chef's or tunic collar)."""
    d = (f"M652 {906 - height} C700 {922 - height * 0.4} 740 {928 - height * 0.2} {CX} 930 C796 {928 - height * 0.2} 836 {922 - height * 0.4} 884 {906 - height}"
         f" L898 926 C850 960 806 972 {CX} 974 C730 972 686 960 638 926Z")
    doc.add(path(d, fill=doc.linear([(0, shade(colour, -0.3)), (0.5, shade(colour, 0.08)), (1, shade(colour, -0.3))]),
                 **outline(colour)))


def button(doc, x, y, colour, r=15):
    doc.add(circle(x, y, r, fill=doc.radial([(0, shade(colour, 0.45)), (0.6, colour), (1, shade(colour, -0.3))], 0.38, 0.35, 0.65),
                   stroke=shade(colour, -0.55), stroke_width="3"))


def badge_star(doc, x, y, r, colour="#e2b640"):
    import math
    p = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        p.append((x + rr * math.cos(a), y + rr * math.sin(a)))
    doc.add(path(poly(p), fill=doc.radial([(0, shade(colour, 0.5)), (1, shade(colour, -0.2))], 0.4, 0.35, 0.7),
                 stroke=shade(colour, -0.55), stroke_width="3", stroke_linejoin="round"))


def epaulettes(doc, colour, bars=0, bar_colour="#e7c25a"):
    for left in (True, False):
        pts_ = [(330, 1004), (470, 958), (482, 990), (346, 1040)]
        if not left:
            pts_ = [(mx(x), y) for x, y in pts_]
        doc.add(path(poly(pts_), fill=shade(colour, -0.1), **outline(colour)))
        for i in range(bars):
            t = 0.25 + i * 0.18
            a = (pts_[0][0] + (pts_[1][0] - pts_[0][0]) * t, pts_[0][1] + (pts_[1][1] - pts_[0][1]) * t)
            b = (pts_[3][0] + (pts_[2][0] - pts_[3][0]) * t, pts_[3][1] + (pts_[2][1] - pts_[3][1]) * t)
            doc.add(path(f"M{f(a[0])} {f(a[1])} L{f(b[0])} {f(b[1])}", stroke=bar_colour, stroke_width="9"))


def chest_pockets(doc, base, y=1230, w=170, h=170, flap=True):
    for x0 in (410, mx(410) - w):
        doc.add(rect(x0, y, w, h, rx="10", fill=shade(base, -0.04), stroke=shade(base, -0.45), stroke_width="4"))
        if flap:
            doc.add(path(f"M{x0 - 6} {y - 4} L{x0 + w + 6} {y - 4} L{x0 + w + 6} {y + 46} L{x0 + w / 2} {y + 64} L{x0 - 6} {y + 46}Z",
                         fill=shade(base, 0.04), **outline(base)))
            button(doc, x0 + w / 2, y + 40, shade(base, -0.2), 10)


def peaked_cap(doc, crown, band, peak="#111111", badge=None, braid=None):
    """A peaked uniform cap sitting on the forehead."""
    top = FCY - FRY - 24  # the brim rests on the forehead, above the brows
    # crown: wide flat top seen from the front, wider than the band
    doc.add(path(f"M520 {top + 40} C470 {top - 50} 540 {top - 140} {CX} {top - 150} C996 {top - 140} 1066 {top - 50} 1016 {top + 40}Z",
                 fill=doc.linear([(0, shade(crown, -0.35)), (0.5, shade(crown, 0.15)), (1, shade(crown, -0.35))]), **outline(crown)))
    doc.add(path(f"M540 {top + 30} L996 {top + 30} L986 {top + 100} L550 {top + 100}Z",
                 fill=doc.linear([(0, shade(band, -0.3)), (0.5, shade(band, 0.1)), (1, shade(band, -0.3))]), **outline(band)))
    if braid:
        doc.add(path(f"M572 {top + 94} C680 {top + 78} 856 {top + 78} 964 {top + 94}", fill="none", stroke=braid, stroke_width="10"))
    doc.add(path(f"M546 {top + 96} C630 {top + 164} 906 {top + 164} 990 {top + 96} C910 {top + 118} 626 {top + 118} 546 {top + 96}Z",
                 fill=doc.linear([(0, shade(peak, 0.25)), (1, peak)], 0, 0, 0, 1), **outline(peak)))
    if badge:
        badge_star(doc, CX, top + 40, 40, badge)


def stethoscope(doc):
    tube = "#2b2f36"
    d = "M640 930 C600 1040 600 1160 660 1250 C700 1310 740 1330 768 1330"
    d2 = "M896 930 C940 1040 930 1150 880 1230"
    for dd in (d, d2):
        doc.add(path(dd, fill="none", stroke=tube, stroke_width="16", stroke_linecap="round"))
        doc.add(path(dd, fill="none", stroke="#6f7785", stroke_width="4", stroke_linecap="round", opacity="0.7"))
    doc.add(path("M768 1330 L768 1380", stroke=tube, stroke_width="14"))
    doc.add(circle(768, 1410, 36, fill=doc.radial([(0, "#f1f3f6"), (0.7, "#9aa3ae"), (1, "#59616c")], 0.4, 0.35, 0.6),
                   stroke="#3a3f47", stroke_width="4"))
    doc.add(circle(768, 1410, 20, fill="#c9ced6", stroke="#6a717c", stroke_width="3"))


def cape_behind(doc, colour, collar=True):
    """A cape falling from the shoulders, seen at the sides of the body."""
    d = sym((CX, 900), [((560, 905),), ((330, 960), (200, 1040), (150, 1160)),
                        ((110, 1500), (80, 1800), (40, H + 2))])
    doc.add(path(d, fill=doc.linear([(0, shade(colour, -0.45)), (0.2, shade(colour, 0.05)), (0.5, shade(colour, -0.2)),
                                     (0.8, shade(colour, 0.05)), (1, shade(colour, -0.45))]), **outline(colour)))
    if collar:
        for side in (1, -1):
            x = lambda v: CX + side * v
            d = f"M{x(120)} 930 C{x(200)} 880 {x(260)} 780 {x(290)} 700 C{x(300)} 820 {x(300)} 920 {x(270)} 1000 Z"
            doc.add(path(d, fill=doc.linear([(0, shade(colour, -0.35)), (1, shade(colour, 0.1))]), **outline(colour)))


def hood(doc, base, inner=None, top=140, width=356, ears=None):
    """A hood round the face opening, joined to the body: the photo shows only through the opening."""
    d = (f"M{CX} {top} C{CX + width * 0.82} {top} {CX + width} {top + 200} {CX + width} {FCY + 20}"
         f" C{CX + width} {FCY + 250} {CX + width * 0.7} {FCY + 330} {CX + width * 0.55} {FCY + 400}"
         f" L{CX - width * 0.55} {FCY + 400} C{CX - width * 0.7} {FCY + 330} {CX - width} {FCY + 250} {CX - width} {FCY + 20}"
         f" C{CX - width} {top + 200} {CX - width * 0.82} {top} {CX} {top}Z")
    doc.add(path(d, fill=doc.radial([(0, shade(base, 0.22)), (0.7, base), (1, shade(base, -0.35))], 0.45, 0.35, 0.7),
                 **outline(base)))
    if inner:
        doc.add(ellipse(FCX, FCY + 4, FRX + 34, FRY + 30, fill=doc.radial([(0.75, shade(inner, -0.35)), (1, inner)]),
                        stroke=shade(inner, -0.5), stroke_width="4"))
    # the rim's shadow, falling inwards onto the hood lining
    doc.add(ellipse(FCX, FCY, FRX + 8, FRY + 8, fill="none", stroke="#000", stroke_width="22", opacity="0.35",
                    filter=doc.blur(8)))


def onesie(doc, base, belly=None):
    garment(doc, base)
    arm_creases(doc, base)
    if belly:
        doc.add(ellipse(CX, 1700, 300, 480, fill=doc.radial([(0, shade(belly, 0.2)), (1, shade(belly, -0.15))], 0.5, 0.3, 0.7),
                        stroke=shade(belly, -0.45), stroke_width="4"))
    # a zip down the front
    doc.add(path(f"M{CX} 1000 L{CX} {H + 2}", stroke=shade(base, -0.5), stroke_width="6"))
    doc.add(rect(CX - 12, 1060, 24, 50, rx="6", fill="#cfd3d8", stroke="#555", stroke_width="3"))


def digit_one(x, y, s):
    return poly([(x + 30 * s, y + 30 * s), (x + 80 * s, y), (x + 120 * s, y), (x + 120 * s, y + 230 * s), (x + 72 * s, y + 230 * s),
                 (x + 72 * s, y + 56 * s), (x + 40 * s, y + 72 * s)])


def digit_zero(x, y, s):
    outer = f"M{f(x + 75 * s)} {f(y)} a{f(75 * s)} {f(115 * s)} 0 1 0 0.1 0Z"
    inner = f"M{f(x + 75 * s)} {f(y + 44 * s)} a{f(31 * s)} {f(71 * s)} 0 1 0 0.1 0Z"
    return outer + inner


def number(doc, digits, x, y, s, colour, edge):
    """A shirt number in block digits (drawn, so it needs no font)."""
    d = ""
    for ch in digits:
        d += digit_one(x, y, s) if ch == "1" else digit_zero(x, y, s)
        x += (150 if ch == "1" else 170) * s
    doc.add(path(d, fill=colour, fill_rule="evenodd", stroke=edge, stroke_width="10", stroke_linejoin="round", paint_order="stroke"))


def digit_seven(doc, x, y, s, colour, edge):
    d = poly([(x, y), (x + 150 * s, y), (x + 150 * s, y + 40 * s), (x + 70 * s, y + 230 * s), (x + 22 * s, y + 230 * s),
              (x + 100 * s, y + 42 * s), (x, y + 42 * s)])
    doc.add(path(d, fill=colour, stroke=edge, stroke_width="10", stroke_linejoin="round", paint_order="stroke"))


# ----------------------------------------------------------------------------- dresses

def gown(doc, base, neckline="#f3e6c8", pearls=True, sequins=False, belt="#e0c060"):
    garment(doc, base, shoulder=0.95)
    arm_creases(doc, base, 0.45)
    clip = doc.clip(f'<path d="{body_path(0.95)}"/>')
    # a fitted bodice: princess seams from the shoulders to the waist, lit between them
    doc.add(f'<g clip-path="{clip}">' + path("M560 930 C600 1200 660 1500 690 1720 L846 1720 C876 1500 936 1200 976 930Z",
            fill=doc.linear([(0, "#ffffff", 0), (0.5, "#ffffff", 0.16), (1, "#ffffff", 0)])) + "</g>")
    seams = both((560, 930), [((600, 1200), (660, 1500), (690, 1720))], close=False)
    doc.add(path(seams, fill="none", stroke=shade(base, -0.5), stroke_width="5", opacity="0.7"))
    if sequins:
        import random
        rng = random.Random(7)
        dots = "".join(circle(rng.uniform(260, 1276), rng.uniform(980, 2040), rng.uniform(3, 7)) for _ in range(420))
        doc.add(f'<g clip-path="{clip}" fill="#fff" opacity="0.45">{dots}</g>')
    # a jewelled belt at the waist, and the skirt's folds below it
    for x in (420, 600, 936, 1116):
        doc.add(path(f"M{x} 1790 C{x + (x - 768) * 0.05} 1900 {x + (x - 768) * 0.1} 1980 {x + (x - 768) * 0.14} {H + 2}",
                     fill="none", stroke=shade(base, -0.55), stroke_width="16", opacity="0.35", filter=doc.blur(6)))
    doc.add(f'<g clip-path="{clip}">' + path("M150 1700 C520 1770 1016 1770 1386 1700 L1386 1760 C1016 1830 520 1830 150 1760Z",
            fill=doc.linear([(0, shade(belt, -0.4)), (0.5, shade(belt, 0.4)), (1, shade(belt, -0.4))]), **outline(belt)) + "</g>")
    doc.add(ellipse(CX, 1766, 46, 38, fill=doc.radial([(0, "#ffffff"), (0.5, "#9fd6ff"), (1, "#2a6fb0")], 0.4, 0.35, 0.6),
                    stroke="#6b4a00", stroke_width="5"))
    doc.add(path("M600 902 C680 950 856 950 936 902 L948 930 C860 990 676 990 588 930Z",
                 fill=doc.linear([(0, shade(neckline, -0.3)), (0.5, neckline), (1, shade(neckline, -0.3))]), **outline(neckline)))
    neck_shadow(doc)
    if pearls:
        import math
        for i in range(23):
            t = i / 22
            a = math.pi * (0.12 + 0.76 * t)
            x = CX - 190 * math.cos(a)
            y = 960 + 120 * math.sin(a)
            doc.add(circle(x, y, 13, fill=doc.radial([(0, "#ffffff"), (0.7, "#e8e0d6"), (1, "#a8a097")], 0.35, 0.3, 0.6)))

# ----------------------------------------------------------------------------- the outfits, part two

@outfit("Dresses", "gown-red")
def _gown_red(doc):
    gown(doc, "#a3162b", neckline="#c2263d")
    clip = doc.clip(f'<path d="{body_path(0.95)}"/>')
    doc.add(f'<g clip-path="{clip}">' + path("M900 900 L1100 900 L500 2060 L300 2060Z", fill="#ffffff", opacity="0.07",
                                              filter=doc.blur(30)) + "</g>")
    rose(doc, 1010, 1030, 80)


@outfit("Dresses", "gown-gold")
def _gown_gold(doc):
    gown(doc, "#b88a2c", neckline="#d9b45a", pearls=False, sequins=True, belt="#2a1f14")
    import math
    for i in range(15):
        t = i / 14
        a = math.pi * (0.15 + 0.7 * t)
        doc.add(circle(CX - 170 * math.cos(a), 950 + 90 * math.sin(a), 11, fill="#fff6d8", stroke="#8a6a1a", stroke_width="2"))

@outfit("Dresses", "wedding-dress")
def _wedding(doc):
    # the veil falls from the crown of the head behind the shoulders
    veil = sym((CX, 300), [((600, 300), (470, 400), (440, 620)), ((410, 900), (300, 1200), (150, H + 2))])
    doc.add(path(veil, fill=doc.linear([(0, "#ffffff", 0.7), (1, "#ffffff", 0.4)], 0, 0, 0, 1),
                 stroke="#ffffff", stroke_width="3", stroke_opacity="0.8"))
    base = "#f4f1ec"
    garment(doc, base, shoulder=0.94)
    arm_creases(doc, base, 0.3)
    # lace over the shoulders and breast: little rosettes
    import random
    rng = random.Random(3)
    lace = "".join(circle(rng.uniform(240, 1296), rng.uniform(960, 1460), rng.uniform(6, 13)) for _ in range(260))
    clip = doc.clip(f'<path d="{body_path(0.94)}"/>')
    doc.add(f'<g clip-path="{clip}" fill="none" stroke="#c9c2b8" stroke-width="3" opacity="0.8">{lace}</g>')
    doc.add(f'<g clip-path="{clip}">' + path("M150 1480 " + " ".join(f"Q{x + 24} 1530 {x + 48} 1480" for x in range(150, 1390, 48)),
                 fill="none", stroke="#c9c2b8", stroke_width="4") + "</g>")
    # a satin sash with a bow
    doc.add(f'<g clip-path="{clip}">' + path("M150 1700 C520 1770 1016 1770 1386 1700 L1386 1770 C1016 1840 520 1840 150 1770Z",
            fill=doc.linear([(0, "#cdbf9f"), (0.5, "#fbf3e2"), (1, "#cdbf9f")]), stroke="#a89a7a", stroke_width="4") + "</g>")
    doc.add(path("M768 1770 C700 1700 620 1720 630 1780 C640 1840 720 1820 768 1770 C816 1820 896 1840 906 1780 C916 1720 836 1700 768 1770Z",
                 fill="#f6ecd7", stroke="#a89a7a", stroke_width="4"))
    doc.add(circle(CX, 1770, 22, fill="#efe2c6", stroke="#a89a7a", stroke_width="4"))
    stand_collar(doc, "#fbf8f3", height=50)
    neck_shadow(doc)
    doc.on_top(tiara, doc)


# ----------------------------------------------------------------------------- professions

@outfit("Professions", "doctor")
def _doctor(doc):
    base = "#f6f8fa"
    garment(doc, base)
    arm_creases(doc, base, 0.35)
    shirt_v(doc, "#5aa0c8", bottom=1330, half=110)
    v_neck(doc, "#4a90b8", bottom=1090, inner="#3d7ea3")
    lapels(doc, base, bottom=1520)
    front_line(doc, base, top=1520, buttons=(1600, 1800), button_colour="#e9edf2")
    stethoscope(doc)
    doc.add(rect(968, 1290, 150, 150, rx="8", fill="#eef1f4", stroke="#9aa4ae", stroke_width="4"))
    doc.add(rect(1000, 1244, 14, 70, rx="6", fill="#2f5fa8"))
    doc.add(rect(1026, 1250, 14, 64, rx="6", fill="#c0392b"))
    doc.add(rect(400, 1290, 160, 48, rx="8", fill="#ffffff", stroke="#7d8a97", stroke_width="3"))
    doc.add(rect(414, 1304, 90, 10, rx="5", fill="#5aa0c8"))
    doc.add(rect(414, 1320, 60, 8, rx="4", fill="#9aa4ae"))


@outfit("Professions", "chef")
def _chef(doc):
    base = "#f7f7f5"
    garment(doc, base)
    arm_creases(doc, base, 0.35)
    # the double-breasted front: a diagonal overlap and two rows of buttons
    doc.add(path("M620 960 C800 1100 900 1250 930 1400 L930 2050", fill="none", stroke="#b9bcc2", stroke_width="5"))
    for y in (1180, 1380, 1580, 1780):
        button(doc, 640, y, "#dfe2e6", 16)
        button(doc, 896, y, "#dfe2e6", 16)
    # a neckerchief knotted in front
    doc.add(path("M650 930 C700 980 836 980 886 930 L870 990 C830 1030 706 1030 666 990Z", fill="#c8322f", **outline("#c8322f")))
    doc.add(path("M740 1000 L796 1000 L830 1120 L768 1090 L706 1120Z", fill="#b02a27", **outline("#c8322f")))
    stand_collar(doc, "#ffffff", height=64)
    neck_shadow(doc)
    doc.on_top(toque, doc)


@outfit("Professions", "police")
def _police(doc):
    base = "#22304f"
    garment(doc, base)
    arm_creases(doc, base)
    chest_pockets(doc, base)
    epaulettes(doc, base)
    front_line(doc, base, top=1000, buttons=(1120, 1400, 1680, 1960), button_colour="#c9a640")
    neck_shadow(doc)
    shirt_collar(doc, shade(base, 0.05))
    tie(doc, "#121418", tuck=None)
    # the tie disappears under the second button
    badge_star(doc, 1000, 1180, 56)
    doc.on_top(peaked_cap, doc, "#1c2742", "#111317", badge="#e2b640", braid="#c9a640")


@outfit("Professions", "firefighter")
def _firefighter(doc):
    base = "#c9a14a"
    garment(doc, base)
    arm_creases(doc, base)
    clip = doc.clip(f'<path d="{body_path()}"/>')
    bands = "".join(rect(150, y, 1236, 70, fill="#e9ef5a") + rect(150, y + 22, 1236, 26, fill="#cfd6d9") for y in (1420, 1840))
    doc.add(f'<g clip-path="{clip}">{bands}</g>')
    doc.add(path(f"M{CX} 960 L{CX} {H + 2}", stroke=shade(base, -0.6), stroke_width="6"))
    for y in (1100, 1280, 1640):
        doc.add(rect(CX - 34, y, 68, 26, rx="6", fill="#2b2b2b"))
    stand_collar(doc, shade(base, -0.15), height=70)
    neck_shadow(doc)
    doc.on_top(fire_helmet, doc)


@outfit("Professions", "pilot")
def _pilot(doc):
    base = "#f4f6fa"
    garment(doc, base)
    arm_creases(doc, base, 0.35)
    chest_pockets(doc, base)
    epaulettes(doc, "#1a1d26", bars=4)
    front_line(doc, base, top=1000, buttons=(1120, 1400, 1680, 1960), button_colour="#e9edf2")
    neck_shadow(doc)
    shirt_collar(doc, base)
    tie(doc, "#1a1d26", tuck=None)
    # wings over the right breast pocket
    doc.add(path("M900 1150 C960 1120 1040 1120 1100 1150 C1060 1160 1010 1170 1000 1190 C990 1170 940 1160 900 1150Z",
                 fill="#d8b34a", stroke="#7a5a10", stroke_width="3"))
    doc.add(circle(1000, 1160, 18, fill="#d8b34a", stroke="#7a5a10", stroke_width="3"))
    doc.on_top(peaked_cap, doc, "#1a1d26", "#111317", badge="#e2b640", braid="#d8b34a")


# ----------------------------------------------------------------------------- sports

@outfit("Sports", "football-red")
def _football(doc):
    base = "#c8202f"
    garment(doc, base)
    arm_creases(doc, base)
    # white raglan stripes over the shoulders
    stripes = both((640, 915), [((500, 930), (380, 980), (300, 1030)), ((250, 1060), (225, 1110), (215, 1170))], close=False)
    doc.add(path(stripes, fill="none", stroke="#ffffff", stroke_width="34"))
    v_neck(doc, "#ffffff", bottom=1030, inner=base)
    neck_shadow(doc)
    # a club crest
    doc.add(path("M1010 1170 L1100 1170 L1100 1250 C1100 1290 1060 1310 1055 1314 C1050 1310 1010 1290 1010 1250Z",
                 fill="#ffffff", stroke="#7a0f18", stroke_width="5"))
    badge_star(doc, 1055, 1235, 30, "#c8202f")
    number(doc, "10", 624, 1300, 1.0, "#ffffff", "#7a0f18")


@outfit("Sports", "hockey")
def _hockey(doc):
    base = "#1d4f9a"
    garment(doc, base, shoulder=1.06)
    for y in (1500, 1580):
        doc.add(rect(0, y, W, 46, fill="#ffffff"))
        doc.add(rect(0, y + 46, W, 18, fill="#e3b23c"))
    clip = doc.clip(f'<path d="{body_path(1.06)}"/>')
    doc.body[-4:] = [f'<g clip-path="{clip}">' + "".join(doc.body[-4:]) + "</g>"]
    arm_creases(doc, base)
    crew_neck(doc, "#ffffff", depth=60, width=34)
    # lace-up neck
    doc.add(path(f"M{CX} 960 L{CX} 1100", stroke=shade(base, -0.6), stroke_width="6"))
    for y in (990, 1030, 1070):
        doc.add(path(f"M{CX - 24} {y} L{CX + 24} {y + 24} M{CX + 24} {y} L{CX - 24} {y + 24}", stroke="#ffffff", stroke_width="6"))
    neck_shadow(doc)
    number(doc, "11", 650, 1180, 1.0, "#ffffff", "#e3b23c")


@outfit("Sports", "american-football")
def _gridiron(doc):
    base = "#1e6b3a"
    garment(doc, base, shoulder=1.15)
    # the pads under the jersey show as a raised, lit curve over each shoulder
    for side in (-1, 1):
        doc.add(path(f"M{CX + side * 200} 960 C{CX + side * 380} 940 {CX + side * 520} 980 {CX + side * 570} 1090",
                     fill="none", stroke="#ffffff", stroke_width="30", opacity="0.16", filter=doc.blur(10)))
        doc.add(path(f"M{CX + side * 230} 1120 C{CX + side * 380} 1110 {CX + side * 500} 1130 {CX + side * 590} 1180",
                     fill="none", stroke="#000000", stroke_width="20", opacity="0.18", filter=doc.blur(8)))
    arm_creases(doc, base)
    clip = doc.clip(f'<path d="{body_path(1.15)}"/>')
    doc.add(f'<g clip-path="{clip}">' + rect(0, 1700, W, 26, fill="#f0c330") + rect(0, 1750, W, 26, fill="#f0c330") + "</g>")
    v_neck(doc, "#f0c330", bottom=1010, inner="#111111")
    neck_shadow(doc)
    digit_seven(doc, 610, 1230, 1.5, "#ffffff", "#f0c330")

# ----------------------------------------------------------------------------- animal costumes

@outfit("Animals", "bear-costume")
def _bear(doc):
    base = "#7a4e2d"
    for side in (-1, 1):
        x = CX + side * 270
        doc.add(circle(x, 230, 100, fill=doc.radial([(0, shade(base, 0.2)), (1, shade(base, -0.3))]), **outline(base)))
        doc.add(circle(x, 236, 56, fill="#d9b48a", stroke=shade(base, -0.4), stroke_width="4"))
    hood(doc, base, inner="#d9b48a")
    onesie(doc, base, belly="#d9b48a")


@outfit("Animals", "cat-costume")
def _cat(doc):
    base = "#9a9ea6"
    for side in (-1, 1):
        a = (CX + side * 150, 200)
        b = (CX + side * 330, 50)
        c = (CX + side * 350, 330)
        doc.add(path(poly([a, b, c]), fill=shade(base, -0.05), stroke=shade(base, -0.6), stroke_width="5", stroke_linejoin="round"))
        doc.add(path(poly([(CX + side * 195, 220), (CX + side * 318, 100), (CX + side * 325, 300)]), fill="#f3b6c0"))
    hood(doc, base, inner="#f2f2f2")
    for side in (-1, 1):
        for k in range(3):
            y = 760 + k * 36
            doc.add(path(f"M{CX + side * 250} {y} L{CX + side * 340} {y - 20 + k * 20}", stroke="#4a4d52", stroke_width="5",
                         stroke_linecap="round"))
    onesie(doc, base, belly="#f2f2f2")


@outfit("Animals", "panda-costume")
def _panda(doc):
    base = "#f5f5f3"
    for side in (-1, 1):
        doc.add(circle(CX + side * 280, 220, 96, fill=doc.radial([(0, "#3a3a40"), (1, "#111114")]), **outline("#333333")))
    hood(doc, base, inner="#ffffff")
    garment(doc, "#1e1e22")
    chest = sym((CX, 905), [((560, 905),), ((430, 1000), (380, 1100), (350, 1300)), ((340, 1600), (340, 1800), (350, H + 2))])
    doc.add(path(chest, fill=doc.radial([(0, "#ffffff"), (1, "#cfd0d2")], 0.5, 0.4, 0.7), **outline(base)))
    doc.add(path(f"M{CX} 1000 L{CX} {H + 2}", stroke="#8a8c90", stroke_width="6"))


@outfit("Animals", "lion-costume")
def _lion(doc):
    import math
    base = "#d9982e"
    # the mane: a wavy, shaggy ring, the darker outer layer behind a lighter inner one
    for r, amp, lobes, tone, phase in ((330, 46, 18, "#8a4514", 0.0), (250, 36, 16, "#c0701f", 0.5)):
        pts_ = []
        for i in range(lobes * 4):
            a = 2 * math.pi * i / (lobes * 4)
            k = r + amp * math.sin(lobes * a + phase * math.pi)
            pts_.append((FCX + (FRX + k * 0.78) * math.cos(a), FCY + (FRY + k * 0.74) * math.sin(a)))
        g = doc.radial([(0.45, shade(tone, -0.35)), (0.85, tone), (1, shade(tone, 0.2))], user=True, cx=FCX, cy=FCY + 30, r=FRY + r)
        doc.add(path(smooth_closed(pts_), fill=g, stroke=shade(tone, -0.55), stroke_width="5"))
        strands = []
        for i in range(lobes * 2):
            a = 2 * math.pi * (i + 0.5) / (lobes * 2)
            r0, r1 = r * 0.35, r * 0.85
            strands.append(f"M{f(FCX + (FRX + r0 * 0.78) * math.cos(a))} {f(FCY + 30 + (FRY + r0 * 0.7) * math.sin(a))}"
                           f" Q{f(FCX + (FRX + r0 * 1.1) * math.cos(a + 0.08))} {f(FCY + 30 + (FRY + r0 * 1.0) * math.sin(a + 0.08))}"
                           f" {f(FCX + (FRX + r1 * 0.78) * math.cos(a + 0.05))} {f(FCY + 30 + (FRY + r1 * 0.7) * math.sin(a + 0.05))}")
        doc.add(path("".join(strands), fill="none", stroke=shade(tone, -0.45), stroke_width="6", stroke_linecap="round", opacity="0.6"))
    for side in (-1, 1):
        doc.add(circle(CX + side * 205, 300, 56, fill="#d9982e", **outline("#8a4d18")))
        doc.add(circle(CX + side * 205, 306, 30, fill="#f1d39a"))
    doc.add(ellipse(FCX, FCY, FRX + 46, FRY + 44, fill=doc.radial([(0.8, "#c98030"), (1, "#8a4d18")]), **outline("#8a4d18")))
    onesie(doc, base, belly="#f1d39a")
    doc.add(ellipse(FCX, FCY, FRX + 8, FRY + 8, fill="none", stroke="#000", stroke_width="22", opacity="0.35", filter=doc.blur(8)))


# ----------------------------------------------------------------------------- legends (premium)

@outfit("Legends", "astronaut", premium=True)
def _astronaut(doc):
    base = "#eef0f2"
    garment(doc, base, shoulder=1.1)
    arm_creases(doc, base, 0.4)
    doc.add(rect(560, 1330, 416, 250, rx="26", fill=doc.linear([(0, "#d6d9de"), (1, "#a9afb8")], 0, 0, 0, 1), stroke="#5f6670", stroke_width="5"))
    for i, c in enumerate(("#e74c3c", "#f1c40f", "#2ecc71", "#3498db")):
        doc.add(circle(620 + i * 64, 1400, 20, fill=c, stroke="#333", stroke_width="3"))
    for i in range(3):
        doc.add(rect(600 + i * 110, 1470, 80, 60, rx="8", fill="#5f6670"))
    for x0 in (250, 1126):
        doc.add(rect(x0, 1290, 160, 26, rx="8", fill="#3468b0"))
    doc.add(circle(420, 1190, 66, fill="#1b3f7a", stroke="#e8e8e8", stroke_width="10"))
    badge_star(doc, 420, 1190, 38, "#f5f5f5")
    doc.add(path("M362 1214 C400 1170 450 1180 484 1156", fill="none", stroke="#e74c3c", stroke_width="8"))
    # hoses from the chest box to the sides
    for side in (-1, 1):
        doc.add(path(f"M{CX + side * 200} 1450 C{CX + side * 320} 1460 {CX + side * 360} 1560 {CX + side * 380} 1700", fill="none",
                     stroke="#7d8590", stroke_width="26", stroke_linecap="round"))
    # the neck ring the helmet locks to
    doc.add(ellipse(CX, 990, 330, 86, fill=doc.linear([(0, "#6c737d"), (0.5, "#c9ced5"), (1, "#6c737d")]), stroke="#3b4048", stroke_width="5"))
    # the helmet: a shell round the opening with a dark visor frame and a gold rim
    shell = doc.radial([(0, "#ffffff"), (0.75, "#e3e6ea"), (1, "#9aa1ab")], 0.42, 0.35, 0.65)
    doc.add(ellipse(FCX, FCY - 10, 390, 460, fill=shell, stroke="#5f6670", stroke_width="6"))
    doc.add(ellipse(FCX, FCY, FRX + 60, FRY + 56, fill="#1c1f24"))
    doc.add(ellipse(FCX, FCY, FRX + 40, FRY + 36, fill="none", stroke=doc.linear([(0, "#8a6a1a"), (0.5, "#f1d27a"), (1, "#8a6a1a")], 0, 0, 1, 1),
                    stroke_width="28"))
    for side in (-1, 1):
        doc.add(rect(CX + side * 372 - 30, FCY - 70, 60, 170, rx="22", fill="#c9ced5", stroke="#5f6670", stroke_width="4"))
    doc.add(circle(CX - 372, FCY - 30, 14, fill="#e74c3c"))
    doc.add(rect(CX - 80, FCY - FRY - 160, 160, 40, rx="16", fill="#c9ced5", stroke="#5f6670", stroke_width="4"))
    doc.on_top(glass_glint, doc)


@outfit("Legends", "superhero", premium=True)
def _superhero(doc):
    cape_behind(doc, "#c81d2a", collar=False)
    base = "#1f56b8"
    garment(doc, base, shoulder=1.08)
    clip = doc.clip(f'<path d="{body_path(1.08)}"/>')
    dark, light = shade(base, -0.6), shade(base, 0.5)
    muscles = []
    for side in (-1, 1):
        x = lambda v: CX + side * v
        # chest, the deltoids' round and the sides narrowing to the waist
        muscles.append(path(f"M{x(10)} 1120 C{x(120)} 1330 {x(300)} 1330 {x(380)} 1200", fill="none", stroke=dark, stroke_width="16",
                            opacity="0.35"))
        muscles.append(path(f"M{x(60)} 1110 C{x(150)} 1080 {x(260)} 1090 {x(330)} 1140", fill="none", stroke=light, stroke_width="26",
                            opacity="0.22"))
        muscles.append(path(f"M{x(440)} 1000 C{x(520)} 1010 {x(560)} 1070 {x(562)} 1160", fill="none", stroke=light, stroke_width="30",
                            opacity="0.25"))
        muscles.append(path(f"M{x(380)} 1260 C{x(340)} 1500 {x(300)} 1700 {x(290)} {H}", fill="none", stroke=dark, stroke_width="70",
                            opacity="0.3"))
    for y in (1480, 1600, 1720):
        muscles.append(path(f"M{CX - 110} {y} C{CX - 60} {y + 20} {CX - 20} {y + 20} {CX} {y + 6} C{CX + 20} {y + 20} {CX + 60} {y + 20} {CX + 110} {y}",
                            fill="none", stroke=dark, stroke_width="10", opacity="0.3"))
    muscles.append(path(f"M{CX} 1420 L{CX} 1840", stroke=dark, stroke_width="8", opacity="0.3"))
    doc.add(f'<g clip-path="{clip}" filter="{doc.blur(7)}">' + "".join(muscles) + "</g>")
    arm_creases(doc, base)
    doc.add(path("M610 1110 L926 1110 L960 1170 L768 1390 L576 1170Z", fill="#f3c623", stroke="#8a5a00", stroke_width="8",
                 stroke_linejoin="round"))
    doc.add(path("M800 1140 L700 1260 L770 1260 L730 1360 L850 1220 L780 1220 L830 1140Z", fill="#c81d2a", stroke="#6b0c12",
                 stroke_width="5", stroke_linejoin="round"))
    doc.add(f'<g clip-path="{clip}">' + path("M150 1880 C520 1920 1016 1920 1386 1880 L1386 1950 C1016 1990 520 1990 150 1950Z",
            fill=doc.linear([(0, "#b8860b"), (0.5, "#f7d54a"), (1, "#b8860b")]), stroke="#8a5a00", stroke_width="5") + "</g>")
    doc.add(rect(CX - 60, 1884, 120, 96, rx="14", fill="#c81d2a", stroke="#6b0c12", stroke_width="5"))
    for side in (-1, 1):
        doc.add(circle(CX + side * 300, 960, 34, fill=doc.radial([(0, "#fff3b0"), (1, "#b8860b")], 0.4, 0.35, 0.7), stroke="#6b4a00", stroke_width="5"))
    crew_neck(doc, base, depth=20, width=24)
    neck_shadow(doc)

@outfit("Legends", "knight", premium=True)
def _knight(doc):
    coif = (f"M{CX} 130 C1070 130 1130 380 1130 620 C1130 820 1080 900 1010 970 L526 970 C456 900 406 820 406 620"
            f" C406 380 466 130 {CX} 130Z")
    mail = doc.radial([(0, "#c3c9d0"), (0.7, "#8c949d"), (1, "#4f565e")], 0.45, 0.4, 0.6)
    doc.add(path(coif, fill=mail, stroke="#3b4047", stroke_width="5"))
    rings = "".join(f'<circle cx="{x}" cy="{y}" r="9"/>' for y in range(140, 990, 20) for x in range(410 + (y // 20 % 2) * 10, 1130, 20))
    clip = doc.clip(f'<path d="{coif}"/>')
    doc.add(f'<g clip-path="{clip}" fill="none" stroke="#3f454d" stroke-width="3" opacity="0.5">{rings}</g>')
    base = "#f1ece1"
    garment(doc, base, shoulder=1.04, top=940)
    arm_creases(doc, base, 0.35)
    doc.add(path("M736 1180 L800 1180 L800 1320 L920 1320 L920 1384 L800 1384 L800 1700 L736 1700 L736 1384 L616 1384 L616 1320 L736 1320Z",
                 fill="#b3202a", stroke="#5e0b11", stroke_width="5"))
    clip = doc.clip(f'<path d="{body_path(1.04, top=940)}"/>')
    doc.add(f'<g clip-path="{clip}">' + path("M150 1860 C520 1900 1016 1900 1386 1860 L1386 1930 C1016 1970 520 1970 150 1930Z",
            fill=doc.linear([(0, "#2a1a0e"), (0.5, "#6b4423"), (1, "#2a1a0e")]), stroke="#1c1009", stroke_width="5") + "</g>")
    metal = doc.linear([(0, "#4a5058"), (0.3, "#c6ccd3"), (0.45, "#f4f6f8"), (0.6, "#aeb5bd"), (1, "#4a5058")])
    doc.add(path("M540 930 C640 1000 896 1000 996 930 L1010 1020 C900 1100 636 1100 526 1020Z", fill=metal, stroke="#2f343a", stroke_width="5"))
    pauldron(doc, -1)
    pauldron(doc, 1)
    doc.add(ellipse(FCX, FCY, FRX + 8, FRY + 8, fill="none", stroke="#000", stroke_width="22", opacity="0.4", filter=doc.blur(8)))


def crown(doc, y_base, width=340, height=200, gold="#e8b830"):
    x0, x1 = CX - width / 2, CX + width / 2
    pts_ = [(x0, y_base)]
    n = 5
    for i in range(n):
        xa = x0 + (i + 0.5) * width / n
        pts_ += [(xa, y_base - height), (x0 + (i + 1) * width / n, y_base - height * 0.45)]
    pts_[-1] = (x1, y_base - height * 0.45)
    pts_ += [(x1, y_base)]
    g = doc.linear([(0, shade(gold, -0.35)), (0.45, shade(gold, 0.45)), (1, shade(gold, -0.35))])
    doc.add(path(poly(pts_), fill=g, stroke="#6b4a00", stroke_width="6", stroke_linejoin="round"))
    for i in range(n):
        doc.add(circle(x0 + (i + 0.5) * width / n, y_base - height - 6, 16, fill="#fff3b0", stroke="#6b4a00", stroke_width="4"))
    doc.add(rect(x0 - 10, y_base - 50, width + 20, 56, rx="12", fill=g, stroke="#6b4a00", stroke_width="6"))
    for i, c in enumerate(("#c0392b", "#2e86de", "#27ae60", "#2e86de", "#c0392b")):
        doc.add(ellipse(x0 + (i + 0.5) * width / 5, y_base - 22, 18, 14, fill=c, stroke="#3b2a00", stroke_width="3"))


def ermine(doc, d, seed=11, n=120, area=(150, 880, 1390, 2040)):
    """White fur with the black tails sewn into it."""
    doc.add(path(d, fill=doc.linear([(0, "#d9d6cf"), (0.5, "#ffffff"), (1, "#d9d6cf")]), stroke="#8b877e", stroke_width="5"))
    import random
    rng = random.Random(seed)
    clip = doc.clip(f'<path d="{d}"/>')
    tails = []
    for _ in range(n):
        x, y = rng.uniform(area[0], area[2]), rng.uniform(area[1], area[3])
        tails.append(f"M{f(x)} {f(y)} c-9 10 -9 24 0 34 c9 -10 9 -24 0 -34Z")
        tails.append(f"M{f(x - 10)} {f(y - 6)} h4 M{f(x - 2)} {f(y - 10)} h4 M{f(x + 6)} {f(y - 6)} h4")
    doc.add(f'<g clip-path="{clip}" fill="#1b1b1b" stroke="#1b1b1b" stroke-width="4" stroke-linecap="round">'
            + path("".join(tails)) + "</g>")


@outfit("Legends", "king", premium=True)
def _king(doc):
    velvet = "#9b1428"
    garment(doc, velvet, shoulder=1.06, dip=44)
    doc.add(path(f"M620 950 L916 950 L980 {H + 2} L556 {H + 2}Z", fill=doc.linear([(0, "#8a6412"), (0.5, "#e3b94a"), (1, "#8a6412")]),
                 stroke="#5a3f00", stroke_width="5"))
    for y in range(1080, 2048, 140):
        doc.add(circle(CX, y, 14, fill="#fff3b0", stroke="#5a3f00", stroke_width="3"))
    # ermine edges down the robe's front, and the cape collar round the neck and over the shoulders
    for side in (-1, 1):
        x = lambda v: CX + side * v
        ermine(doc, f"M{x(150)} 960 L{x(250)} 960 L{x(320)} {H + 2} L{x(210)} {H + 2}Z", seed=12 + side)
    ermine(doc, sym((CX, 952), [((716, 952), (670, 922), (656, 893)), ((520, 898), (300, 960), (200, 1080)),
                                ((235, 1175), (430, 1195), (560, 1170)), ((650, 1158), (712, 1102), (CX, 1088))]))
    import math
    for i in range(19):
        a = math.pi * (0.08 + 0.84 * i / 18)
        doc.add(ellipse(CX - 230 * math.cos(a), 1020 + 190 * math.sin(a), 18, 13, fill="#e8b830", stroke="#6b4a00", stroke_width="3"))
    doc.add(circle(CX, 1250, 54, fill=doc.radial([(0, "#fff3b0"), (1, "#b8860b")], 0.4, 0.35, 0.7), stroke="#6b4a00", stroke_width="5"))
    doc.add(circle(CX, 1250, 24, fill="#c0392b", stroke="#3b2a00", stroke_width="3"))
    doc.add(ellipse(CX, 940, 120, 26, fill="#000", opacity="0.22", filter=doc.blur(14)))
    doc.on_top(crown, doc, FCY - FRY + 70, width=420, height=230)


@outfit("Legends", "queen", premium=True)
def _queen(doc):
    base = "#4b2a7a"
    garment(doc, base, shoulder=0.95)
    arm_creases(doc, base, 0.45)
    clip = doc.clip(f'<path d="{body_path(0.95)}"/>')
    brocade = "".join(path(f"M{x} {y - 14} L{x + 10} {y} L{x} {y + 14} L{x - 10} {y}Z")
                      for y in range(1000, 2060, 64) for x in range(180 + (y // 64 % 2) * 40, 1380, 80))
    doc.add(f'<g clip-path="{clip}" fill="#d9b45a" opacity="0.45">{brocade}</g>')
    doc.add(path(f"M620 960 L916 960 L800 {H + 2} L736 {H + 2}Z", fill=doc.linear([(0, "#8a6412"), (0.5, "#f1d27a"), (1, "#8a6412")]),
                 stroke="#5a3f00", stroke_width="5"))
    for y in range(1060, 2000, 110):
        doc.add(ellipse(CX, y, 20, 14, fill=doc.radial([(0, "#ffffff"), (1, "#cfc8bd")], 0.4, 0.35, 0.6), stroke="#8a8a8a", stroke_width="2"))
    # a pleated ruff: two rows of scallops round the neck
    import math
    for rx, ry, n, tone in ((330, 130, 30, "#e7e3da"), (250, 92, 24, "#ffffff")):
        d = [f"M{CX - rx} 910"]
        for i in range(n):
            a0, a1 = math.pi * i / n, math.pi * (i + 1) / n
            am = (a0 + a1) / 2
            d.append(f"Q{f(CX - (rx + 28) * math.cos(am))} {f(910 + (ry + 26) * math.sin(am))} {f(CX - rx * math.cos(a1))} {f(910 + ry * math.sin(a1))}")
        d.append(f"L{CX} 900Z")
        doc.add(path("".join(d), fill=doc.radial([(0.3, shade(tone, -0.18)), (1, tone)], user=True, cx=CX, cy=900, r=rx),
                     stroke="#a39f96", stroke_width="3", stroke_linejoin="round"))
        for i in range(n):
            a = math.pi * (i + 0.5) / n
            doc.add(path(f"M{f(CX - rx * 0.35 * math.cos(a))} {f(910 + ry * 0.35 * math.sin(a))} L{f(CX - (rx + 14) * math.cos(a))} {f(910 + (ry + 14) * math.sin(a))}",
                         stroke="#b9b4aa", stroke_width="3"))
    neck_shadow(doc)
    doc.on_top(crown, doc, FCY - FRY + 40, width=300, height=150, gold="#e0c060")


@outfit("Legends", "pirate", premium=True)
def _pirate(doc):
    base = "#7e1a1f"
    garment(doc, base)
    arm_creases(doc, base)
    shirt_v(doc, "#f4efe4", bottom=1480, half=120)
    for i in range(5):
        y = 970 + i * 80
        doc.add(path(f"M{CX - 70 + i * 6} {y} Q{CX} {y + 70} {CX + 70 - i * 6} {y} Q{CX} {y + 30} {CX - 70 + i * 6} {y}Z",
                     fill="#ffffff", stroke="#bdb6a8", stroke_width="3"))
    lapels(doc, base, bottom=1480, sheen=doc.linear([(0, "#8a6412"), (0.5, "#e3b94a"), (1, "#8a6412")]))
    for y in (1560, 1700, 1840, 1980):
        button(doc, 640, y, "#e3b94a", 18)
        button(doc, 896, y, "#e3b94a", 18)
    # a baldric across the chest
    doc.add(path("M330 1040 L430 1010 L1240 1880 L1150 1950Z", fill="#3b2414", stroke="#1c1009", stroke_width="5"))
    doc.add(rect(760, 1420, 90, 80, rx="8", fill="none", stroke="#e3b94a", stroke_width="12", transform="rotate(44 805 1460)"))
    neck_shadow(doc)
    doc.on_top(tricorn, doc)


def tiara(doc):
    top = FCY - FRY
    doc.add(path(f"M600 {top + 40} C660 {top - 10} 700 {top - 30} {CX} {top - 70} C836 {top - 30} 876 {top - 10} 936 {top + 40}"
                 f" C876 {top + 20} 660 {top + 20} 600 {top + 40}Z",
                 fill=doc.linear([(0, "#9aa3ad"), (0.5, "#ffffff"), (1, "#9aa3ad")]), stroke="#6a717c", stroke_width="4"))
    for x, y, r in ((CX, top - 30, 16), (700, top + 4, 10), (836, top + 4, 10)):
        doc.add(circle(x, y, r, fill=doc.radial([(0, "#ffffff"), (1, "#9fd6ff")]), stroke="#6a717c", stroke_width="3"))


def toque(doc):
    top = FCY - FRY
    body = f"M592 {top + 60} L566 {top - 130} L970 {top - 130} L944 {top + 60}Z"
    doc.add(path(body, fill=doc.linear([(0, "#c9cdd3"), (0.5, "#ffffff"), (1, "#c9cdd3")]), stroke="#9da3ac", stroke_width="4"))
    for x in range(606, 950, 46):
        doc.add(path(f"M{x} {top + 50} L{x - 10 + (x - 768) * 0.05} {top - 120}", stroke="#c3c8cf", stroke_width="5"))
    puff = (f"M546 {top - 110} C480 {top - 180} 530 {top - 290} 640 {top - 270} C670 {top - 330} 866 {top - 330} 896 {top - 270}"
            f" C1006 {top - 290} 1056 {top - 180} 990 {top - 110} C900 {top - 84} 636 {top - 84} 546 {top - 110}Z")
    doc.add(path(puff, fill=doc.radial([(0, "#ffffff"), (0.8, "#eceef1"), (1, "#c6cad1")], 0.5, 0.45, 0.6), stroke="#9da3ac",
                 stroke_width="4"))
    doc.add(path(f"M700 {top - 262} C690 {top - 200} 700 {top - 150} 720 {top - 110} M836 {top - 262} C846 {top - 200} 836 {top - 150} 816 {top - 110}",
                 fill="none", stroke="#c3c8cf", stroke_width="5"))
    doc.add(path(f"M586 {top + 20} L950 {top + 20} L944 {top + 80} L592 {top + 80}Z",
                 fill=doc.linear([(0, "#d3d6db"), (0.5, "#ffffff"), (1, "#d3d6db")]), stroke="#9da3ac", stroke_width="4"))


def fire_helmet(doc):
    top = FCY - FRY - 24  # the brim rests on the forehead, above the brows
    doc.add(path(f"M430 {top + 96} C500 {top + 30} 1036 {top + 30} 1106 {top + 96} C1070 {top + 136} 466 {top + 136} 430 {top + 96}Z",
                 fill=doc.linear([(0, "#b71c1c"), (1, "#6d0b0b")], 0, 0, 0, 1), **outline("#b71c1c")))
    doc.add(path(f"M540 {top + 80} C520 {top - 140} 630 {top - 210} {CX} {top - 210} C906 {top - 210} 1016 {top - 140} 996 {top + 80}Z",
                 fill=doc.radial([(0, "#ff6a5a"), (0.6, "#c41c1c"), (1, "#7d0d0d")], 0.4, 0.3, 0.7), **outline("#b71c1c")))
    for dx in (-120, 0, 120):
        doc.add(path(f"M{CX + dx * 0.2} {top - 206} C{CX + dx * 0.8} {top - 150} {CX + dx} {top - 40} {CX + dx} {top + 70}", fill="none",
                     stroke="#7d0d0d", stroke_width="12" if dx == 0 else "6", opacity="0.8"))
    doc.add(path(f"M690 {top - 110} L846 {top - 110} L866 {top - 4} L{CX} {top + 56} L670 {top - 4}Z",
                 fill=doc.linear([(0, "#f5d36b"), (1, "#b8861f")], 0, 0, 0, 1), stroke="#7a5a10", stroke_width="5"))
    badge_star(doc, CX, top - 40, 34, "#c41c1c")


def tricorn(doc):
    top = FCY - FRY
    doc.add(path(f"M410 {top + 80} C500 {top - 40} 590 {top - 180} {CX} {top - 190} C946 {top - 180} 1036 {top - 40} 1126 {top + 80}"
                 f" C1000 {top + 24} 910 {top + 56} {CX} {top + 100} C626 {top + 56} 536 {top + 24} 410 {top + 80}Z",
                 fill=doc.radial([(0, "#3b3b3f"), (1, "#0f0f11")], 0.5, 0.4, 0.7), stroke="#e3b94a", stroke_width="10", stroke_linejoin="round"))
    doc.add(path(f"M700 {top - 40} L836 {top + 40} M836 {top - 40} L700 {top + 40}", stroke="#f4efe4", stroke_width="16", stroke_linecap="round"))
    doc.add(circle(CX, top - 64, 40, fill="#f4efe4"))
    doc.add(rect(CX - 24, top - 40, 48, 30, rx="8", fill="#f4efe4"))
    for dx in (-14, 14):
        doc.add(circle(CX + dx, top - 68, 9, fill="#111"))


def glass_glint(doc):
    glint = f"M{FCX - 150} {FCY - 120} C{FCX - 120} {FCY - 220} {FCX - 40} {FCY - 250} {FCX + 40} {FCY - 248}"
    doc.add(path(glint, fill="none", stroke="#ffffff", stroke_width="22", stroke_linecap="round", opacity="0.3"))
    doc.add(circle(FCX + 110, FCY + 150, 12, fill="#ffffff", opacity="0.3"))


def pauldron(doc, side):
    metal = doc.radial([(0, "#f6f8fa"), (0.55, "#b4bbc3"), (1, "#5a6069")], 0.4, 0.3, 0.75)
    for k in range(3, -1, -1):  # lowest lame first, the cap over it
        cx = CX + side * (476 + k * 18)
        cy = 1030 + k * 70
        rx, ry = 180 - k * 10, 160 - k * 26
        d = (f"M{cx - rx} {cy + 40} C{cx - rx} {cy - ry} {cx + rx} {cy - ry} {cx + rx} {cy + 40}"
             f" C{cx + rx * 0.6} {cy + 110} {cx - rx * 0.6} {cy + 110} {cx - rx} {cy + 40}Z")
        doc.add(path(d, fill=metal, stroke="#2f343a", stroke_width="5"))
        for t in (0.1, 0.9):
            doc.add(circle(cx - rx + 2 * rx * t, cy + 48, 8, fill="#e2e6ea", stroke="#2f343a", stroke_width="2"))

def smooth_closed(points):
    """A closed Catmull-Rom curve through points, as cubic segments."""
    n = len(points)
    d = [f"M{f(points[0][0])} {f(points[0][1])}"]
    for i in range(n):
        p0, p1, p2, p3 = points[i - 1], points[i], points[(i + 1) % n], points[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d.append(f"C{f(c1[0])} {f(c1[1])} {f(c2[0])} {f(c2[1])} {f(p2[0])} {f(p2[1])}")
    return "".join(d) + "Z"



def puff_sleeves(doc, colour):
    for side in (-1, 1):
        cx = CX + side * 430
        d = (f"M{cx - 130} 1120 C{cx - 160} 1000 {cx - 50} 950 {cx} 968 C{cx + 50} 950 {cx + 170} 1000 {cx + 140} 1130"
             f" C{cx + 80} 1165 {cx - 80} 1160 {cx - 130} 1120Z")
        doc.add(path(d, fill=doc.radial([(0, shade(colour, 0.35)), (0.7, colour), (1, shade(colour, -0.35))], 0.4, 0.3, 0.7),
                     **outline(colour)))
        for k in (-44, 0, 44):
            doc.add(path(f"M{cx + k * 0.5} 980 C{cx + k} 1030 {cx + k * 1.2} 1090 {cx + k * 1.4} 1144", fill="none",
                         stroke=shade(colour, -0.35), stroke_width="6", opacity="0.6"))


@outfit("Dresses", "ball-gown-blue")
def _ball_gown(doc):
    base = "#2f6fc8"
    garment(doc, base, shoulder=0.94, dip=40)
    arm_creases(doc, base, 0.4)
    clip = doc.clip(f'<path d="{body_path(0.94, dip=40)}"/>')
    doc.add(f'<g clip-path="{clip}">' + path("M560 1000 C610 1250 665 1500 700 1740 L836 1740 C871 1500 926 1250 976 1000Z",
            fill=doc.linear([(0, shade(base, -0.25)), (0.5, shade(base, 0.3)), (1, shade(base, -0.25))]), **outline(base)) + "</g>")
    for y in range(1220, 1700, 80):
        doc.add(path(f"M{CX - 36} {y} L{CX + 36} {y + 40} M{CX + 36} {y} L{CX - 36} {y + 40}", stroke="#e8eef8", stroke_width="6",
                     stroke_linecap="round"))
    doc.add(f'<g clip-path="{clip}">' + path("M150 1720 C520 1790 1016 1790 1386 1720 L1386 1770 C1016 1840 520 1840 150 1770Z",
            fill=doc.linear([(0, "#9fb6d8"), (0.5, "#ffffff"), (1, "#9fb6d8")]), stroke="#4a5a80", stroke_width="4") + "</g>")
    bertha_collar(doc)
    doc.add(ellipse(CX, 935, 120, 22, fill="#000", opacity="0.2", filter=doc.blur(12)))
    import math
    for i in range(17):
        a = math.pi * (0.15 + 0.7 * i / 16)
        doc.add(circle(CX - 140 * math.cos(a), 985 + 90 * math.sin(a), 12, fill=doc.radial([(0, "#ffffff"), (1, "#9fb6d8")], 0.35, 0.3, 0.6)))
    doc.add(path("M768 1072 l-22 30 l22 34 l22 -34Z", fill=doc.radial([(0, "#ffffff"), (1, "#7fb0ff")]), stroke="#4a5a80", stroke_width="3"))

def baseball_cap(doc, colour, badge="#ffffff"):
    top = FCY - FRY - 24  # the brim rests on the forehead, above the brows
    doc.add(path(f"M560 {top + 70} C540 {top - 130} 640 {top - 180} {CX} {top - 180} C896 {top - 180} 996 {top - 130} 976 {top + 70}Z",
                 fill=doc.radial([(0, shade(colour, 0.3)), (0.7, colour), (1, shade(colour, -0.4))], 0.45, 0.3, 0.75), **outline(colour)))
    for dx in (-120, 0, 120):
        doc.add(path(f"M{CX} {top - 178} C{CX + dx * 0.8} {top - 120} {CX + dx} {top - 20} {CX + dx * 1.1} {top + 66}", fill="none",
                     stroke=shade(colour, -0.45), stroke_width="5"))
    doc.add(circle(CX, top - 176, 16, fill=shade(colour, -0.1), **outline(colour)))
    doc.add(path(f"M560 {top + 60} C640 {top + 40} 896 {top + 40} 976 {top + 60} C960 {top + 140} 576 {top + 140} 560 {top + 60}Z",
                 fill=doc.linear([(0, shade(colour, 0.15)), (1, shade(colour, -0.4))], 0, 0, 0, 1), **outline(colour)))
    badge_star(doc, CX, top - 50, 52, badge)


@outfit("Sports", "baseball")
def _baseball(doc):
    base = "#f6f6f2"
    garment(doc, base)
    clip = doc.clip(f'<path d="{body_path()}"/>')
    stripes = "".join(rect(x, 900, 5, 1200) for x in range(150, 1400, 44))
    doc.add(f'<g clip-path="{clip}" fill="#23355e" opacity="0.55">{stripes}</g>')
    arm_creases(doc, base, 0.35)
    # a buttoned placket with piping, and a V collar
    doc.add(path(f"M{CX - 30} 1000 L{CX - 30} {H + 2} M{CX + 30} 1000 L{CX + 30} {H + 2}", stroke="#23355e", stroke_width="8"))
    for y in (1100, 1300, 1500, 1700, 1900):
        button(doc, CX, y, "#ffffff", 13)
    v_neck(doc, "#23355e", bottom=1010, inner=base)
    neck_shadow(doc)
    doc.add(circle(1010, 1240, 70, fill="#c8202f", stroke="#23355e", stroke_width="10"))
    badge_star(doc, 1010, 1240, 40, "#ffffff")
    doc.on_top(baseball_cap, doc, "#23355e", "#c8202f")


def wizard_hat(doc):
    top = FCY - FRY - 24  # the brim rests on the forehead, above the brows
    doc.add(path(f"M420 {top + 80} C520 {top + 20} 1016 {top + 20} 1116 {top + 80} C1060 {top + 140} 476 {top + 140} 420 {top + 80}Z",
                 fill=doc.linear([(0, "#3a2a8a"), (1, "#1a124a")], 0, 0, 0, 1), stroke="#120a30", stroke_width="6"))
    cone = (f"M560 {top + 70} C640 {top - 50} 700 {top - 180} 760 {top - 290} C800 {top - 316} 860 {top - 306} 900 {top - 290}"
            f" C860 {top - 280} 830 {top - 262} 820 {top - 236} C860 {top - 140} 930 {top - 20} 976 {top + 70}Z")
    doc.add(path(cone, fill=doc.linear([(0, "#2a1a70"), (0.5, "#4a3ab0"), (1, "#2a1a70")]), stroke="#120a30", stroke_width="6"))
    doc.add(path(f"M570 {top + 40} C680 {top + 10} 856 {top + 10} 966 {top + 40} L972 {top + 80} C860 {top + 50} 676 {top + 50} 566 {top + 80}Z",
                 fill="#e3b94a", stroke="#6b4a00", stroke_width="4"))
    for x, y, r in ((700, top - 50, 24), (820, top - 130, 18), (770, top - 210, 14), (860, top - 10, 16)):
        badge_star(doc, x, y, r, "#f7d54a")


@outfit("Legends", "wizard", premium=True)
def _wizard(doc):
    import math
    import random
    base = "#3a2a8a"
    garment(doc, base)
    arm_creases(doc, base)
    rng = random.Random(17)
    clip = doc.clip(f'<path d="{body_path()}"/>')
    saved, doc.body = doc.body, []
    for _ in range(26):
        badge_star(doc, rng.uniform(180, 1360), rng.uniform(1000, 2040), rng.uniform(14, 26), "#f7d54a")
    stars_ = "".join(doc.body)
    doc.body = saved
    doc.add(f'<g clip-path="{clip}" opacity="0.9">{stars_}</g>')
    # a long, bushy beard from the cheeks and chin, tapering to a point on the robe
    pts_ = []
    n = 16
    for i in range(n):
        t = i / (n - 1)
        w = FRX + 14 + 40 * math.sin(min(t * 2.2, 1) * math.pi / 2) * (1 - t) - (FRX + 14) * max(0, t - 0.3) / 0.7 * 0.9
        wob = 14 * math.sin(t * 17)
        pts_.append((FCX - w - wob, FCY + 30 + t * 820))
    tip = (FCX + 20, FCY + 900)
    right = [(2 * FCX - x, y) for x, y in reversed(pts_)]
    beard = smooth_closed(pts_ + [tip] + right + [(FCX, FCY - 40)])
    doc.add(path(beard, fill=doc.linear([(0, "#b9bdc6"), (0.5, "#ffffff"), (1, "#b9bdc6")]), stroke="#8a8f99", stroke_width="5"))
    bclip = doc.clip(f'<path d="{beard}"/>')
    strands = "".join(path(f"M{f(FCX + dx)} {FCY + 140} C{f(FCX + dx * 1.1 + 20)} {FCY + 380} {f(FCX + dx * 0.7 - 20)} {FCY + 620} {f(FCX + dx * 0.15 + 20)} {FCY + 880}")
                      for dx in (-180, -130, -80, -35, 10, 55, 100, 150))
    doc.add(f'<g clip-path="{bclip}" fill="none" stroke="#aeb3bd" stroke-width="6" stroke-linecap="round">{strands}</g>')
    doc.on_top(wizard_hat, doc)

def viking_helmet(doc):
    top = FCY - FRY
    for side in (-1, 1):
        x = lambda v: CX + side * v
        horn = (f"M{x(200)} {top + 10} C{x(280)} {top - 20} {x(360)} {top - 120} {x(370)} {top - 260}"
                f" C{x(330)} {top - 160} {x(270)} {top - 110} {x(200)} {top - 80}Z")
        doc.add(path(horn, fill=doc.linear([(0, "#f4ecd8"), (1, "#b8a88a")]), stroke="#6b5a3a", stroke_width="5"))
    steel = doc.radial([(0, "#f4f6f8"), (0.6, "#9aa3ad"), (1, "#4a5058")], 0.4, 0.3, 0.75)
    doc.add(path(f"M560 {top + 80} C550 {top - 120} 650 {top - 190} {CX} {top - 190} C886 {top - 190} 986 {top - 120} 976 {top + 80}Z",
                 fill=steel, stroke="#2f343a", stroke_width="6"))
    doc.add(rect(552, top + 30, 432, 56, rx="12", fill="#8a6a3a", stroke="#3b2a14", stroke_width="5"))
    doc.add(rect(CX - 22, top - 186, 44, 220, rx="10", fill="#8a6a3a", stroke="#3b2a14", stroke_width="5"))
    for x in range(580, 980, 56):
        doc.add(circle(x, top + 58, 8, fill="#e3b94a", stroke="#3b2a14", stroke_width="2"))


@outfit("Legends", "viking", premium=True)
def _viking(doc):
    import math
    import random
    base = "#6b4a2a"
    garment(doc, base)
    arm_creases(doc, base)
    clip = doc.clip(f'<path d="{body_path()}"/>')
    rings = "".join(f'<circle cx="{x}" cy="{y}" r="9"/>' for y in range(1100, 1700, 20) for x in range(560 + (y // 20 % 2) * 10, 980, 20))
    doc.add(rect(540, 1080, 456, 640, rx="30", fill=doc.linear([(0, "#5c636c"), (0.5, "#b7bec6"), (1, "#5c636c")]), stroke="#2f343a", stroke_width="5"))
    doc.add(f'<g clip-path="{clip}" fill="none" stroke="#3f454d" stroke-width="3" opacity="0.6">{rings}</g>')
    doc.add(f'<g clip-path="{clip}">' + path("M150 1740 C520 1780 1016 1780 1386 1740 L1386 1810 C1016 1850 520 1850 150 1810Z",
            fill=doc.linear([(0, "#2a1a0e"), (0.5, "#5a3a1e"), (1, "#2a1a0e")]), stroke="#1c1009", stroke_width="5") + "</g>")
    doc.add(rect(CX - 56, 1744, 112, 90, rx="10", fill="none", stroke="#e3b94a", stroke_width="12"))
    # a shaggy fur mantle round the neck and over the shoulders: big soft tufts along its lower edge
    rng = random.Random(19)
    d = [f"M{CX} 950 C716 950 670 922 660 896 C560 902 420 930 300 975 C240 1000 200 1050 186 1110"]
    n = 15
    prev = (186, 1110)
    for i in range(1, n + 1):
        t = i / n
        x = 186 + t * (W - 372)
        y = 1110 + 90 * math.sin(t * math.pi) + rng.uniform(-14, 14)
        d.append(f"C{f(prev[0] + 10)} {f(prev[1] + 70)} {f(x - 10)} {f(y + 70)} {f(x)} {f(y)}")
        prev = (x, y)
    d.append(f"C{mx(200)} 1050 {mx(240)} 1000 {mx(300)} 975 C{mx(420)} 930 {mx(560)} 902 {mx(660)} 896 C{mx(670)} 922 {mx(716)} 950 {CX} 950Z")
    fur = "".join(d)
    doc.add(path(fur, fill=doc.radial([(0, "#c7a27a"), (0.6, "#8a6440"), (1, "#4a2e14")], 0.5, 0.15, 0.85), stroke="#3b2410",
                 stroke_width="5", stroke_linejoin="round"))
    fclip = doc.clip(f'<path d="{fur}"/>')
    strands = []
    for _ in range(140):
        x = rng.uniform(180, 1356)
        y = rng.uniform(930, 1230)
        bend = rng.uniform(-18, 18)
        strands.append(f"M{f(x)} {f(y)} q{f(bend)} {f(rng.uniform(20, 34))} {f(bend * 0.4)} {f(rng.uniform(44, 70))}")
    doc.add(f'<g clip-path="{fclip}" fill="none" stroke="#4a2e14" stroke-width="6" stroke-linecap="round" opacity="0.4">'
            + path("".join(strands)) + "</g>")
    light = "".join(f"M{f(x)} {f(y)} q{f(rng.uniform(-12, 12))} 20 0 40" for x, y in
                    ((rng.uniform(200, 1336), rng.uniform(930, 1180)) for _ in range(90)))
    doc.add(f'<g clip-path="{fclip}" fill="none" stroke="#e6c9a0" stroke-width="5" stroke-linecap="round" opacity="0.35">'
            + path(light) + "</g>")
    doc.add(ellipse(CX, 930, 120, 24, fill="#000", opacity="0.25", filter=doc.blur(12)))
    doc.on_top(viking_helmet, doc)

def cowboy_hat(doc):
    top = FCY - FRY - 24  # the brim rests on the forehead, above the brows
    doc.add(path(f"M330 {top + 40} C380 {top + 120} 600 {top + 60} {CX} {top + 70} C936 {top + 60} 1156 {top + 120} 1206 {top + 40}"
                 f" C1150 {top + 140} 900 {top + 150} {CX} {top + 140} C636 {top + 150} 386 {top + 140} 330 {top + 40}Z",
                 fill=doc.linear([(0, "#8a5a2a"), (1, "#4a2a10")], 0, 0, 0, 1), stroke="#2a1606", stroke_width="6"))
    crown_ = (f"M580 {top + 80} C560 {top - 60} 600 {top - 180} 680 {top - 190} C720 {top - 160} 816 {top - 160} 856 {top - 190}"
              f" C936 {top - 180} 976 {top - 60} 956 {top + 80} C880 {top + 100} 656 {top + 100} 580 {top + 80}Z")
    doc.add(path(crown_, fill=doc.radial([(0, "#c08a4a"), (0.7, "#8a5a2a"), (1, "#4a2a10")], 0.45, 0.35, 0.7), stroke="#2a1606", stroke_width="6"))
    doc.add(path(f"M586 {top + 30} C680 {top + 50} 856 {top + 50} 950 {top + 30} L954 {top + 78} C856 {top + 98} 680 {top + 98} 582 {top + 78}Z",
                 fill="#2a1606"))


@outfit("Legends", "cowboy", premium=True)
def _cowboy(doc):
    shirt = "#b8322f"
    garment(doc, shirt)
    clip = doc.clip(f'<path d="{body_path()}"/>')
    checks = "".join(rect(x, 880, 36, 1200) for x in range(150, 1400, 96)) + "".join(rect(150, y, 1250, 36) for y in range(900, 2060, 96))
    doc.add(f'<g clip-path="{clip}" fill="#5a0f0e" opacity="0.35">{checks}</g>')
    arm_creases(doc, shirt)
    # a leather vest open over the shirt
    for side in (-1, 1):
        x = lambda v: CX + side * v
        vest = (f"M{x(120)} 930 C{x(200)} 940 {x(300)} 960 {x(420)} 1000 L{x(440)} {H + 2} L{x(60)} {H + 2}"
                f" L{x(60)} 1560 C{x(40)} 1300 {x(60)} 1100 {x(120)} 930Z")
        doc.add(path(vest, fill=doc.linear([(0, "#5a3a1e"), (0.5, "#8a5a2a"), (1, "#5a3a1e")]), stroke="#2a1606", stroke_width="5"))
        doc.add(path(f"M{x(100)} 1000 C{x(90)} 1200 {x(100)} 1400 {x(90)} 1560", fill="none", stroke="#e3c08a", stroke_width="4",
                     stroke_dasharray="14 10"))
    badge_star(doc, CX + 260, 1250, 60, "#e3c08a")
    # a bandana knotted under the chin
    doc.add(path("M640 900 C700 960 836 960 896 900 L880 960 C820 1010 716 1010 656 960Z", fill="#2a4aa8", **outline("#2a4aa8")))
    doc.add(path("M690 960 L846 960 L768 1140Z", fill="#2a4aa8", **outline("#2a4aa8")))
    dots = "".join(circle(x, y, 6) for x, y in ((730, 990), (768, 1010), (806, 990), (750, 1050), (786, 1050), (768, 1100)))
    doc.add(f'<g fill="#ffffff">{dots}</g>')
    neck_shadow(doc)
    doc.on_top(cowboy_hat, doc)


def bertha_collar(doc, colour="#f7f4ee"):
    """A wide lace collar lying over the shoulders, its lower edge scalloped."""
    import math
    d = [f"M{CX} 948 C716 948 670 920 660 896 C560 902 420 930 300 975 C252 1000 228 1040 226 1080"]
    n = 22
    prev = (226, 1080)
    for i in range(1, n + 1):
        t = i / n
        x = 226 + t * (W - 452)
        y = 1080 + 100 * math.sin(t * math.pi)
        mxp, myp = (prev[0] + x) / 2, (prev[1] + y) / 2 + 46
        d.append(f"Q{f(mxp)} {f(myp)} {f(x)} {f(y)}")
        prev = (x, y)
    d.append(f"C{mx(228)} 1040 {mx(252)} 1000 {mx(300)} 975 C{mx(420)} 930 {mx(560)} 902 {mx(660)} 896 C{mx(670)} 920 {mx(716)} 948 {CX} 948Z")
    d = "".join(d)
    doc.add(path(d, fill=doc.linear([(0, shade(colour, -0.15)), (0.5, colour), (1, shade(colour, -0.15))]),
                 stroke=shade(colour, -0.45), stroke_width="4", stroke_linejoin="round"))
    clip = doc.clip(f'<path d="{d}"/>')
    holes = "".join(circle(x, y, 7) for y in range(960, 1240, 34) for x in range(230 + (y // 34 % 2) * 17, 1310, 34))
    doc.add(f'<g clip-path="{clip}" fill="none" stroke="{shade(colour, -0.3)}" stroke-width="3" opacity="0.7">{holes}</g>')

def rose(doc, x, y, r, colour="#d81b3c"):
    """A fabric rose: two leaves, rings of round petals and a curled heart."""
    import math
    for a, s in ((-30, 1), (210, -1)):
        ax, ay = x + r * 1.9 * math.cos(math.radians(a)), y + r * 1.9 * math.sin(math.radians(a)) + r * 0.3
        doc.add(path(f"M{f(x)} {f(y)} Q{f((x + ax) / 2 + s * r * 0.3)} {f((y + ay) / 2 - r * 0.6)} {f(ax)} {f(ay)} Q{f((x + ax) / 2 - s * r * 0.1)} {f((y + ay) / 2 + r * 0.5)} {f(x)} {f(y)}Z",
                     fill=doc.linear([(0, "#1f6a32"), (1, "#4aa05a")]), stroke="#134a20", stroke_width="3"))
    for off, size, n, k, turn in ((0.5, 0.55, 5, -0.2, 0), (0.26, 0.46, 4, 0.0, 0.5), (0.08, 0.34, 3, 0.18, 0.2)):
        g = doc.radial([(0, shade(colour, k + 0.3)), (0.75, shade(colour, k)), (1, shade(colour, k - 0.35))], 0.5, 0.35, 0.65)
        petals = "".join(circle(x + r * off * math.cos(2 * math.pi * (i + turn) / n), y + r * off * math.sin(2 * math.pi * (i + turn) / n), r * size)
                         for i in range(n))
        doc.add(f'<g fill="{g}" stroke="{shade(colour, -0.55)}" stroke-width="3">{petals}</g>')
    spiral = [f"M{f(x)} {f(y)}"]
    for i in range(1, 30):
        t = i / 29 * 2.2 * math.pi
        rr = r * 0.04 * t
        spiral.append(f"L{f(x + rr * math.cos(t))} {f(y + rr * math.sin(t))}")
    doc.add(path("".join(spiral), fill="none", stroke=shade(colour, -0.55), stroke_width="4", stroke_linecap="round"))

def draw(fn):
    doc = Doc()
    fn(doc)
    # whatever a costume draws, its face opening stays clear; headwear may cover the forehead
    m = doc.mask(f'<rect width="{W}" height="{H}" fill="#fff"/>' + ellipse(FCX, FCY, FRX, FRY, fill="#000"))
    doc.body = [f'<g mask="{m}">'] + doc.body + ["</g>"] + doc.over
    doc.over = []
    return doc.text()
