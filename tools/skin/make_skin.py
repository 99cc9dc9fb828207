#!/usr/bin/env python3
"""Draws the default skin of the setup wizard.

Writes every PNG of the skin and the image table Skin.icf (image ID -> file name)
into an output folder, ready to be copied to the payload's Installer\\Graphic\\.
Every image is drawn at 100 %, 150 % and 200 % of its size (name.png, name@150.png,
name@200.png), each scale drawn anew from the same shapes rather than enlarged, and
the table names the larger files on its "@ID" lines. Optionally lays every 100 %
image out on one contact sheet for review.

    python3 tools/skin/make_skin.py <output-folder> [--contact-sheet <png>]

Only Pillow (Debian's python3-pil) is needed. The output is deterministic: no
fonts, no randomness, no timestamps go into the skin images.

How the program uses the pictures decides how they are drawn here:
- Images that are composed over what lies beneath them (button faces, icons, step
  and progress pieces) are RGBA with straight (not premultiplied) colour; they are
  drawn at SS times their size and scaled down with LANCZOS for smooth edges.
- A few RGBA images are copied to the screen without composition (radio buttons,
  caption buttons, scroll arrows): their colour is pre-blended over the surface
  they sit on, so the raw copy looks right and the alpha still describes the shape.
- Backgrounds are RGB; they are copied or stretched, never composed.
- Every PNG is 8 bits per sample: the decoder ignores alpha of 16-bit images and
  decodes nothing below 8 bits per pixel.
"""

import argparse
import math
import os
import sys
import time


def _import_pillow():
    try:
        from PIL import Image  # noqa: F401
    except ImportError:
        # A python3 from a version manager may shadow the system one that carries
        # Debian's python3-pil; hand over to the system interpreter once.
        system_python = "/usr/bin/python3"
        if (os.path.exists(system_python)
                and os.path.realpath(sys.executable) != os.path.realpath(system_python)
                and not os.environ.get("MAKE_SKIN_REEXEC")):
            os.environ["MAKE_SKIN_REEXEC"] = "1"
            os.execv(system_python, [system_python] + sys.argv)
        sys.stderr.write("make_skin: Pillow is missing (apt-get install python3-pil)\n")
        sys.exit(2)


_import_pillow()

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps  # noqa: E402

LANCZOS = getattr(Image, "Resampling", Image).LANCZOS
NEAREST = getattr(Image, "Resampling", Image).NEAREST

SS = 4  # supersampling factor for everything with curves or diagonals

# Display scales the skin is drawn for, in percent: each image is drawn anew at
# every scale (not enlarged), coordinates staying in 100 % units.
PERCENTS = (100, 150, 200)


class Scale:
    """The scale drawing happens at: lengths in 100 % units become pixels.

    At 100 % every factor is the integer 1, so the 100 % images come out of
    exactly the arithmetic they always did."""

    def __init__(self, percent):
        self.percent = percent
        self.k = 1 if percent == 100 else percent / 100

    def px(self, length):
        """A whole length in pixels, rounded as the setup's MulDiv rounds."""
        return (length * self.percent + 50) // 100

    def factors(self, w, h):
        """Per-axis factors that map a w x h unit area onto its whole pixels."""
        if self.percent == 100:
            return 1, 1
        return self.px(w) / w, self.px(h) / h


SCALE = Scale(100)  # set by build_skin for the scale it draws


def px(length):
    return SCALE.px(length)


def block(draw, box, fill, line=False):
    """Fills the unit pixels x0..x1, y0..y1 (inclusive) at the current scale; a
    one-pixel line in units is as thick as a unit pixel becomes."""
    x0, y0, x1, y1 = box
    if SCALE.percent == 100:
        (draw.line if line else draw.rectangle)(box, fill=fill)
        return
    draw.rectangle([px(x0), px(y0), px(x1 + 1) - 1, px(y1 + 1) - 1], fill=fill)


def cut(img, box, unit_size):
    """Crops the unit box x0, y0, x1, y1 (exclusive ends) out of an image drawn
    at the current scale from a unit_size picture. Each piece gets its own
    scaled size; one that ends at the picture's edge is cut from that edge."""
    if SCALE.percent == 100:
        return img.crop(box)
    x0, y0, x1, y1 = box
    w, h = px(x1 - x0), px(y1 - y0)
    left = px(unit_size[0]) - w if x1 == unit_size[0] else px(x0)
    top = px(unit_size[1]) - h if y1 == unit_size[1] else px(y0)
    return img.crop((left, top, left + w, top + h))


def hexrgb(value):
    value = value.lstrip("#")
    return tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))


# Palette. The caption band colour is shared by the page background, the dialog
# top piece and the caption buttons, which are copied opaque over it.
BAND = hexrgb("#1f2a36")
BAND_LINE = hexrgb("#2b3847")
BUTTON_BAND = hexrgb("#eef0f2")
BUTTON_BAND_LINE = hexrgb("#d9dde2")
FRAME = hexrgb("#9aa5b1")
WHITE = (255, 255, 255)
ACCENT = hexrgb("#2f7ad9")
ACCENT_LIGHT = hexrgb("#5b97e3")
ACCENT_DARK = hexrgb("#1f5fb3")
SLATE = hexrgb("#3d4b5c")
GREY = hexrgb("#b3bbc4")
GREY_DARK = hexrgb("#8a96a3")
RED = hexrgb("#d64545")
RED_DARK = hexrgb("#a83232")
GREEN = hexrgb("#2e9d5b")
AMBER = hexrgb("#f0a92e")
CAPTION_GLYPH = hexrgb("#c9d1da")
TRACK = hexrgb("#eef1f4")


# ---------------------------------------------------------------------------
# Supersampled drawing


