"""A vendor's path, from the kit alone: unzip it into an empty folder, make a
product of two Windows Installer packages, let `packer.exe --new` write the
product folder, pack it, install and remove it; and the wizard of that
setup looks like the sample's (the default skin), page for page."""
import pathlib
import shutil
import subprocess
import zipfile

import pytest
from PIL import Image, ImageChops

from conftest import ROOT, run_setup, run_windows
from wizard_driver import (ACCEPT, NEXT, PAGE, SETUP, Wizard, build_msi, installed, package_source, quiet,
                           remove_all, stop)

KIT_ZIPS = sorted((ROOT / "build").glob("Installer-kit-*.zip"))
NAME = "Nimbus Notes"
MANUFACTURER = "Nimbus Works"
GUID = "3B7D2E41-8C05-4F6A-9B1D-7E2C4A5F60"
# file name -> (display name, version, product code, upgrade code, component code, folder)
PACKAGES = {
    "NimbusNotes": ("Nimbus Notes", "4.2.0", f"{{{GUID}11}}", f"{{{GUID}01}}", f"{{{GUID}21}}", "Nimbus Notes"),
    "NimbusClipper": ("Nimbus Clipper", "1.3.5", f"{{{GUID}12}}", f"{{{GUID}02}}", f"{{{GUID}22}}", "Nimbus Clipper"),
}
PROGRAMS = ("Installer.exe", "x86/Installer.exe", "packer.exe", "launcher.exe")
TEXT_SUFFIXES = {".txt", ".icf"}


@pytest.fixture(scope="module")
def kit(tmp_path_factory):
    """The kit's zip unpacked into an empty folder, as a vendor gets it."""
    assert len(KIT_ZIPS) == 1, f"one kit expected in build/, found {KIT_ZIPS}: make it with bash tools/kit.sh"
    folder = tmp_path_factory.mktemp("kit")
    with zipfile.ZipFile(KIT_ZIPS[0]) as archive:
        archive.extractall(folder)
    return folder


def remove_vendor_product():
    for package in PACKAGES.values():
        quiet("wine", "msiexec", "/x", package[2], "/qn")
    quiet("wine", "reg", "delete", rf"HKLM\SOFTWARE\{MANUFACTURER}", "/f")
    stop("Setup.exe")


@pytest.fixture
def no_products():
    remove_vendor_product()
    remove_all()
    yield
    remove_vendor_product()
    remove_all()


def vendor_packages(folder):
    built = []
    for name, package in PACKAGES.items():
        (folder / f"{name}.txt").write_text(f"{package[0]} {package[1]}\n")
        built.append(build_msi(folder, name, package_source(name, *package)))
    return built


def to_utf16(product):
    """Every text file of the product folder stored as UTF-16 with a
    byte-order mark instead."""
    for path in product.rglob("*"):
        if path.suffix.lower() in TEXT_SUFFIXES:
            text = path.read_bytes().decode("utf-8-sig")
            path.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


def make_setup(kit, work, encoding):
    """The vendor's steps: --new, (the texts re-encoded), pack. The setup."""
    packages = vendor_packages(work)
    made = run_windows(kit / "packer.exe", "--new", work / "Product", "--name", NAME, "--manufacturer",
                       MANUFACTURER, "--languages", "2057,1031", *packages, cwd=kit)
    assert made.returncode == 0, made.stdout + made.stderr
    configuration = (work / "Product" / "Installer" / "Configuration.icf").read_bytes()
    assert configuration.decode("utf-8").count("PRODUCTGUID=") == 2
    if encoding == "utf-16":
        to_utf16(work / "Product")
    setup = work / "Setup.exe"
    packed = run_windows(kit / "packer.exe", "--payload", work / "Product", "--output", setup, cwd=work)
    assert packed.returncode == 0, packed.stdout + packed.stderr
    return setup


