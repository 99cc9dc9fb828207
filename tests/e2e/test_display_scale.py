"""The wizard at the display scales of today's laptops: the licence page and
an alert photographed at 96 and 192 DPI, each in a Wine prefix of its own
whose LogPixels says the scale (as Windows' display setting does). At 192
DPI every window is twice its 96-DPI size and its text is drawn at the
larger size, not enlarged from small text. The pictures stay in
build/screens/scale/ to be looked at."""
import sys

import pytest
from PIL import Image

from conftest import ROOT

sys.path.insert(0, str(ROOT / "tools"))
import screenshots  # noqa: E402  (the project's own screenshot tool)

OUT = ROOT / "build" / "screens" / "scale"
SCENES = ["licence-eng", "licence-ara", "alert4-eng"]


@pytest.fixture(scope="module")
def pictures():
    taken = {}
    for dpi in (96, 192):
        for picture in screenshots.take(dpi, OUT / str(dpi), SCENES, own_prefix=True, keep_screens=True):
            taken[(dpi, picture.stem.split(f"-{dpi}")[0])] = picture
    return taken


def window_size(picture):
    """The size of what the screen shows beside the black of the empty root window."""
    screen = Image.open(picture.with_name(picture.stem + "-screen.png")).convert("L")
    box = screen.point(lambda value: 255 if value > 8 else 0).getbbox()
    assert box, f"nothing on the screen of {picture.name}"
    return box[2] - box[0], box[3] - box[1]


@pytest.mark.parametrize("scene", SCENES)
def test_every_window_is_twice_as_large_at_192_dpi(pictures, scene):
    width, height = window_size(pictures[(96, scene)])
    assert (width, height) != (0, 0)
    large_width, large_height = window_size(pictures[(192, scene)])
    assert abs(large_width - 2 * width) <= 2 and abs(large_height - 2 * height) <= 2, \
        f"{scene}: {width}x{height} at 96 DPI, {large_width}x{large_height} at 192 DPI"


def uneven_blocks(image, box):
    """Of the aligned 2x2 blocks in `box` that hold ink, the share whose four
    pixels differ: none in a picture enlarged by repeating each pixel."""
    grey = image.convert("L").crop(box)
    pixels = grey.load()
    inked = uneven = 0
    for y in range(0, grey.height - 1, 2):
        for x in range(0, grey.width - 1, 2):
            block = {pixels[x, y], pixels[x + 1, y], pixels[x, y + 1], pixels[x + 1, y + 1]}
            if min(block) < 200:
                inked += 1
                uneven += len(block) > 1
    assert inked > 100, "the box holds text"
    return uneven / inked


def test_text_is_drawn_at_the_larger_size(pictures):
    # The welcome heading and the first step's text, in units of the page.
    heading = (38, 80, 560, 200)
    small = Image.open(pictures[(96, "licence-eng")])
    large = Image.open(pictures[(192, "licence-eng")])
    enlarged = small.resize((small.width * 2, small.height * 2), Image.NEAREST)
    doubled = tuple(2 * value for value in heading)
    assert uneven_blocks(enlarged, doubled) == 0, "the measure tells an enlarged picture"
    assert uneven_blocks(large, doubled) > 0.3, "the text at 192 DPI has the detail of its own size"