class Shape:
    """A coverage mask at SS times the final size; coordinates in final pixels.

    Rectangles and ellipses take pixel edges; strokes and polygons take points in
    continuous coordinates, so (0.5, 0.5) is the centre of the first pixel.
    """

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.kx, self.ky = SCALE.factors(w, h)
        self.k = SCALE.k
        self.m = Image.new("L", (px(w) * SS, px(h) * SS), 0)
        self.d = ImageDraw.Draw(self.m)

    def _p(self, x, y):
        return (x * self.kx * SS - 0.5, y * self.ky * SS - 0.5)

    def rect(self, x0, y0, x1, y1, value=255):
        kx, ky = self.kx, self.ky
        self.d.rectangle([x0 * kx * SS, y0 * ky * SS, x1 * kx * SS - 1, y1 * ky * SS - 1], fill=value)
        return self

    def rrect(self, x0, y0, x1, y1, r, value=255):
        kx, ky = self.kx, self.ky
        self.d.rounded_rectangle([round(x0 * kx * SS), round(y0 * ky * SS), round(x1 * kx * SS) - 1,
                                  round(y1 * ky * SS) - 1], radius=round(r * self.k * SS), fill=value)
        return self

    def ellipse(self, cx, cy, rx, ry=None, value=255):
        ry = rx if ry is None else ry
        kx, ky = self.kx, self.ky
        self.d.ellipse([(cx - rx) * kx * SS, (cy - ry) * ky * SS, (cx + rx) * kx * SS - 1,
                        (cy + ry) * ky * SS - 1], fill=value)
        return self

    def polygon(self, points, value=255):
        self.d.polygon([self._p(x, y) for x, y in points], fill=value)
        return self

    def stroke(self, points, width, value=255):
        """Polyline with round caps and joins."""
        pts = [self._p(x, y) for x, y in points]
        self.d.line(pts, fill=value, width=max(1, round(width * self.k * SS)), joint="curve")
        r = width / 2
        for x, y in points:
            self.ellipse(x, y, r, value=value)
        return self

    def arc(self, cx, cy, r, start, end, width, value=255):
        """Arc of radius r (to the stroke's middle), clockwise from start to end
        degrees, 0 at three o'clock; round caps."""
        outer = r + width / 2
        kx, ky = self.kx, self.ky
        self.d.arc([(cx - outer) * kx * SS, (cy - outer) * ky * SS, (cx + outer) * kx * SS - 1,
                    (cy + outer) * ky * SS - 1], start, end, fill=value,
                   width=max(1, round(width * self.k * SS)))
        for angle in (start, end):
            a = math.radians(angle)
            self.ellipse(cx + r * math.cos(a), cy + r * math.sin(a), width / 2, value=value)
        return self

    def ring(self, x0, y0, x1, y1, r, width):
        """Outline of a rounded rectangle, width measured inwards."""
        inner = Shape(self.w, self.h).rrect(x0 + width, y0 + width, x1 - width, y1 - width,
                                            max(0.0, r - width))
        outer = Shape(self.w, self.h).rrect(x0, y0, x1, y1, r)
        self.m = ImageChops.lighter(self.m, ImageChops.subtract(outer.m, inner.m))
        self.d = ImageDraw.Draw(self.m)
        return self

    def blurred(self, radius):
        s = Shape(self.w, self.h)
        s.m = self.m.filter(ImageFilter.GaussianBlur(radius * self.k * SS))
        s.d = ImageDraw.Draw(s.m)
        return s

    def shifted(self, dx, dy):
        s = Shape(self.w, self.h)
        sx, sy = round(dx * self.kx * SS), round(dy * self.ky * SS)
        s.m = ImageChops.offset(self.m, sx, sy)
        if dx > 0:
            s.m.paste(0, (0, 0, sx, s.m.height))
        if dy > 0:
            s.m.paste(0, (0, 0, s.m.width, sy))
        s.d = ImageDraw.Draw(s.m)
        return s


class Layer:
    """A supersampled RGBA picture built by painting colours through shapes."""

    def __init__(self, w, h, background=None):
        self.w, self.h = w, h
        self.ky = SCALE.factors(w, h)[1]
        colour = (0, 0, 0, 0) if background is None else tuple(background) + (255,)
        self.img = Image.new("RGBA", (px(w) * SS, px(h) * SS), colour)

    def shape(self):
        return Shape(self.w, self.h)

    @staticmethod
    def _alpha(shape, opacity):
        if opacity >= 1.0:
            return shape.m
        return shape.m.point(lambda v: int(v * opacity + 0.5))

    def fill(self, shape, colour, opacity=1.0):
        solid = Image.new("RGBA", self.img.size, tuple(colour) + (255,))
        solid.putalpha(self._alpha(shape, opacity))
        self.img = Image.alpha_composite(self.img, solid)
        return self

    def gradient(self, shape, top, bottom, y0=0.0, y1=None, opacity=1.0):
        """Vertical gradient from top colour at y0 to bottom colour at y1."""
        y1 = self.h if y1 is None else y1
        rows = self.img.height
        column = Image.new("RGBA", (1, rows))
        for row in range(rows):
            t = ((row + 0.5) / (SS * self.ky) - y0) / max(1e-6, (y1 - y0))
            t = min(1.0, max(0.0, t))
            column.putpixel((0, row), tuple(round(a + (b - a) * t) for a, b in
                                            zip(top, bottom)) + (255,))
        grad = column.resize(self.img.size, NEAREST)
        grad.putalpha(self._alpha(shape, opacity))
        self.img = Image.alpha_composite(self.img, grad)
        return self

    def erase(self, shape):
        alpha = self.img.getchannel("A")
        self.img.putalpha(ImageChops.multiply(alpha, ImageOps.invert(shape.m)))
        return self

    def fade(self, opacity):
        alpha = self.img.getchannel("A").point(lambda v: int(v * opacity + 0.5))
        self.img.putalpha(alpha)
        return self

    def image(self):
        return self.img.resize((px(self.w), px(self.h)), LANCZOS)


def matte(img, background):
    """Pre-blends the colour over the surface an image is copied onto unmixed."""
    base = Image.new("RGBA", img.size, tuple(background) + (255,))
    blended = Image.alpha_composite(base, img)
    blended.putalpha(img.getchannel("A"))
    return blended


def flatten(img, background):
    base = Image.new("RGBA", img.size, tuple(background) + (255,))
    return Image.alpha_composite(base, img).convert("RGB")


def mirror(img):
    return ImageOps.mirror(img)


# ---------------------------------------------------------------------------
# Backgrounds (RGB)

# Page: 611 by 550, the size of every wizard page. Caption band 0-69 (application
# icon at 5,5, caption text at 39,9, title text at 20,45, step indicator at y 36),
# accent line 70-71, white body, grey button band from 490 for the next and cancel
# buttons at H-53..H-3.
PAGE_W, PAGE_H = 611, 550
PAGE_BAND_BOTTOM = 70
PAGE_BUTTON_BAND_TOP = 490


def page_background():
    img = Image.new("RGB", (px(PAGE_W), px(PAGE_H)), WHITE)
    d = ImageDraw.Draw(img)
    block(d, [0, 0, PAGE_W - 1, PAGE_BAND_BOTTOM - 1], BAND)
    # Faint divider under the caption row (the top 33 pixels drag the window and
    # hold the caption buttons).
    block(d, [0, 33, PAGE_W - 1, 33], BAND_LINE, line=True)
    block(d, [0, PAGE_BAND_BOTTOM, PAGE_W - 1, PAGE_BAND_BOTTOM + 1], ACCENT)
    block(d, [0, PAGE_BUTTON_BAND_TOP, PAGE_W - 1, PAGE_H - 1], BUTTON_BAND)
    block(d, [0, PAGE_BUTTON_BAND_TOP, PAGE_W - 1, PAGE_BUTTON_BAND_TOP], BUTTON_BAND_LINE, line=True)
    # One-pixel frame below the band: the page is a borderless popup.
    block(d, [0, PAGE_BAND_BOTTOM + 2, 0, PAGE_H - 1], FRAME, line=True)
    block(d, [PAGE_W - 1, PAGE_BAND_BOTTOM + 2, PAGE_W - 1, PAGE_H - 1], FRAME, line=True)
    block(d, [0, PAGE_H - 1, PAGE_W - 1, PAGE_H - 1], FRAME, line=True)
    return img


# Dialogs (alert, language, licence) are 350 wide: the top piece holds the 33-pixel
# caption band, the middle piece is stretched between top and bottom, the bottom
# piece holds the button row (buttons 50 high, 2 above the bottom edge).
DIALOG_W = 350


def dialog_top():
    # 350 x 48: caption 0-32, accent line 33-34, body to the text start at 54.
    img = Image.new("RGB", (px(DIALOG_W), px(48)), WHITE)
    d = ImageDraw.Draw(img)
    block(d, [0, 0, DIALOG_W - 1, 32], BAND)
    block(d, [0, 33, DIALOG_W - 1, 34], ACCENT)
    block(d, [0, 35, 0, 47], FRAME, line=True)
    block(d, [DIALOG_W - 1, 35, DIALOG_W - 1, 47], FRAME, line=True)
    return img


