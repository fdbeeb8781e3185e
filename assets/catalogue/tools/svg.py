"""Small SVG-writing helpers shared by the outfit and backdrop drawings.

Every drawing is a list of elements plus a <defs> block; ids are short and local to one file so
the written SVG stays small and readable.
"""

W, H = 1536, 2048
CX = W / 2


def f(v):
    """A coordinate as short text: whole numbers without a decimal point."""
    r = round(v, 1)
    return str(int(r)) if r == int(r) else str(r)


def mx(x):
    return W - x


class Doc:
    def __init__(self, w=W, h=H):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.over = []
        self.n = 0

    def uid(self, prefix):
        self.n += 1
        return f"{prefix}{self.n}"

    def add(self, s):
        self.body.append(s)

    def on_top(self, fn, *args, **kw):
        """Runs a drawing function whose elements go over everything else (headwear, glass glints)."""
        saved, self.body = self.body, self.over
        try:
            fn(*args, **kw)
        finally:
            self.body = saved

    def linear(self, stops, x1=0, y1=0, x2=1, y2=0, user=False):
        gid = self.uid("g")
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defs.append(
            f'<linearGradient id="{gid}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}"{units}>'
            + stop_text(stops) + "</linearGradient>")
        return f"url(#{gid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False, extra=""):
        gid = self.uid("g")
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        focus = ""
        if fx is not None:
            focus = f' fx="{f(fx)}" fy="{f(fy)}"'
        self.defs.append(
            f'<radialGradient id="{gid}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{focus}{units}{extra}>'
            + stop_text(stops) + "</radialGradient>")
        return f"url(#{gid})"

    def blur(self, sd):
        fid = self.uid("b")
        self.defs.append(
            # the whole picture as the filter region: a bounding box ignores strokes and is empty for
            # a straight line, which would cut the blur off or drop it
            f'<filter id="{fid}" filterUnits="userSpaceOnUse" x="0" y="0" width="{self.w}" height="{self.h}">'
            f'<feGaussianBlur stdDeviation="{f(sd)}"/></filter>')
        return f"url(#{fid})"

    def clip(self, inner):
        cid = self.uid("c")
        self.defs.append(f'<clipPath id="{cid}">{inner}</clipPath>')
        return f"url(#{cid})"

    def mask(self, inner):
        mid = self.uid("m")
        self.defs.append(
            f'<mask id="{mid}" maskUnits="userSpaceOnUse" x="0" y="0" width="{self.w}" height="{self.h}">'
            f"{inner}</mask>")
        return f"url(#{mid})"

    def text(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {self.w} {self.h}" '
                f'width="{self.w}" height="{self.h}">\n<defs>' + "".join(self.defs) + "</defs>\n"
                + "\n".join(self.body) + "\n</svg>\n")


def stop_text(stops):
    out = []
    for s in stops:
        off, col = s[0], s[1]
        op = f' stop-opacity="{f(s[2])}"' if len(s) > 2 else ""
        out.append(f'<stop offset="{f(off)}" stop-color="{col}"{op}/>')
    return "".join(out)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append(f'{k.rstrip("_").replace("_", "-")}="{v}"')
    return " ".join(out)


def path(d, **kw):
    return f'<path d="{d}" {attrs(**kw)}/>'


def ellipse(cx, cy, rx, ry, **kw):
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" {attrs(**kw)}/>'


def circle(cx, cy, r, **kw):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" {attrs(**kw)}/>'


def rect(x, y, w, h, **kw):
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" {attrs(**kw)}/>'


def pts(*p):
    return " ".join(f"{f(x)} {f(y)}" for x, y in p)


def poly(points, close=True):
    d = "M" + " L".join(f"{f(x)} {f(y)}" for x, y in points)
    return d + ("Z" if close else "")


def sym(start, segs, close=True):
    """A shape symmetric about the vertical centre line, from its left half.

    start is the first point; segs are cubic segments (c1, c2, end) or lines (end,). The right half
    runs back along the mirrored segments, so a left half that starts and ends on the centre line
    gives a closed outline without a seam.
    """
    d = [f"M{pts(start)}"]
    for s in segs:
        d.append(("C" + pts(*s)) if len(s) == 3 else ("L" + pts(*s)))
    # mirrored, reversed
    points = [start] + [s[-1] for s in segs]
    rev = []
    for i in range(len(segs) - 1, -1, -1):
        s = segs[i]
        p0 = points[i]
        if len(s) == 3:
            c1, c2, _ = s
            rev.append("C" + pts((mx(c2[0]), c2[1]), (mx(c1[0]), c1[1]), (mx(p0[0]), p0[1])))
        else:
            rev.append("L" + pts((mx(p0[0]), p0[1])))
    end = points[-1]
    d.append("L" + pts((mx(end[0]), end[1])))
    d.extend(rev)
    return "".join(d) + ("Z" if close else "")


def mirror_path(segs_start, segs):
    """The mirror image of an open left-side path (for pieces that come in pairs)."""
    d = [f"M{pts((mx(segs_start[0]), segs_start[1]))}"]
    for s in segs:
        d.append(("C" if len(s) == 3 else "L") + pts(*[(mx(x), y) for x, y in s]))
    return "".join(d)


def open_path(start, segs):
    d = [f"M{pts(start)}"]
    for s in segs:
        d.append(("C" if len(s) == 3 else "L") + pts(*s))
    return "".join(d)


def both(start, segs, close=True):
    """A left piece and its mirror image as one path."""
    z = "Z" if close else ""
    return open_path(start, segs) + z + mirror_path(start, segs) + z


def shade(c, k):
    """Colour c ('#rrggbb') darkened (k < 0) or lightened (k > 0) by the fraction |k|."""
    if len(c) == 4:
        c = "#" + "".join(ch * 2 for ch in c[1:])
    r, g, b = int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)
    if k < 0:
        r, g, b = (int(v * (1 + k)) for v in (r, g, b))
    else:
        r, g, b = (int(v + (255 - v) * k) for v in (r, g, b))
    return f"#{r:02x}{g:02x}{b:02x}"
