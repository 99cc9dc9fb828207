#!/usr/bin/env python3
"""Takes screenshots of the wizard's parts with the sample setup's real skin
on a virtual display: the alert in each kind, a page frame (left to right and
right to left), the push buttons in their states, the licence page with
and without its licence dialog, the maintenance, completion and interruption
pages, the language dialog, and the progress page's package list (left to
right and right to left).

    /usr/bin/python3 tools/screenshots.py [--dpi N] [--high-contrast] [output folder [scene-language ...]]

Needs the x64 build (bash tools/build.sh x64). Writes PNG files, default
build/screens/; with names such as alert4-ara after the folder, only those.
With --dpi (96, 144, 192, ...) the display is set to that many dots per inch
in a Wine prefix of its own (build/wineprefix-dpiN, made on first use) on a
screen as much larger as the scale, so every picture shows the same part of
the screen, scaled; the default is 96, the project's own prefix.
With --high-contrast every scene is drawn as under a black high-contrast
theme (default folder build/screens-hc/)."""
import os
import subprocess
import sys
import time
from pathlib import Path

from PIL import Image

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "x64"
PREVIEW = BUILD / "tests" / "ui" / "wizard_preview.exe"
SETUP = BUILD / "sample" / "Setup.exe"
CONTROLS_PREVIEW = BUILD / "tests" / "controls" / "controls_preview.exe"
SAMPLE_PAYLOAD = BUILD / "sample" / "payload"

SCENES = [
    ("alert0", "eng", (465, 400, 815, 625)),
    ("alert1", "eng", (465, 400, 815, 625)),
    ("alert2", "eng", (465, 400, 815, 625)),
    ("alert3", "eng", (465, 400, 815, 625)),
    ("alert4", "eng", (465, 400, 815, 625)),
    ("alert6", "eng", (465, 400, 815, 625)),
    ("alert0", "ara", (465, 400, 815, 625)),
    ("alert4", "ara", (465, 400, 815, 625)),
    ("page", "eng", (335, 87, 946, 637)),
    ("page", "ara", (335, 87, 946, 637)),
    ("buttons", "eng", (335, 87, 946, 637)),
    ("cancel", "eng", (335, 87, 946, 637)),
    ("licence", "eng", (335, 87, 946, 637)),
    ("licence", "ger", (335, 87, 946, 637)),
    ("licence", "ara", (335, 87, 946, 637)),
    ("licence-dialog", "eng", (335, 87, 946, 637)),
    ("maintenance", "eng", (335, 87, 946, 637)),
    ("maintenance", "ara", (335, 87, 946, 637)),
    ("complete", "eng", (335, 87, 946, 637)),
    ("interruption", "eng", (335, 87, 946, 637)),
    ("interruption", "ara", (335, 87, 946, 637)),
    ("language", "eng", (465, 397, 815, 626)),
    ("language", "ara", (465, 397, 815, 626)),
]
# The controls preview's window is the page's size at (100, 100).
CONTROL_SCENES = [
    ("progress", "eng", (100, 100, 711, 650)),
    ("progress", "ara", (100, 100, 711, 650)),
]


BASE_DPI = 96
BASE_SCREEN = (1280, 1024)


def scaled(value, dpi):
    return value * dpi // BASE_DPI


def display_environment(dpi, own_prefix=False):
    """The environment of a run at `dpi`: at 96 the project's prefix and the
    display in use, unless `own_prefix`; otherwise a prefix of its own and a
    virtual screen scaled alike."""
    env = dict(os.environ)
    if dpi == BASE_DPI and not own_prefix:
        return env
    env.pop("DISPLAY", None)
    env["WINEPREFIX"] = str(ROOT / "build" / f"wineprefix-dpi{dpi}")
    env["VIRTUAL_SCREEN"] = f"{scaled(BASE_SCREEN[0], dpi)}x{scaled(BASE_SCREEN[1], dpi)}x24"
    return env