def dialog_middle():
    # 350 x 200, plain body. Tall because the drop-down field faces are composed
    # over this image's own pixels at the field's position in the dialog (about
    # y 110 in the language dialog), and over it the drop-down list is drawn.
    img = Image.new("RGB", (px(DIALOG_W), px(200)), WHITE)
    d = ImageDraw.Draw(img)
    block(d, [0, 0, 0, 199], FRAME, line=True)
    block(d, [DIALOG_W - 1, 0, DIALOG_W - 1, 199], FRAME, line=True)
    return img


def dialog_bottom():
    # 350 x 64: button band from row 6, frame along the bottom.
    img = Image.new("RGB", (px(DIALOG_W), px(64)), WHITE)
    d = ImageDraw.Draw(img)
    block(d, [0, 6, DIALOG_W - 1, 63], BUTTON_BAND)
    block(d, [0, 6, DIALOG_W - 1, 6], BUTTON_BAND_LINE, line=True)
    block(d, [0, 0, 0, 63], FRAME, line=True)
    block(d, [DIALOG_W - 1, 0, DIALOG_W - 1, 63], FRAME, line=True)
    block(d, [0, 63, DIALOG_W - 1, 63], FRAME, line=True)
    return img


# ---------------------------------------------------------------------------
# Button faces (RGBA, composed over the page or dialog background)

FACE_COLOURS = {
    # (gradient top, gradient bottom, border)
    "plain": {
        "normal": ("#ffffff", "#e6eaef", "#b1bbc6"),
        "over": ("#ffffff", "#f3f7fc", "#7aa7e2"),
        "down": ("#d9e0e8", "#ccd4de", "#95a1ae"),
        "disabled": ("#f4f5f7", "#eceef1", "#d3d8de"),
    },
    # Maintenance choices: a light accent tint sets them apart from navigation.
    "tinted": {
        "normal": ("#f6f9fe", "#dae7f8", "#8fb4e6"),
        "over": ("#ffffff", "#eaf2fd", "#5b97e3"),
        "down": ("#cadcf4", "#b9d0ef", "#5f8fcf"),
        "disabled": ("#f4f5f7", "#eceef1", "#d3d8de"),
    },
}


def button_face(size, palette, look, focused=False):
    """Rounded square face. look: normal, over, down, disabled.

    The body is inset so that the shadow and the focus ring fit; a pressed face
    moves one pixel right and down and loses its shadow.
    """
    inset = 3 if size >= 40 else 2
    radius = 8 if size >= 40 else 6
    top, bottom, border = (hexrgb(c) for c in FACE_COLOURS[palette][look])
    shift = 1 if look == "down" else 0
    x0 = y0 = inset + shift
    x1 = y1 = size - inset + shift
    layer = Layer(size, size)
    body = layer.shape().rrect(x0, y0, x1, y1, radius)
    if look in ("normal", "over"):
        layer.fill(body.shifted(0, 1).blurred(1.2), (0, 0, 0), 0.22)
    if focused:
        glow = layer.shape().ring(x0 - 2.5, y0 - 2.5, x1 + 2.5, y1 + 2.5, radius + 2.5, 2.5)
        layer.fill(glow.blurred(1.0), ACCENT, 0.45)
    layer.fill(body, border)
    layer.gradient(layer.shape().rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, radius - 1),
                   top, bottom, y0, y1)
    if look != "down":
        # Soft highlight along the upper edge.
        layer.fill(layer.shape().rect(x0 + 3, y0 + 1, x1 - 3, y0 + 2), WHITE, 0.8)
    if focused:
        layer.fill(layer.shape().ring(x0 - 1, y0 - 1, x1 + 1, y1 + 1, radius + 1, 1.6), ACCENT)
    if look == "disabled":
        layer.fade(0.75)
    return layer.image()


# Caption buttons: copied without composition over the caption band, so they are
# opaque tiles in the band colour. 33 high = the caption row; the close button is
# 52 wide (placed at W-52, reaching the right edge), minimise 26 (at W-78, ending
# where close starts).
CAPTION_H = 33


def caption_button(width, glyph, look):
    """look: normal, over, down, disabled."""
    backgrounds = {
        "normal": BAND, "disabled": BAND,
        "over": RED if glyph == "close" else hexrgb("#34455a"),
        "down": RED_DARK if glyph == "close" else hexrgb("#151d26"),
    }
    colours = {"normal": CAPTION_GLYPH, "over": WHITE, "down": WHITE,
               "disabled": hexrgb("#56657a")}
    layer = Layer(width, CAPTION_H, background=backgrounds[look])
    cx, cy = width / 2, CAPTION_H / 2
    s = layer.shape()
    if glyph == "close":
        r = 5
        s.stroke([(cx - r, cy - r), (cx + r, cy + r)], 1.5)
        s.stroke([(cx + r, cy - r), (cx - r, cy + r)], 1.5)
    else:
        # Pixel-aligned so the one-pixel line stays crisp after scaling down.
        s.rect(round(cx) - 5, 17, round(cx) + 5, 18)
    layer.fill(s, colours[look])
    return layer.image()


# ---------------------------------------------------------------------------
# Icons (RGBA)

def icon_arrow(size, colour, direction="right"):
    # 24 x 24: centred on the 50 x 50 button faces.
    layer = Layer(size, size)
    c = size / 2
    s = layer.shape()
    s.stroke([(c - 7, c), (c + 6.5, c)], 3)
    s.stroke([(c + 0.5, c - 6), (c + 6.5, c), (c + 0.5, c + 6)], 3)
    layer.fill(s, colour)
    img = layer.image()
    return mirror(img) if direction == "left" else img


def icon_chevron_left(size, colour):
    layer = Layer(size, size)
    c = size / 2
    s = layer.shape().stroke([(c + 3, c - 6), (c - 3, c), (c + 3, c + 6)], 3)
    return layer.fill(s, colour).image()


def icon_cross(size, colour):
    layer = Layer(size, size)
    c = size / 2
    r = 5.5
    s = layer.shape()
    s.stroke([(c - r, c - r), (c + r, c + r)], 3)
    s.stroke([(c + r, c - r), (c - r, c + r)], 3)
    return layer.fill(s, colour).image()


def icon_tick(size, colour):
    layer = Layer(size, size)
    k = size / 24
    s = layer.shape().stroke([(5.5 * k, 12.5 * k), (10 * k, 17 * k), (18.5 * k, 7.5 * k)], 3 * k)
    return layer.fill(s, colour).image()


def icon_start_again(size, colour):
    # Circular arrow, open on the right, head pointing clockwise into the gap.
    layer = Layer(size, size)
    c = size / 2
    r = 7
    s = layer.shape().arc(c, c, r, 45, 292, 2.8)
    a = math.radians(300)
    px, py = c + r * math.cos(a), c + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)      # clockwise tangent
    nx, ny = math.cos(a), math.sin(a)       # outward normal
    s.polygon([(px + tx * 4.5, py + ty * 4.5),
               (px - tx * 1.0 + nx * 4.2, py - ty * 1.0 + ny * 4.2),
               (px - tx * 1.0 - nx * 4.2, py - ty * 1.0 - ny * 4.2)])
    return layer.fill(s, colour).image()


