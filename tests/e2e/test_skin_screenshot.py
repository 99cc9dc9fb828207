"""Skin images composed over a background, as the wizard draws them, checked
on the screen of a virtual display."""
import os
import subprocess
import time

from PIL import Image

from conftest import BUILD, wine_env

PREVIEW = BUILD / "tests" / "ui" / "skin_preview.exe"


def test_composed_images_show_the_expected_pixels(tmp_path):
    display = os.environ["DISPLAY"]  # the session provides one
    # Background: solid blue. Overlay 20 x 20: left half opaque red, right
    # half white at half alpha, bottom-right quarter fully transparent.
    Image.new("RGB", (120, 60), (0, 0, 200)).save(tmp_path / "background.png")
    overlay = Image.new("RGBA", (20, 20), (255, 0, 0, 255))
    for x in range(10, 20):
        for y in range(20):
            overlay.putpixel((x, y), (255, 255, 255, 128) if y < 10 else (0, 255, 0, 0))
    overlay.save(tmp_path / "overlay.png")

    env = dict(wine_env(), DISPLAY=display)
    preview = subprocess.Popen(["wine", str(PREVIEW), str(tmp_path), "6000"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shot = tmp_path / "shot.png"
    try:
        expected = {
            (5, 5): (0, 0, 200),          # background
            (25, 25): (255, 0, 0),        # opaque overlay, first copy
            (65, 25): (255, 0, 0),        # opaque overlay, second copy
            (35, 25): (128, 128, 228),    # half-transparent white over blue
            (35, 35): (0, 0, 200),        # transparent: the background
            (75, 25): (128, 128, 228),
            (100, 50): (0, 0, 200),
        }
        seen = {}
        for _ in range(40):
            time.sleep(0.25)
            subprocess.run(["import", "-display", display, "-window", "root", str(shot)],
                           check=True, capture_output=True)
            pixels = Image.open(shot).convert("RGB")
            seen = {point: pixels.getpixel(point) for point in expected}
            if seen == expected:
                break
        assert seen == expected
    finally:
        preview.terminate()
        preview.wait(timeout=30)
