"""packer --new as a vendor uses it from the kit: two Windows Installer
packages become a product folder, which packs with the packer's own setup
program and default skin into a setup that installs and removes both."""
import re
import shutil
import subprocess

import pytest

from conftest import PACKER, run_windows, silent
from wizard_driver import DRIVE_C, build_msi, installed, msiexec, package_source, quiet

GUID = "3C5E7A90-1B2D-4F6A-8C0E-2A4B6C8D0E"
MANUFACTURER = "Quillon Test Works"
# name: (display name, version, product code, upgrade code, component code, folder)
PACKAGES = {
    "QuillonCore": ("Quillon Core", "1.2.3", f"{{{GUID}11}}", f"{{{GUID}01}}", f"{{{GUID}21}}", "QuillonCore"),
    "QuillonExtras": ("Quillon Extras", "0.9.0", f"{{{GUID}12}}", f"{{{GUID}02}}", f"{{{GUID}22}}", "QuillonExtras"),
}
CODES = [package[2] for package in PACKAGES.values()]


def remove_quillon():
    for code in CODES:
        if installed(code):
            msiexec("/x", code)
    quiet("wine", "reg", "delete", rf"HKLM\SOFTWARE\{MANUFACTURER}", "/f")
    shutil.rmtree(DRIVE_C / "ProgramData" / "Installations" / CODES[0], ignore_errors=True)


@pytest.fixture
def clean_quillon():
    remove_quillon()
    yield
    remove_quillon()


@pytest.fixture
def msis(tmp_path):
    folder = tmp_path / "msi"
    folder.mkdir()
    built = []
    for name, package in PACKAGES.items():
        (folder / f"{name}.txt").write_text(f"{name} (test package)\n")
        built.append(build_msi(folder, name, package_source(name, *package)))
    return built


def new_product(folder, *arguments):
    return run_windows(PACKER, "--new", folder, *arguments)


def test_new_product_packs_into_a_setup_that_installs_and_removes_its_packages(msis, clean_quillon, tmp_path):
    product = tmp_path / "Product"
    made = new_product(product, "--name", "Quillon Studio", "--manufacturer", MANUFACTURER,
                       "--languages", "2057,1031", *msis)
    assert made.returncode == 0, made.stdout + made.stderr
    assert "packer.exe --payload" in made.stdout

    installer = product / "Installer"
    icf = (installer / "Configuration.icf").read_bytes()
    assert not icf.startswith(b"\xef\xbb\xbf") and b"\r\n" in icf
    text = icf.decode("utf-8")
    for line in ("LANGUAGES=2057,1031", "DEFAULTLANGUAGE=2057", f"MANUFACTURER={MANUFACTURER}",
                 "PACKAGENAME=QuillonCore.msi", "PACKAGEDIRECTORY=QuillonExtras", "VERSION=1.2.3",
                 f"PRODUCTGUID={CODES[1]}", f"UPGRADECODE={{{GUID}01}}"):
        assert line in text.splitlines(), line
    for code in ("eng", "ger"):
        texts = (installer / "Language" / f"Installer_{code}.txt").read_text(encoding="utf-8")
        assert "40000\tQuillon Studio" in texts and "%PRODUCTNAME%" not in texts and "Orbilink" not in texts
        assert (installer / "Eula" / f"Licence_{code}.rtf").read_bytes().startswith(b"{\\rtf1")
    assert (installer / "Language" / "Installer_ger.txt").read_text(encoding="utf-8").count("Willkommen") >= 1
    for msi in msis:
        assert (product / "Packages" / msi.stem / "Setup" / msi.name).read_bytes() == msi.read_bytes()
    assert not (installer / "Graphic").exists()

    setup = tmp_path / "Setup.exe"
    packed = run_windows(PACKER, "--payload", product, "--output", setup)
    assert packed.returncode == 0, packed.stdout + packed.stderr
    skin_files = int(re.search(r"\((\d+) files from the default skin\)", packed.stdout).group(1))
    assert skin_files == len(list((PACKER.parent / "Skin").iterdir()))
    assert not (installer / "Graphic").exists(), "the product folder is left as it was"

    files = [DRIVE_C / "Program Files (x86)" / "Varda" / name / f"{name}.txt" for name in PACKAGES]
    assert silent(setup) == 0
    assert all(installed(code) for code in CODES) and all(file.exists() for file in files)
    assert silent(setup, "/X") == 0
    assert not any(installed(code) for code in CODES) and not any(file.exists() for file in files)


@pytest.mark.parametrize("case", ["folder not empty", "not an MSI", "unknown language", "no package",
                                  "no ProductVersion"])
def test_new_product_refusals(case, msis, tmp_path):
    product = tmp_path / "Product"
    packages = [str(m) for m in msis]
    languages = "2057"
    expected_code, expected = {
        "folder not empty": (1, "exists and is not empty"),
        "not an MSI": (1, "not a Windows Installer package"),
        "unknown language": (2, "not a language number the setup knows"),
        "no package": (2, "at least one package"),
        "no ProductVersion": (1, "has no ProductVersion"),
    }[case]
    if case == "folder not empty":
        product.mkdir()
        (product / "notes.txt").write_text("mine")
    elif case == "not an MSI":
        fake = tmp_path / "Fake.msi"
        fake.write_text("not a database")
        packages.append(str(fake))
    elif case == "unknown language":
        languages = "2057,9999"
    elif case == "no package":
        packages = []
    elif case == "no ProductVersion":
        source = package_source("NoVersion", "No Version", "1.0.0", f"{{{GUID}13}}", f"{{{GUID}03}}",
                                f"{{{GUID}23}}", "NoVersion")
        (msis[0].parent / "NoVersion.txt").write_text("x")
        broken = build_msi(msis[0].parent, "NoVersion", source)
        subprocess.run(["msibuild", str(broken), "-q", "DELETE FROM `Property` WHERE `Property` = 'ProductVersion'"],
                       check=True, capture_output=True)
        packages = [str(broken)]

    result = new_product(product, "--name", "Quillon Studio", "--manufacturer", MANUFACTURER,
                         "--languages", languages, *packages)
    assert result.returncode == expected_code, result.stdout + result.stderr
    assert expected in result.stderr, result.stderr
    if case == "folder not empty":
        assert [p.name for p in product.iterdir()] == ["notes.txt"]
    else:
        assert not product.exists(), "nothing is written"


def test_a_language_the_kit_has_no_texts_for_gets_the_english_texts(msis, tmp_path):
    product = tmp_path / "Product"
    made = new_product(product, "--name", "Quillon Studio", "--manufacturer", MANUFACTURER,
                       "--languages", "1049,2057", msis[0])
    assert made.returncode == 0, made.stdout + made.stderr
    assert "no texts for language 1049" in made.stdout
    language = product / "Installer" / "Language"
    assert (language / "Installer_rus.txt").read_bytes() == (language / "Installer_eng.txt").read_bytes()
    assert "DEFAULTLANGUAGE=1049" in (product / "Installer" / "Configuration.icf").read_text(encoding="utf-8")