def icon_warning(size):
    # 40 x 40 at (29, 54) of the alert, left of the text that starts at x 78.
    layer = Layer(size, size)
    k = size / 40
    pts = [(20 * k, 6 * k), (35.5 * k, 33 * k), (4.5 * k, 33 * k)]
    tri = layer.shape().polygon(pts).stroke(pts + [pts[0]], 3.5 * k)
    layer.fill(tri.shifted(0, 1).blurred(1.0), (0, 0, 0), 0.18)
    layer.gradient(tri, hexrgb("#f7c04f"), AMBER, 4 * k, 35 * k)
    mark = layer.shape().rrect(18.5 * k, 14 * k, 21.5 * k, 25.5 * k, 1.5 * k)
    mark.ellipse(20 * k, 29.2 * k, 1.9 * k)
    return layer.fill(mark, BAND).image()


def icon_step(size, number, colour):
    # 20 x 20 disc with a stroked numeral, so no font enters the skin.
    layer = Layer(size, size)
    c = size / 2
    layer.gradient(layer.shape().ellipse(c, c, c - 0.3), tuple(min(255, v + 28) for v in colour),
                   colour)
    s = layer.shape()
    if number == 1:
        s.stroke([(10.6, 5.6), (10.6, 14.6)], 2.1)
        s.stroke([(10.6, 5.6), (7.9, 7.7)], 2.0)
    else:
        s.arc(10, 8.1, 2.9, 180, 20, 2.0)
        a = math.radians(20)
        s.stroke([(10 + 2.9 * math.cos(a), 8.1 + 2.9 * math.sin(a)), (7.0, 14.6),
                  (13.2, 14.6)], 2.0)
    return layer.fill(s, WHITE).image()


def icon_completed(size):
    # 20 x 20 green disc with a white tick.
    layer = Layer(size, size)
    c = size / 2
    layer.gradient(layer.shape().ellipse(c, c, c - 0.3), hexrgb("#43b673"), GREEN)
    s = layer.shape().stroke([(5.6, 10.4), (8.7, 13.5), (14.4, 7.0)], 2.2)
    return layer.fill(s, WHITE).image()


def icon_info(size):
    layer = Layer(size, size)
    c = size / 2
    layer.fill(layer.shape().ellipse(c, c, 9.5), ACCENT)
    s = layer.shape().ellipse(c, 7.6, 1.7).rrect(c - 1.3, 10.5, c + 1.3, 18, 1.2)
    return layer.fill(s, WHITE).image()


def icon_wrench(size, colour):
    # 28 x 28 open-ended wrench, head up right.
    layer = Layer(size, size)
    s = layer.shape()
    hx, hy = 18.5, 9.5
    s.stroke([(6.5, 21.5), (hx - 3, hy + 3)], 4.6)
    s.ellipse(hx, hy, 6.4)
    layer.fill(s, colour)
    # Jaw: a slot from the head's centre out through its upper right rim.
    a = math.radians(-45)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux
    w = 2.3
    jaw = layer.shape()
    jaw.polygon([(hx + vx * w, hy + vy * w), (hx + vx * w + ux * 9, hy + vy * w + uy * 9),
                 (hx - vx * w + ux * 9, hy - vy * w + uy * 9), (hx - vx * w, hy - vy * w)])
    jaw.ellipse(hx, hy, w)
    return layer.erase(jaw).image()


def icon_bin(size, colour):
    # 28 x 28 waste bin.
    layer = Layer(size, size)
    s = layer.shape()
    s.rrect(5.5, 6.5, 22.5, 9.2, 1.2)
    s.stroke([(11.3, 6.8), (11.3, 4.6), (16.7, 4.6), (16.7, 6.8)], 1.6)
    s.polygon([(7.4, 10.6), (20.6, 10.6), (19.3, 23.6), (8.7, 23.6)])
    s.stroke([(8.7, 23.6), (19.3, 23.6)], 1.6)
    layer.fill(s, colour)
    slots = layer.shape()
    for x in (11.0, 14.0, 17.0):
        slots.rrect(x - 0.75, 13.2, x + 0.75, 21.3, 0.75)
    return layer.erase(slots).image()


def icon_application(size):
    # 24 x 24 at (5, 5) of every page and dialog: the caption text starts at x 39.
    layer = Layer(size, size)
    body = layer.shape().rrect(1, 1, size - 1, size - 1, 5)
    layer.gradient(body, hexrgb("#5ea2f0"), ACCENT_DARK)
    s = layer.shape()
    s.stroke([(12, 5.2), (12, 13.6)], 2.4)
    s.stroke([(8.2, 10.2), (12, 14), (15.8, 10.2)], 2.4)
    s.stroke([(6.3, 14.8), (6.3, 17.8), (17.7, 17.8), (17.7, 14.8)], 2.0)
    return layer.fill(s, WHITE).image()


def icon_generic_app(size):
    # 32 x 32 stand-in for a package image that cannot be named.
    layer = Layer(size, size)
    layer.gradient(layer.shape().rrect(1, 1, size - 1, size - 1, 6), hexrgb("#9aa6b3"),
                   hexrgb("#6f7c8a"))
    s = layer.shape().ring(7, 8, 25, 24, 2, 1.8).rrect(7, 8, 25, 12.5, 2)
    return layer.fill(s, WHITE).image()


def operator_logo():
    # 160 x 40 neutral placeholder mark, drawn centred at H-108 of the pages.
    layer = Layer(160, 40)
    layer.gradient(layer.shape().ellipse(20, 20, 15), ACCENT_LIGHT, ACCENT_DARK)
    waves = layer.shape()
    for r in (4.5, 8.5):
        waves.arc(15, 25, r, 270, 360, 2.2)
    waves.ellipse(15, 25, 1.8)
    layer.fill(waves, WHITE)
    bars = layer.shape().rrect(44, 12, 140, 19.5, 3.7).rrect(44, 24, 112, 29, 2.5)
    return layer.fill(bars, hexrgb("#9aa5b1")).image()


# ---------------------------------------------------------------------------
# Radio buttons and check boxes (RGBA, copied without composition onto the white
# page body, so the colour is pre-blended over white)

RADIO_W, RADIO_H = 24, 20  # 16-pixel circle, 5 pixels before the label starts


def radio(selected, look):
    """look: normal, down, disabled, focused, over."""
    layer = Layer(RADIO_W, RADIO_H)
    cx, cy, r = 10, 10, 8
    border, fill, dot = GREY_DARK, WHITE, ACCENT
    if look == "over":
        border, fill, dot = ACCENT_LIGHT, hexrgb("#f2f7fe"), ACCENT_LIGHT
    elif look == "down":
        border, fill, dot = hexrgb("#5f6d7b"), hexrgb("#dde4ec"), ACCENT_DARK
    elif look == "disabled":
        border, fill, dot = hexrgb("#cdd3d9"), hexrgb("#f4f5f7"), hexrgb("#c3c9d0")
    elif look == "focused":
        border = ACCENT
    if selected and look in ("normal", "focused"):
        border = ACCENT
    if look == "focused":
        layer.fill(layer.shape().ellipse(cx, cy, r + 1.8), ACCENT, 0.28)
    layer.fill(layer.shape().ellipse(cx, cy, r), border)
    layer.fill(layer.shape().ellipse(cx, cy, r - 1.4), fill)
    if selected:
        layer.fill(layer.shape().ellipse(cx, cy, 4), dot)
    return matte(layer.image(), WHITE)