def wine_shell(command, env):
    """Runs a shell command inside a Wine session on a virtual display."""
    script = f". '{ROOT}/tools/wine-env.sh'; start_virtual_display; wine_start_session; {command}; " \
             "wine_end_session; stop_virtual_display"
    return subprocess.run(["bash", "-c", script], check=True, env=env)


def set_dpi(dpi, env):
    """Makes the prefix report `dpi` dots per inch (Wine reads it at start)."""
    wine_shell(f"wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d {dpi} /f "
               ">/dev/null 2>&1", env)


def scaled_box(box, dpi, scene, controls):
    """Where a scene's box lies at `dpi`: the previews put a page's corner at
    the same pixel at every scale and centre popups over an owner that keeps
    its place; what lies in them grows with the scale."""
    if controls:
        x, y = 100, 100
    elif scene.startswith(("alert", "language")):
        x, y = 640, 512
    else:
        x, y = 335, 87
    left, top, right, bottom = box
    return (x + scaled(left - x, dpi), y + scaled(top - y, dpi),
            x + scaled(right - x, dpi), y + scaled(bottom - y, dpi))


def take(dpi, out, only=(), own_prefix=False, keep_screens=False, high_contrast=False):
    """Photographs the scenes named in `only` (all without) at `dpi` into
    `out`; returns the pictures' paths. With `keep_screens` the whole
    screen of each stays beside its picture as <name>-screen.png. With
    `high_contrast` the scenes are drawn as under a black high-contrast theme."""
    env = display_environment(dpi, own_prefix)
    if env.get("WINEPREFIX") != os.environ.get("WINEPREFIX") or dpi != BASE_DPI:
        set_dpi(dpi, env)
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    for program in (PREVIEW, SETUP, CONTROLS_PREVIEW):
        if not program.exists():
            sys.exit(f"screenshots: {program} is missing; run: bash tools/build.sh x64")
    only = set(only)
    shots = []
    pid_file = out / "preview.pid"
    payload = "Z:" + str(SAMPLE_PAYLOAD).replace("/", "\\")
    theme = " high-contrast" if high_contrast else ""
    # Seconds a scene is given to show; a prefix's first scale-up reads and
    # makes every image anew.
    settle = 4 if dpi == BASE_DPI else 8
    scenes = [(scene, language, box, False, f"'{PREVIEW}' '{SETUP}' {language} {scene}{theme}")
              for scene, language, box in SCENES]
    scenes += [(scene, language, box, True, f"'{CONTROLS_PREVIEW}' '{payload}' {scene} 8000 {language}{theme}")
               for scene, language, box in CONTROL_SCENES]
    for scene, language, box, controls, program in scenes:
        name = f"{scene}-{language}"
        if only and name not in only:
            continue
        if dpi != BASE_DPI:
            box = scaled_box(box, dpi, scene, controls)
            name = f"{name}-{dpi}"
        raw = out / f"{name}-screen.png"
        shots.append((raw, out / f"{name}.png", box))
        wine_shell(f"(wine {program} & echo $! > '{pid_file}'; sleep {settle}; "
                   f"import -display \"$DISPLAY\" -window root '{raw}'; "
                   f"kill $(cat '{pid_file}') 2>/dev/null; wineserver -k; true)", env)
    pid_file.unlink(missing_ok=True)
    pictures = []
    for raw, final, box in shots:
        Image.open(raw).crop(box).save(final)
        if not keep_screens:
            raw.unlink()
        pictures.append(final)
    return pictures


def main():
    args = sys.argv[1:]
    high_contrast = "--high-contrast" in args
    args = [arg for arg in args if arg != "--high-contrast"]
    dpi = BASE_DPI
    if args[:1] == ["--dpi"]:
        if len(args) < 2 or not args[1].isdigit():
            sys.exit("screenshots: --dpi needs a number (96, 144, 192)")
        dpi = int(args[1])
        args = args[2:]
    default_out = ROOT / "build" / ("screens-hc" if high_contrast else "screens")
    out = Path(args[0] if args else default_out)
    for picture in take(dpi, out, args[1:], high_contrast=high_contrast):
        print(picture)


if __name__ == "__main__":
    main()