def test_the_kit_holds_what_a_vendor_needs_and_nothing_of_the_source_tree(kit):
    for program in PROGRAMS:
        assert (kit / program).is_file(), program
        sections = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", str(kit / program)], capture_output=True,
                                  text=True, check=True).stdout
        assert ".debug_" not in sections, f"{program} still carries debugging data"
    for needed in ("Skin/Skin.icf", "Skin/DejaVuSans.ttf", "Skin/DejaVu-Licence.txt", "Languages/Installer_eng.txt",
                   "Languages/Installer_ger.txt", "Template/Installer/Configuration.icf",
                   "Sample/Installer/Configuration.icf", "README.md", "docs/authoring.md",
                   "docs/configuration.md", "docs/languages.md", "docs/skin.md", "docs/command-line.md",
                   "docs/deployment.md", "docs/launcher.md"):
        assert (kit / needed).is_file(), needed
    scripts = [path.name for path in kit.rglob("*") if path.suffix in (".py", ".sh", ".cmake")]
    assert not scripts, scripts


@pytest.mark.parametrize("encoding", ["utf-8", "utf-16"])
def test_a_vendor_product_made_from_the_kit_installs_and_uninstalls_silently(kit, tmp_path, no_products, encoding):
    setup = make_setup(kit, tmp_path, encoding)
    code, run = run_setup(setup, '/SILENT="1"')
    assert code == 0, run.stdout
    for package in PACKAGES.values():
        assert installed(package[2]), package[0]
    code, run = run_setup(setup, '/SILENT="1" /X')
    assert code == 0, run.stdout
    for package in PACKAGES.values():
        assert not installed(package[2]), package[0]


def differing_share(picture, reference):
    """The share of pixels that differ clearly (by more than 48 in a colour
    channel) between two pictures of the same size."""
    assert picture.size == reference.size
    difference = ImageChops.difference(picture.convert("RGB"), reference.convert("RGB"))
    clear = [band.point(lambda value: 255 if value > 48 else 0) for band in difference.split()]
    mask = ImageChops.lighter(ImageChops.lighter(clear[0], clear[1]), clear[2])
    return mask.histogram()[255] / (picture.size[0] * picture.size[1])


def photograph_pages(setup, title, name):
    """The licence page as it opens, with the licence accepted, and the
    maintenance page after the install: {page: picture}."""
    pictures = {}
    wizard = Wizard(program=setup, title=title)
    try:
        page = wizard.page()
        wizard.hover(page, *NEXT)
        pictures["licence"] = wizard.shot(f"{name}-1-licence", page)
        wizard.click(page, *ACCEPT)
        pictures["accepted"] = wizard.shot(f"{name}-2-accepted", page)
        wizard.click(page, *NEXT)
        assert wizard.exit_code() == 0
    finally:
        wizard.close()
    stop("Orbilink.exe")
    wizard = Wizard(program=setup, title=title)
    try:
        page = wizard.page()
        wizard.hover(page, *NEXT)
        pictures["maintenance"] = wizard.shot(f"{name}-3-maintenance", page)
    finally:
        wizard.close()
    return pictures


def test_the_wizard_of_a_kit_product_looks_like_the_sample(kit, tmp_path, no_products):
    setup = make_setup(kit, tmp_path, "utf-8")
    theirs = photograph_pages(setup, NAME, "kit-product")
    ours = photograph_pages(SETUP, "Varda Orbilink", "kit-sample")
    for page, picture in theirs.items():
        assert picture.size == PAGE
        # Not a black or empty window: the skin's light pages.
        brightness = sum(picture.convert("L").getdata()) / (PAGE[0] * PAGE[1])
        assert brightness > 120, f"{page}: the page is dark ({brightness:.0f})"
        # The same skin and layout; only the product's name and texts differ.
        share = differing_share(picture, ours[page])
        assert share < 0.04, f"{page}: {share:.1%} of the pixels differ from the sample's page"