def checkbox(checked, disabled):
    # 20 x 20, the radio button's companion.
    layer = Layer(20, 20)
    colour = hexrgb("#cdd3d9") if disabled else (ACCENT if checked else GREY_DARK)
    box = layer.shape().rrect(3, 3, 17, 17, 3)
    layer.fill(box, colour)
    if not checked:
        layer.fill(layer.shape().rrect(4.4, 4.4, 15.6, 15.6, 1.8),
                   hexrgb("#f4f5f7") if disabled else WHITE)
    else:
        layer.fill(layer.shape().stroke([(6.3, 10.2), (8.9, 12.8), (13.8, 7.4)], 1.9), WHITE)
    return matte(layer.image(), WHITE)


# ---------------------------------------------------------------------------
# Drop-down field (RGBA, composed over the dialog's middle piece)

# 224 x 31: the language list field's size, so the stretch over the field is 1:1.
# The text runs from 12 to W-32; the right 32 pixels hold the arrow.
COMBO_W, COMBO_H = 224, 31
COMBO_ARROW_W = 32

COMBO_LOOKS = {
    # fill top, fill bottom, border, arrow zone tint, chevron
    "up": ("#ffffff", "#f6f8fa", "#b1bbc6", None, SLATE),
    "over": ("#ffffff", "#f3f7fc", "#5b97e3", "#eaf2fd", ACCENT),
    "down": ("#e9edf2", "#dfe4ea", "#8f9aa6", "#d5dce4", ACCENT_DARK),
    "disabled": ("#f5f6f7", "#f5f6f7", "#dde1e6", None, GREY),
}


def combo_face(look, width=COMBO_W):
    top, bottom, border, zone, chevron = COMBO_LOOKS[look]
    h = COMBO_H
    layer = Layer(width, h)
    layer.fill(layer.shape().rrect(0, 0, width, h, 5), hexrgb(border))
    inner = layer.shape().rrect(1, 1, width - 1, h - 1, 4)
    layer.gradient(inner, hexrgb(top), hexrgb(bottom), 1, h - 1)
    ax = width - COMBO_ARROW_W
    if zone:
        z = layer.shape().rrect(ax, 1, width - 1, h - 1, 4).rect(ax, 1, ax + 6, h - 1)
        layer.fill(z, hexrgb(zone))
    layer.fill(layer.shape().rect(ax, 6, ax + 1, h - 6), hexrgb("#dde1e6"))
    cx, cy = ax + COMBO_ARROW_W / 2 + 0.5, h / 2
    layer.fill(layer.shape().stroke([(cx - 4, cy - 2), (cx, cy + 2), (cx + 4, cy - 2)], 1.8),
               chevron)
    return layer.image()


def combo_arrow():
    # 12 x 8 loose chevron.
    layer = Layer(12, 8)
    return layer.fill(layer.shape().stroke([(2, 2.2), (6, 6), (10, 2.2)], 2), SLATE).image()


# Drop-down frame pieces: cut from the field face so that begin, middle and end
# line up with it. begin 12 x 31, middle 4 x 31 (stretchable), end 32 x 31.
DROPDOWN_BEGIN_W, DROPDOWN_MIDDLE_W = 12, 4


def dropdown_pieces(look):
    face = combo_face(look)
    size = (COMBO_W, COMBO_H)
    begin = cut(face, (0, 0, DROPDOWN_BEGIN_W, COMBO_H), size)
    mid_x = COMBO_W // 2
    middle = cut(face, (mid_x, 0, mid_x + DROPDOWN_MIDDLE_W, COMBO_H), size)
    end = cut(face, (COMBO_W - COMBO_ARROW_W, 0, COMBO_W, COMBO_H), size)
    return begin, middle, end


# ---------------------------------------------------------------------------
# Scroll bar: 11 wide (the bar sits 13 from the list's right edge with a 2-pixel
# margin); arrows 11 x 10 (the thumb keeps a 10-pixel margin at each end).

SCROLL_W = 11
SCROLL_ARROW_H = 10
THUMB_CAP_H = 5
THUMB_FILL_H = 2
THUMB_GRIP_H = 7

THUMB_SETS = {
    # fill, border, grip
    "white": (WHITE, hexrgb("#aab4bf"), hexrgb("#aab4bf")),
    "blue": (ACCENT, ACCENT_DARK, hexrgb("#a9c9f2")),
    "grey": (hexrgb("#d5dbe2"), hexrgb("#9ea9b5"), hexrgb("#8994a1")),
}


def scroll_track(tint=TRACK, line=hexrgb("#e0e5ea")):
    # 11 x 32, stretched to the bar's client size.
    img = Image.new("RGB", (px(SCROLL_W), px(32)), tint)
    block(ImageDraw.Draw(img), [0, 0, 0, 31], line, line=True)
    return img


def thumb_pieces(colour_set):
    """Top, grip, filling and bottom of the thumb, cut from one drawn capsule."""
    fill, border, grip = THUMB_SETS[colour_set]
    h = 30
    layer = Layer(SCROLL_W, h)
    layer.fill(layer.shape().rrect(1, 0, SCROLL_W - 1, h, 4.5), border)
    layer.fill(layer.shape().rrect(2, 1, SCROLL_W - 2, h - 1, 3.5), fill)
    img = layer.image()
    size = (SCROLL_W, h)
    top = cut(img, (0, 0, SCROLL_W, THUMB_CAP_H), size)
    bottom = cut(img, (0, h - THUMB_CAP_H, SCROLL_W, h), size)
    filling = cut(img, (0, 12, SCROLL_W, 12 + THUMB_FILL_H), size)
    grip_img = Image.new("RGBA", (px(SCROLL_W), px(THUMB_GRIP_H)))
    for y in range(grip_img.height):
        grip_img.paste(filling.crop((0, 0, filling.width, 1)), (0, y))
    d = ImageDraw.Draw(grip_img)
    for y in (1, 3, 5):
        block(d, [4, y, 6, y], tuple(grip) + (255,), line=True)
    return top, grip_img, filling, bottom


def scroll_arrow(direction, look):
    """Opaque tile over the track colour; look: normal, over, down, disabled."""
    backgrounds = {"normal": TRACK, "disabled": TRACK, "over": hexrgb("#dfe5eb"),
                   "down": hexrgb("#c8d0d9")}
    glyphs = {"normal": SLATE, "disabled": hexrgb("#c3c9d0"), "over": ACCENT,
              "down": ACCENT_DARK}
    layer = Layer(SCROLL_W, SCROLL_ARROW_H, background=backgrounds[look])
    cx, cy = SCROLL_W / 2, SCROLL_ARROW_H / 2
    if direction == "up":
        pts = [(cx - 3.3, cy + 1.7), (cx, cy - 1.9), (cx + 3.3, cy + 1.7)]
    else:
        pts = [(cx - 3.3, cy - 1.7), (cx, cy + 1.9), (cx + 3.3, cy - 1.7)]
    layer.fill(layer.shape().polygon(pts), glyphs[look])
    return layer.image()


# ---------------------------------------------------------------------------
# Progress bar: the bar is drawn 350 wide and placed 36 from the row's left, which
# leaves room for the percentage from x 390. 14 high, centred on the percentage
# text of the 50-pixel row. The track is RGB (corners blended into the white body);
# the highlight pieces are cut from one pill of the same outline, so its rounded
# ends cover the track's exactly.

BAR_W, BAR_H = 350, 14
BAR_CAP_W = 7
BAR_SLICE_W = 4


