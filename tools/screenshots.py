#!/usr/bin/env python3
"""Takes screenshots of the wizard's parts with the sample setup's real skin
on a virtual display: the alert in each kind, a page frame (left to right and
right to left), the push buttons in their states, the licence page with
and without its licence dialog, the maintenance, completion and interruption
pages, the language dialog, and the progress page's package list (left to
right and right to left).

    /usr/bin/python3 tools/screenshots.py [--high-contrast] [output folder [scene-language ...]]

Needs the x64 build (bash tools/build.sh x64). Writes PNG files, default
build/screens/; with names such as alert4-ara after the folder, only those.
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
    ("complete", "eng", (335, 87, 946, 637)),
    ("interruption", "eng", (335, 87, 946, 637)),
    ("language", "eng", (465, 397, 815, 626)),
    ("language", "ara", (465, 397, 815, 626)),
]
# The controls preview's window is the page's size at (100, 100).
CONTROL_SCENES = [
    ("progress", "eng", (100, 100, 711, 650)),
    ("progress", "ara", (100, 100, 711, 650)),
]


def wine_shell(command):
    """Runs a shell command inside the project's Wine session on a virtual display."""
    script = f". '{ROOT}/tools/wine-env.sh'; start_virtual_display; wine_start_session; {command}; " \
             "wine_end_session; stop_virtual_display"
    return subprocess.run(["bash", "-c", script], check=True)


def main():
    arguments = sys.argv[1:]
    high_contrast = "--high-contrast" in arguments
    arguments = [argument for argument in arguments if argument != "--high-contrast"]
    theme = " high-contrast" if high_contrast else ""
    default_out = ROOT / "build" / ("screens-hc" if high_contrast else "screens")
    out = Path(arguments[0] if arguments else default_out)
    out.mkdir(parents=True, exist_ok=True)
    for program in (PREVIEW, SETUP, CONTROLS_PREVIEW):
        if not program.exists():
            sys.exit(f"screenshots: {program} is missing; run: bash tools/build.sh x64")
    only = set(arguments[1:])
    shots = []
    pid_file = out / "preview.pid"
    payload = "Z:" + str(SAMPLE_PAYLOAD).replace("/", "\\")
    scenes = [(scene, language, box, f"'{PREVIEW}' '{SETUP}' {language} {scene}{theme}")
              for scene, language, box in SCENES]
    scenes += [(scene, language, box, f"'{CONTROLS_PREVIEW}' '{payload}' {scene} 8000 {language}{theme}")
               for scene, language, box in CONTROL_SCENES]
    for scene, language, box, program in scenes:
        name = f"{scene}-{language}"
        if only and name not in only:
            continue
        raw = out / f"{name}-screen.png"
        shots.append((raw, out / f"{name}.png", box))
        wine_shell(f"(wine {program} & echo $! > '{pid_file}'; sleep 4; "
                   f"import -display \"$DISPLAY\" -window root '{raw}'; "
                   f"kill $(cat '{pid_file}') 2>/dev/null; wineserver -k; true)")
    pid_file.unlink(missing_ok=True)
    for raw, final, box in shots:
        Image.open(raw).crop(box).save(final)
        raw.unlink()
        print(final)


if __name__ == "__main__":
    main()
