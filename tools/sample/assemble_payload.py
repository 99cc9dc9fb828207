#!/usr/bin/env python3
"""Assembles the sample product's payload folder and packs it into Setup.exe.

The sources under samples/product are UTF-8 text; the setup reads UTF-8 and UTF-16
alike, and the sample stores .txt and .icf files as UTF-16 little-endian with a byte-order mark
and CR LF line ends. The skin is drawn by tools/skin/make_skin.py; packages,
programs and the font come from the build.

    assemble_payload.py --source DIR --out DIR --build DIR --font TTF
                        [--contact-sheet PNG] [--default-skin DIR]
                        [--pack PACKER --program EXE --setup OUT]
    assemble_payload.py --pack-only --out PAYLOAD --pack PACKER --program EXE --setup OUT
                        --source - --build - --font -
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

ROOT = pathlib.Path(__file__).resolve().parents[2]
TEXT_SUFFIXES = {".txt", ".icf"}

# Package folder -> (package file, its source in the build)
PACKAGES = {
    "Orbilink": ("Orbilink.msi", "samples/msi/Orbilink.msi"),
    "Driver": ("Driver.msi", "samples/msi/Driver.msi"),
    "Dialer": ("Dialer.msi", "samples/msi/Dialer.msi"),
    "Connect": ("ConnectSetup.exe", "samples/ConnectSetup.exe"),
}
# Custom-action programs: every one is the logging program under its own name.
ACTIONS = [
    "Installer/CommonCustomActions/PreInstall.exe",
    "Installer/CommonCustomActions/PostInstall.exe",
    "Packages/Orbilink/CustomActions/PrePackage.exe",
    "Packages/Orbilink/CustomActions/PostPackage.exe",
    "Packages/Driver/CustomActions/PrePackage.exe",
    "Packages/Driver/CustomActions/PostPackage.exe",
]
# Package images: folder -> (file, accent colour, letter)
ICONS = {
    "Orbilink": ("orbilink.png", (47, 122, 217), "O"),
    "Driver": ("driver.png", (90, 100, 115), "D"),
    "Dialer": ("dialer.png", (36, 160, 120), "P"),
    "Connect": ("connect.png", (220, 130, 40), "C"),
}


def copy_sources(source, out):
    for path in sorted(source.rglob("*")):
        target = out / path.relative_to(source)
        if path.is_dir():
            target.mkdir(parents=True, exist_ok=True)
        elif path.suffix.lower() in TEXT_SUFFIXES:
            text = path.read_text(encoding="utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
            target.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
        else:
            shutil.copyfile(path, target)


def draw_icon(path, colour, letter):
    size = 128
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((8, 8, size - 8, size - 8), radius=28, fill=colour + (255,))
    draw.ellipse((40, 40, size - 40, size - 40), outline=(255, 255, 255, 255), width=10)
    image.resize((32, 32), Image.LANCZOS).save(path)


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEARCH", "win64")
    env.setdefault("WINEPREFIX", str(ROOT / "build" / "wineprefix"))
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return env


def pack(packer, program, payload, setup):
    env = wine_env()
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A persistent session's desktop serves every later program of the
    # prefix on the display it was made with: without a display it would
    # serve the tests and the demo none. Then the packer runs on its own.
    if env.get("DISPLAY"):
        subprocess.run(["wineserver", "-p"], env=env, **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=env, timeout=300, **quiet)
    with tempfile.TemporaryFile() as log:
        done = subprocess.run(["wine", str(packer), "--program", str(program), "--payload", str(payload),
                               "--output", str(setup)], env=env, stdin=subprocess.DEVNULL, stdout=log,
                              stderr=subprocess.STDOUT, timeout=1200)
        log.seek(0)
        output = log.read().decode("utf-8", "replace")
    print(output.strip())
    if done.returncode != 0:
        sys.exit(f"packing failed ({done.returncode})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--build", required=True, type=pathlib.Path)
    parser.add_argument("--font", required=True, type=pathlib.Path)
    parser.add_argument("--contact-sheet", type=pathlib.Path)
    parser.add_argument("--default-skin", type=pathlib.Path,
                        help="also copy the skin here: the default skin the packer adds to products without one")
    parser.add_argument("--pack", type=pathlib.Path)
    parser.add_argument("--program", type=pathlib.Path)
    parser.add_argument("--setup", type=pathlib.Path)
    parser.add_argument("--pack-only", action="store_true", help="pack the existing payload folder, nothing else")
    options = parser.parse_args()
    if options.pack_only:
        pack(options.pack, options.program, options.out, options.setup)
        return

    shutil.rmtree(options.out, ignore_errors=True)
    options.out.mkdir(parents=True)
    copy_sources(options.source, options.out)

    graphic = options.out / "Installer" / "Graphic"
    skin = [sys.executable, str(ROOT / "tools" / "skin" / "make_skin.py"), str(graphic)]
    if options.contact_sheet:
        skin += ["--contact-sheet", str(options.contact_sheet)]
    subprocess.run(skin, check=True)
    if not options.font.is_file():
        sys.exit(f"font not found: {options.font} (Debian package fonts-dejavu-core)")
    shutil.copyfile(options.font, graphic / options.font.name)
    if options.default_skin:
        shutil.rmtree(options.default_skin, ignore_errors=True)
        shutil.copytree(graphic, options.default_skin)

    for folder, (name, built) in PACKAGES.items():
        setup = options.out / "Packages" / folder / "Setup"
        setup.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(options.build / built, setup / name)
        icon, colour, letter = ICONS[folder]
        graphic_folder = options.out / "Packages" / folder / "Graphic"
        graphic_folder.mkdir(parents=True, exist_ok=True)
        draw_icon(graphic_folder / icon, colour, letter)
    for action in ACTIONS:
        target = options.out / action
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(options.build / "samples" / "LogAction.exe", target)

    if options.pack:
        pack(options.pack, options.program, options.out, options.setup)


if __name__ == "__main__":
    main()