def bar_track():
    layer = Layer(BAR_W, BAR_H, background=WHITE)
    layer.fill(layer.shape().rrect(0, 0, BAR_W, BAR_H, BAR_H / 2), hexrgb("#d3d9e0"))
    layer.gradient(layer.shape().rrect(1, 1, BAR_W - 1, BAR_H - 1, BAR_H / 2 - 1),
                   hexrgb("#e1e6ec"), hexrgb("#edf0f3"), 1, BAR_H - 1)
    return layer.image().convert("RGB")


def bar_pill(top, bottom, width=40):
    layer = Layer(width, BAR_H)
    pill = layer.shape().rrect(0, 0, width, BAR_H, BAR_H / 2)
    layer.gradient(pill, top, bottom)
    layer.fill(layer.shape().rrect(4, 2, width - 4, 4, 1), WHITE, 0.25)
    return layer.image()


def bar_pieces(top=hexrgb("#4f93ea"), bottom=hexrgb("#2466c2")):
    pill = bar_pill(top, bottom)
    size = (40, BAR_H)
    start = cut(pill, (0, 0, BAR_CAP_W, BAR_H), size)
    mid = cut(pill, (20, 0, 20 + BAR_SLICE_W, BAR_H), size)
    end = cut(pill, (40 - BAR_CAP_W, 0, 40, BAR_H), size)
    return start, mid, end


def bar_marquee():
    # 40 x 14 striped highlight.
    layer = Layer(40, BAR_H)
    layer.gradient(layer.shape().rect(0, 0, 40, BAR_H), hexrgb("#4f93ea"), hexrgb("#2466c2"))
    stripes = layer.shape()
    for x in range(-14, 48, 10):
        stripes.polygon([(x, BAR_H), (x + 5, BAR_H), (x + 5 + BAR_H, 0), (x + BAR_H, 0)])
    layer.fill(stripes, WHITE, 0.22)
    return layer.image()


def package_line():
    # 540 x 1 separator between package rows, fading out at both ends.
    w = 540
    img = Image.new("RGBA", (px(w), px(1)))
    colour = hexrgb("#d5dae0")
    for x in range(img.width):
        edge = min(x + 0.5, img.width - x - 0.5) / SCALE.k
        alpha = round(255 * min(1.0, edge / 60))
        for y in range(img.height):
            img.putpixel((x, y), colour + (alpha,))
    return img


# ---------------------------------------------------------------------------
# Step indicator: drawn in the caption band, right-aligned at W-10, its bar under
# the "Step n/m" text at about y 52. 160 x 12; the visible bar is rows 3-8, the
# rows the separators cover (they are stretched from row 3, 6 rows high).

STEP_W, STEP_H = 160, 12
STEP_CAP_W = 6
STEP_SLICE_W = 8
STEP_TRACK = hexrgb("#3a4a5d")
STEP_GREY = hexrgb("#6d7c8e")


def step_pill(colour, width):
    layer = Layer(width, STEP_H)
    layer.fill(layer.shape().rrect(0, 3, width, 9, 3), colour)
    return layer.image()


def step_pieces(colour):
    pill = step_pill(colour, 40)
    size = (40, STEP_H)
    start = cut(pill, (0, 0, STEP_CAP_W, STEP_H), size)
    mid = cut(pill, (16, 0, 16 + STEP_SLICE_W, STEP_H), size)
    end = cut(pill, (40 - STEP_CAP_W, 0, 40, STEP_H), size)
    return start, mid, end


def step_separator():
    # 2 x 12 in the band colour: cuts the bar into one segment per step.
    return Image.new("RGBA", (px(2), px(STEP_H)), BAND + (255,))


# ---------------------------------------------------------------------------
# The skin: image ID, file name, size comment (in the functions), builder.

def build_skin(percent=100):
    """Returns a list of (id, file name, image, listed) sorted by ID, drawn at
    `percent` of the 100 % sizes; listed is False for images whose table line
    stays commented out. File names are the 100 % names."""
    global SCALE
    SCALE = Scale(percent)
    try:
        return _draw_skin()
    finally:
        SCALE = Scale(100)


def _draw_skin():
    items = {}

    def add(image_id, name, image, listed=True):
        assert image_id not in items, image_id
        items[image_id] = (name, image, listed)

    # Backgrounds.
    add(729, "mainwindow_background.png", page_background())
    add(750, "alertbox_bg_lower.png", dialog_bottom())
    add(751, "alertbox_bg_middle.png", dialog_middle())
    add(752, "alertbox_bg_upper.png", dialog_top())

    # Big button faces, 50 x 50: the caption-less styled button set ...
    add(702, "button_big_glow.png", button_face(50, "plain", "over", focused=True))
    add(703, "button_big_disabled.png", button_face(50, "plain", "disabled"))
    add(704, "button_big_down.png", button_face(50, "plain", "down"))
    add(705, "button_big_enabled.png", button_face(50, "plain", "normal"))
    add(706, "button_big_rollover.png", button_face(50, "plain", "over"))
    # ... the default faces of the seven-state big button ...
    big_states = [("", "normal", False), ("_over", "over", False), ("_down", "down", False),
                  ("_disabled", "disabled", False), ("_focused", "normal", True),
                  ("_focused_over", "over", True), ("_focused_down", "down", True)]
    for offset, (suffix, look, focused) in enumerate(big_states):
        add(950 + 2 * offset, "bbigbutton%s.png" % suffix,
            button_face(50, "plain", look, focused))
        # ... and the maintenance page's tinted set in the same state order.
        add(910 + 2 * offset, "vbigbutton%s.png" % suffix,
            button_face(50, "tinted", look, focused))
    # Default (small) button faces, 32 x 32.
    add(707, "button_glow.png", button_face(32, "plain", "over", focused=True))
    add(708, "button_disabled.png", button_face(32, "plain", "disabled"))
    add(709, "button_down.png", button_face(32, "plain", "down"))
    add(710, "button_enabled.png", button_face(32, "plain", "normal"))
    add(711, "button_rollover.png", button_face(32, "plain", "over"))

    # Caption buttons.
    add(745, "button_vclose.png", caption_button(52, "close", "normal"))
    add(746, "button_vclose_down.png", caption_button(52, "close", "down"))
    add(747, "button_vclose_over.png", caption_button(52, "close", "over"))
    add(748, "button_vclose_disabled.png", caption_button(52, "close", "disabled"))
    add(749, "button_vmini_disabled.png", caption_button(26, "minimise", "disabled"))
    add(50000, "button_vmini.png", caption_button(26, "minimise", "normal"))
    add(50002, "button_vmini_down.png", caption_button(26, "minimise", "down"))
    add(50004, "button_vmini_over.png", caption_button(26, "minimise", "over"))
    add(50010, "button_vjustclose.png", caption_button(52, "close", "normal"))
    add(50012, "button_vjustclose_down.png", caption_button(52, "close", "down"))
    add(50014, "button_vjustclose_over.png", caption_button(52, "close", "over"))

    # Icons on the big buttons, 24 x 24; dialog and page icons.
    add(701, "application_icon.png", icon_application(24))
    add(713, "icon_cancel.png", icon_cross(24, RED))
    add(789, "icon_cancel_disabled.png", icon_cross(24, GREY))
    add(716, "icon_back.png", icon_chevron_left(24, ACCENT))
    add(717, "icon_left_arrow.png", icon_arrow(24, ACCENT, "left"))
    add(790, "icon_left_arrow_disabled.png", icon_arrow(24, GREY, "left"))
    add(724, "icon_right_arrow.png", icon_arrow(24, ACCENT))
    add(792, "icon_right_arrow_disabled.png", icon_arrow(24, GREY))
    add(722, "icon_ok.png", icon_tick(24, GREEN))
    add(725, "icon_info.png", icon_info(24))
    add(726, "icon_start_again.png", icon_start_again(24, ACCENT))
    add(728, "icon_warning.png", icon_warning(40))
    # Step numbers and the completion tick, 20 x 20.
    add(718, "icon_number_one.png", icon_step(20, 1, ACCENT))
    add(719, "icon_number_one_greyed.png", icon_step(20, 1, hexrgb("#aeb7c1")))
    add(721, "icon_number_two.png", icon_step(20, 2, ACCENT))
    add(819, "icon_completed.png", icon_completed(20))
    # Maintenance choices, 28 x 28 on the 50 x 50 tinted faces.
    add(723, "icon_repair.png", icon_wrench(28, ACCENT))
    add(791, "icon_repair_disabled.png", icon_wrench(28, GREY))
    add(727, "icon_uninstall.png", icon_bin(28, RED))

    # Radio buttons 24 x 20 and check boxes 20 x 20.
    radio_ids = [(930, False, "normal"), (932, False, "down"), (934, False, "disabled"),
                 (936, False, "focused"), (937, False, "over"), (938, True, "normal"),
                 (940, True, "down"), (942, True, "disabled"), (944, True, "focused"),
                 (945, True, "over")]
    for image_id, selected, look in radio_ids:
        name = "vrb_%s%s.png" % ("selected" if selected else "unselected",
                                 "" if look == "normal" else "_" + look)
        add(image_id, name, radio(selected, look))
    add(800, "checkbox_unchecked.png", checkbox(False, False))
    add(801, "checkbox_checked.png", checkbox(True, False))
    add(802, "checkbox_unchecked_disabled.png", checkbox(False, True))
    add(803, "checkbox_checked_disabled.png", checkbox(True, True))

    # Drop-down field faces (down, rollover, up) and their right-to-left mirrors.
    for image_id, rtl_id, look, suffix in ((753, 805, "down", "down"),
                                           (754, 806, "over", "over"),
                                           (755, 807, "up", "up")):
        face = combo_face(look)
        add(image_id, "dropdown_bg_%s.png" % suffix, face)
        add(rtl_id, "dropdown_bg_%s_rtl.png" % suffix, mirror(face))
    add(756, "dropdown_bg_disabled.png", combo_face("disabled"))
    add(757, "dropdown_arrow.png", combo_arrow())
    # Drop-down frame pieces: begin, middle, end x normal, rollover, down; then the
    # right-to-left begin and end pieces.
    pieces = {look: dropdown_pieces(look) for look in ("up", "over", "down")}
    look_suffix = (("up", ""), ("over", "_over"), ("down", "_down"))
    for part_index, part in enumerate(("begin", "middle", "end")):
        for look_index, (look, suffix) in enumerate(look_suffix):
            add(821 + 3 * part_index + look_index, "dropdown_%s%s.png" % (part, suffix),
                pieces[look][part_index])
    for part_index, part in ((0, "begin"), (2, "end")):
        base = 830 if part == "begin" else 833
        for look_index, (look, suffix) in enumerate(look_suffix):
            add(base + look_index, "dropdown_%s%s_rtl.png" % (part, suffix),
                mirror(pieces[look][part_index]))

    # Scroll bar.
    add(759, "scrollbar_background.png", scroll_track())
    add(763, "scrollbar_background_over.png", scroll_track(hexrgb("#e6eaef")))
    add(764, "scrollbar_background_disabled.png",
        scroll_track(hexrgb("#f6f7f8"), hexrgb("#eceff2")))
    thumbs = {colour: thumb_pieces(colour) for colour in ("blue", "grey", "white")}
    for offset, colour in enumerate(("blue", "grey", "white")):
        top, grip, filling, bottom = thumbs[colour]
        add(774 + offset, "elevator_bottom_%s.png" % colour, bottom)
        add(777 + offset, "elevator_filling_%s.png" % colour, filling)
        add(780 + offset, "elevator_middle_%s.png" % colour, grip)
        add(783 + offset, "elevator_top_%s.png" % colour, top)
    for offset, (direction, look, suffix) in enumerate((
            ("down", "normal", ""), ("down", "over", "_over"), ("down", "down", "_pressed"),
            ("up", "normal", ""), ("up", "over", "_over"), ("up", "down", "_pressed"))):
        add(970 + 2 * offset, "elevator_arrow_%s%s.png" % (direction, suffix),
            scroll_arrow(direction, look))
    add(772, "elevator_arrow_up_disabled.png", scroll_arrow("up", "disabled"))
    add(773, "elevator_arrow_down_disabled.png", scroll_arrow("down", "disabled"))

    # Progress bar.
    start, mid, end = bar_pieces()
    add(730, "progressbar_background.png", bar_track())
    add(731, "progressbar_highlight.png", mid)
    add(788, "progressbar_highlight_start.png", start)
    add(820, "progressbar_highlight_end.png", end)
    add(732, "progressbar_marquee.png", bar_marquee())
    track = bar_track()
    add(733, "progressbar_background_start.png", cut(track, (0, 0, BAR_CAP_W, BAR_H), (BAR_W, BAR_H)))
    add(734, "progressbar_background_end.png",
        cut(track, (BAR_W - BAR_CAP_W, 0, BAR_W, BAR_H), (BAR_W, BAR_H)))
    add(735, "progressbar_highlight_paused.png",
        bar_pieces(hexrgb("#f5bd55"), hexrgb("#d98e16"))[1])
    add(736, "progressbar_highlight_error.png",
        bar_pieces(hexrgb("#e46a6a"), hexrgb("#b83333"))[1])
    add(838, "package_line.png", package_line())

    # Step indicator.
    track_start, track_mid, track_end = step_pieces(STEP_TRACK)
    hi_start, hi_mid, hi_end = step_pieces(ACCENT_LIGHT)
    grey_start, _, grey_end = step_pieces(STEP_GREY)
    add(737, "stepbar_background.png", step_pill(STEP_TRACK, STEP_W))
    add(738, "stepbar_begin.png", track_start)
    add(739, "stepbar_begin_highlighted.png", hi_start)
    add(740, "stepbar_end.png", track_end)
    add(741, "stepbar_end_highlighted.png", hi_end)
    add(742, "stepbar_line.png", step_separator())
    add(743, "stepbar_middle.png", track_mid)
    add(744, "stepbar_middle_highlighted.png", hi_mid)
    add(794, "stepbar_left_end.png", hi_start)
    add(795, "stepbar_right_end.png", hi_end)
    add(796, "stepbar_left_end_greyed.png", grey_start)
    add(797, "stepbar_right_end_greyed.png", grey_end)

    # Shipped but disabled in the table: the operator logo is drawn only when the
    # table names it, and the generic package icon only as a fallback.
    add(900, "operator_logo.png", operator_logo(), listed=False)
    add(818, "generic_app_icon.png", icon_generic_app(32), listed=False)

    return [(image_id,) + items[image_id] for image_id in sorted(items)]


# Families for the contact sheet, in display order.
FAMILIES = [
    ("Backgrounds (RGB)", [729, 752, 751, 750]),
    ("Caption buttons", [745, 746, 747, 748, 50000, 50002, 50004, 749, 50010, 50012, 50014]),
    ("Big button, caption-less style", [705, 706, 704, 703, 702]),
    ("Big button, default faces", [950, 952, 954, 956, 958, 960, 962]),
    ("Maintenance button faces", [910, 912, 914, 916, 918, 920, 922]),
    ("Default button faces", [710, 711, 709, 708, 707]),
    ("Icons", [701, 724, 792, 717, 790, 716, 713, 789, 722, 726, 725, 728]),
    ("Steps, completion and maintenance icons", [718, 719, 721, 819, 723, 791, 727]),
    ("Radio buttons and check boxes", [930, 932, 934, 936, 937, 938, 940, 942, 944, 945,
                                       800, 801, 802, 803]),
    ("Drop-down field", [755, 754, 753, 756, 757, 807, 806, 805]),
    ("Drop-down list pieces", list(range(821, 836))),
    ("Scroll bar", [759, 763, 764] + list(range(774, 786)) + [976, 978, 980, 970, 972, 974,
                                                               772, 773]),
    ("Progress bar", [730, 788, 731, 820, 732, 733, 734, 735, 736, 838]),
    ("Step indicator", [737, 738, 739, 740, 741, 742, 743, 744, 794, 795, 796, 797]),
    ("Disabled in the table", [900, 818]),
]


# ---------------------------------------------------------------------------
# Output

TABLE_HEADER = [
    "// Skin image table of the setup wizard: image ID, tab, file name in Installer\\Graphic\\.",
    "// Written by tools/skin/make_skin.py together with the images; regenerate, do not edit.",
    "// Lines that start with neither a digit nor @ are ignored; // keeps an entry disabled.",
    "// @ID lines name larger versions for display scales: tab, percent%=file name, for each.",
]


def scaled_name(name, percent):
    """The file name of an image's version at `percent`: name@150.png."""
    if percent == 100:
        return name
    stem, extension = os.path.splitext(name)
    return "%s@%d%s" % (stem, percent, extension)


def write_table(path, skin):
    lines = list(TABLE_HEADER)
    for image_id, name, _image, listed in skin:
        disabled = "" if listed else "//"
        lines.append("%s%d\t%s" % (disabled, image_id, name))
        larger = ["%d%%=%s" % (percent, scaled_name(name, percent)) for percent in PERCENTS if percent != 100]
        if larger:
            lines.append("%s@%d\t%s" % (disabled, image_id, "\t".join(larger)))
    text = "\r\n".join(lines) + "\r\n"
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def write_images(folder, skin, percent=100):
    for _image_id, name, image, _listed in skin:
        image.save(os.path.join(folder, scaled_name(name, percent)), "PNG", optimize=True)


def load_font(size):
    for candidate in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans.ttf"):
        try:
            return ImageFont.truetype(candidate, size)
        except OSError:
            continue
    return ImageFont.load_default()


def text_size(draw, text, font):
    left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
    return right - left, bottom - top


def checkerboard(w, h, cell=8):
    img = Image.new("RGB", (w, h), hexrgb("#dcdcdc"))
    d = ImageDraw.Draw(img)
    for y in range(0, h, cell):
        for x in range((y // cell % 2) * cell, w, 2 * cell):
            d.rectangle([x, y, x + cell - 1, y + cell - 1], fill=hexrgb("#b8b8b8"))
    return img


def write_contact_sheet(path, skin):
    by_id = {image_id: (name, image) for image_id, name, image, _listed in skin}
    listed_ids = [i for _t, ids in FAMILIES for i in ids]
    missing = sorted(set(by_id) - set(listed_ids))
    families = FAMILIES + ([("Other", missing)] if missing else [])

    sheet_w, margin, gap = 1400, 16, 18
    font = load_font(12)
    small = load_font(11)
    heading = load_font(15)
    probe = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    line_h = text_size(probe, "Ag", font)[1] + 4

    def cell(image_id):
        name, image = by_id[image_id]
        # Small pieces are also shown enlarged so their pixels can be judged.
        zoom = 4 if max(image.size) <= 14 else (3 if max(image.size) <= 32 else 1)
        zoomed = image.resize((image.width * zoom, image.height * zoom), NEAREST) \
            if zoom > 1 else None
        label = "%d  %dx%d %s" % (image_id, image.width, image.height, image.mode)
        w = image.width + (zoomed.width + 8 if zoomed else 0)
        w = max(w, text_size(probe, label, font)[0], text_size(probe, name, small)[0])
        h = max(image.height, zoomed.height if zoomed else 0) + 6 + 2 * line_h
        return w, h, image, zoomed, label, name

    # Lay out first, then draw.
    placements = []
    y = margin
    for title, ids in families:
        placements.append(("heading", title, margin, y))
        y += text_size(probe, title, heading)[1] + 12
        x, row_h = margin, 0
        for image_id in ids:
            w, h, image, zoomed, label, name = cell(image_id)
            if x > margin and x + w > sheet_w - margin:
                x, y = margin, y + row_h + gap
                row_h = 0
            placements.append(("cell", (image, zoomed, label, name, h), x, y))
            x += w + gap
            row_h = max(row_h, h)
        y += row_h + gap + 8
    sheet = Image.new("RGB", (sheet_w, y + margin), hexrgb("#f7f7f7"))
    d = ImageDraw.Draw(sheet)
    for kind, payload, x, y in placements:
        if kind == "heading":
            d.text((x, y), payload, fill=BAND, font=heading)
            continue
        image, zoomed, label, name, h = payload
        tiles = [image] + ([zoomed] if zoomed else [])
        tx = x
        for tile in tiles:
            d.rectangle([tx - 1, y - 1, tx + tile.width, y + tile.height], outline=hexrgb("#7a7a7a"))
            board = checkerboard(tile.width, tile.height)
            if tile.mode == "RGBA":
                board = Image.alpha_composite(board.convert("RGBA"), tile).convert("RGB")
            else:
                board = tile.convert("RGB")
            sheet.paste(board, (tx, y))
            tx += tile.width + 8
        text_y = y + max(t.height for t in tiles) + 6
        d.text((x, text_y), label, fill=(20, 20, 20), font=font)
        d.text((x, text_y + line_h), name, fill=(90, 90, 90), font=small)
    sheet.save(path, "PNG")


def main(argv):
    parser = argparse.ArgumentParser(description="Draws the default wizard skin.")
    parser.add_argument("output", help="folder for the PNG files and Skin.icf")
    parser.add_argument("--contact-sheet", metavar="PNG",
                        help="also write one PNG showing every image")
    args = parser.parse_args(argv)

    started = time.monotonic()
    try:
        os.makedirs(args.output, exist_ok=True)
        skin = build_skin()
        names = [name.lower() for _i, name, _im, _l in skin]
        if len(set(names)) != len(names):
            raise RuntimeError("two images share a file name")
        write_images(args.output, skin)
        for percent in PERCENTS:
            if percent != 100:
                write_images(args.output, build_skin(percent), percent)
        write_table(os.path.join(args.output, "Skin.icf"), skin)
        if args.contact_sheet:
            sheet_folder = os.path.dirname(os.path.abspath(args.contact_sheet))
            os.makedirs(sheet_folder, exist_ok=True)
            write_contact_sheet(args.contact_sheet, skin)
    except (OSError, RuntimeError, ValueError) as error:
        sys.stderr.write("make_skin: %s\n" % error)
        return 1
    print("make_skin: %d images at %s and Skin.icf in %s (%.1f s)"
          % (len(skin), ", ".join("%d %%" % percent for percent in PERCENTS), args.output,
             time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
