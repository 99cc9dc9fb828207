"""The packer checks a product folder before it packs it, as a compiler
checks a program: each authoring mistake is a line naming the file, the line,
error or warning and what to do; an error leaves no setup file behind.

The valid product is the one `packer --new` writes for one real Windows
Installer package; each row of the table makes one mistake in a copy of it."""
import io
import re
import shutil

import pytest
from PIL import Image

from conftest import PACKER, PAYLOAD, run_windows
from wizard_driver import build_msi, package_source

GUID = "5D1E3A70-6B2C-4E8F-9A0B-1C2D3E4F50"
PRODUCT_CODE = f"{{{GUID}11}}"
UPGRADE_CODE = f"{{{GUID}01}}"
OTHER_CODE = f"{{{GUID}99}}"
ICF = "Installer/Configuration.icf"
GERMAN = "Installer/Language/Installer_ger.txt"
FINDING = re.compile(r"^(?P<file>[^()\r\n]+?)(?:\((?P<line>\d+)\))?: (?P<severity>error|warning): (?P<message>.*)$")


@pytest.fixture(scope="module")
def product(tmp_path_factory):
    """The valid product folder: Pelican.msi in English and German."""
    root = tmp_path_factory.mktemp("checks")
    msi_folder = root / "msi"
    msi_folder.mkdir()
    (msi_folder / "Pelican.txt").write_text("Pelican (test package)\n")
    msi = build_msi(msi_folder, "Pelican", package_source("Pelican", "Pelican Desk", "1.4.2", PRODUCT_CODE,
                                                          UPGRADE_CODE, f"{{{GUID}21}}", "Pelican"))
    folder = root / "Product"
    made = run_windows(PACKER, "--new", folder, "--name", "Pelican Desk", "--manufacturer", "Pelican Works",
                       "--languages", "2057,1031", msi)
    assert made.returncode == 0, made.stdout + made.stderr
    return folder


def findings(output):
    return [FINDING.match(line).groupdict() for line in output.splitlines() if FINDING.match(line)]


def line_of(folder, relative, text):
    """The number of the first line holding `text` in the file that will be
    packed: the product's, else the default skin's."""
    path = folder / relative
    if not path.exists() and relative.startswith("Installer/Graphic/"):
        path = PACKER.parent / "Skin" / relative[len("Installer/Graphic/"):]
    data = path.read_bytes()
    text_of_file = data[2:].decode("utf-16-le") if data[:2] == b"\xff\xfe" else data.decode("utf-8", "replace")
    lines = text_of_file.splitlines()
    return str(next(number for number, line in enumerate(lines, 1) if text in line))


def edit(relative, old, new):
    def change(folder):
        path = folder / relative
        text = path.read_text(encoding="utf-8")
        assert old in text, old
        path.write_text(text.replace(old, new, 1), encoding="utf-8", newline="")
    return change


def append(relative, text):
    def change(folder):
        with open(folder / relative, "a", encoding="utf-8", newline="") as file:
            file.write(text)
    return change


def remove(relative):
    return lambda folder: (folder / relative).unlink()


def write(relative, data):
    def change(folder):
        (folder / relative).parent.mkdir(parents=True, exist_ok=True)
        (folder / relative).write_bytes(data(folder) if callable(data) else data)
    return change


def drop_texts(count):
    """The German file without its first `count` texts."""
    def change(folder):
        path = folder / GERMAN
        lines = path.read_text(encoding="utf-8").splitlines(keepends=True)
        entries = [at for at, line in enumerate(lines) if re.match(r"\d+\t", line) and not line.startswith("40000")]
        for at in reversed(entries[:count]):
            del lines[at]
        path.write_text("".join(lines), encoding="utf-8", newline="")
    return change


def in_code_page(relative, old, new):
    """The file with `old` replaced by `new` in Windows-1252: no longer UTF-8."""
    def change(folder):
        path = folder / relative
        path.write_bytes(path.read_bytes().replace(old.encode("utf-8"), new.encode("cp1252"), 1))
    return change


def png(width, height):
    data = io.BytesIO()
    Image.new("RGB", (width, height), (10, 20, 30)).save(data, "PNG")
    return data.getvalue()


def package_picture(size_at_150):
    """ICONFILE=pelican.png for the package, 32 x 32, with pelican@150.png of the given size beside it."""
    def change(folder):
        path = folder / ICF
        text = path.read_text(encoding="utf-8")
        directory = re.search(r"^PACKAGEDIRECTORY=(.*)$", text, re.M).group(1).strip()
        path.write_text(text.replace(f"PACKAGEDIRECTORY={directory}",
                                     f"PACKAGEDIRECTORY={directory}\nICONFILE=pelican.png", 1),
                        encoding="utf-8", newline="")
        graphic = folder / "Packages" / directory / "Graphic"
        graphic.mkdir(parents=True, exist_ok=True)
        (graphic / "pelican.png").write_bytes(png(32, 32))
        (graphic / "pelican@150.png").write_bytes(png(*size_at_150))
    return change


def own_picture_beside_default_larger_version(name):
    """The product's own 100 % picture `name` beside the default skin's 150 % version of it, copied in."""
    def change(folder):
        graphic = folder / "Installer" / "Graphic"
        graphic.mkdir(parents=True, exist_ok=True)
        larger = name.replace(".png", "@150.png")
        shutil.copyfile(PACKER.parent / "Skin" / larger, graphic / larger)
        with Image.open(PACKER.parent / "Skin" / name) as default:
            (graphic / name).write_bytes(png(*default.size))
    return change


def skin_table(extra):
    return lambda folder: ((PACKER.parent / "Skin" / "Skin.icf").read_bytes()[2:].decode("utf-16-le") + extra).encode("utf-8")


# (what, change, file, line: text on it or None for the whole file, severity, words)
CASES = [
    ("PRODUCTGUID differs from the MSI's", edit(ICF, f"PRODUCTGUID={PRODUCT_CODE}", f"PRODUCTGUID={OTHER_CODE}"),
     ICF, "PRODUCTGUID=", "error",
     f"PRODUCTGUID={OTHER_CODE} but Pelican.msi has ProductCode {PRODUCT_CODE}, write PRODUCTGUID={PRODUCT_CODE}"),
    ("UPGRADECODE differs", edit(ICF, f"UPGRADECODE={UPGRADE_CODE}", f"UPGRADECODE={OTHER_CODE}"),
     ICF, "UPGRADECODE=", "error", f"Pelican.msi has UpgradeCode {UPGRADE_CODE}"),
    ("VERSION differs", edit(ICF, "VERSION=1.4.2", "VERSION=1.4.3"), ICF, "VERSION=1.4.3", "error",
     "VERSION=1.4.3 but Pelican.msi has ProductVersion 1.4.2, write VERSION=1.4.2"),
    ("misspelt PACKAGEDIRECTORY", edit(ICF, "PACKAGEDIRECTORY=", "PACKAGEDIRECTROY="), ICF, "PACKAGEDIRECTROY=",
     "error", "unknown key PACKAGEDIRECTROY in [PKG1], did you mean PACKAGEDIRECTORY?"),
    ("misspelt LANGUAGES", edit(ICF, "LANGUAGES=", "LANGAUGES="), ICF, "LANGAUGES=", "error",
     "did you mean LANGUAGES?"),
    ("unknown section", edit(ICF, "[PKG1]", "[NOTES]\n[PKG1]"), ICF, "[NOTES]", "error",
     "[NOTES] is no section the setup knows"),
    ("key twice", edit(ICF, "VERSION=1.4.2", "VERSION=1.4.2\nVERSION=1.4.2"), ICF, None, "error",
     "VERSION is given twice in [PKG1]"),
    ("line without =", edit(ICF, "VERSION=1.4.2", "VERSION 1.4.2"), ICF, "VERSION 1.4.2", "error",
     "the setup cannot read \"VERSION 1.4.2\""),
    ("colour of two parts", append(ICF, "\r\n[GENERAL]\r\nTEXTCOLOR=10,20\r\n"), ICF, "TEXTCOLOR=10,20", "error",
     "is not a colour"),
    ("flag of a word", edit(ICF, "[PKG1]", "[PKG1]\nREPAIR=yes"), ICF, "REPAIR=yes", "error", "is not 0 or 1"),
    ("lower-case package type", edit(ICF, "PACKAGETYPE=MSI", "PACKAGETYPE=msi"), ICF, "PACKAGETYPE=", "error",
     "is none of MSI or EXE"),
    ("unknown uninstall mode", edit(ICF, "[PKG1]", "[PKG1]\nUNINSTALLMODE=NEVER"), ICF, "UNINSTALLMODE", "error",
     "is none of ALWAYS or IF_SAME_VERSION or NO"),
    ("language without texts", edit(ICF, "LANGUAGES=2057,1031", "LANGUAGES=2057,1031,4242"), ICF, "LANGUAGES=",
     "error", "\"4242\", which is not a language the setup has texts for"),
    ("version of letters", edit(ICF, "VERSION=1.4.2", "VERSION=1.4.two"), ICF, "VERSION=1.4.two", "error", "is not a version"),
    ("main package that is not there", edit(ICF, "MAINPACKAGE=PKG1", "MAINPACKAGE=PKG9"), ICF, "MAINPACKAGE=",
     "error", "MAINPACKAGE names PKG9, but there is no [PKG9] section (there are [PKG1])"),
    ("add-on that is not there", edit(ICF, "MAINPACKAGE=PKG1", "MAINPACKAGE=PKG1\nADDONPACKAGES=PKG4"), ICF,
     "ADDONPACKAGES", "error", "ADDONPACKAGES names PKG4"),
    ("rule for a package that is not there",
     edit(ICF, "[PKG1]", f"[BLOCKING PRODUCT]\nUPGRADECODE={OTHER_CODE}\nAFFECTEDPKGS=PKG7\n[PKG1]"), ICF,
     "AFFECTEDPKGS", "error", "AFFECTEDPKGS names PKG7"),
    ("rule that never holds",
     edit(ICF, "[PKG1]", f"[REQUIRED PRODUCT]\nUPGRADECODE={OTHER_CODE}\nVERSIONMIN=3.0\nVERSIONMAX=2.0\n[PKG1]"), ICF,
     "VERSIONMAX=2.0", "error", "VERSIONMAX=2.0 is below VERSIONMIN=3.0"),
    ("autostart of no package",
     append(ICF, f"\r\n[AUTOSTART]\r\nCOMPONENTGUID={{{GUID}21}}\r\nPRODUCTGUID={OTHER_CODE}\r\n"), ICF,
     f"PRODUCTGUID={OTHER_CODE}", "error", "is no package's PRODUCTGUID"),
    ("no PACKAGENAME", edit(ICF, "PACKAGENAME=Pelican.msi", "// no name"), ICF, "[PKG1]", "error",
     "[PKG1] has no PACKAGENAME"),
    ("package file misnamed", edit(ICF, "PACKAGENAME=Pelican.msi", "PACKAGENAME=Pelikan.msi"), ICF, "PACKAGENAME=",
     "error", "Packages\\Pelican\\Setup\\Pelikan.msi is not in the product folder "
              "(Packages\\Pelican\\Setup\\ holds Pelican.msi)"),
    ("package folder misnamed", edit(ICF, "PACKAGEDIRECTORY=Pelican", "PACKAGEDIRECTORY=Pelikan"), ICF,
     "PACKAGEDIRECTORY=", "error", "there is no folder Packages\\Pelikan\\ (Packages\\ holds Pelican)"),
    ("icon missing", edit(ICF, "[PKG1]", "[PKG1]\nICONFILE=pelican.png"), ICF, "ICONFILE=", "warning",
     "Packages\\Pelican\\Graphic\\pelican.png is not in the product folder"),
    ("common custom action missing", edit(ICF, "MAINPACKAGE=PKG1", "MAINPACKAGE=PKG1\nCUSTOMACTIONPRE=Prepare.exe /q"),
     ICF, "CUSTOMACTIONPRE=", "error", "Installer\\CommonCustomActions\\Prepare.exe is not in the product folder"),
    ("package custom action missing", edit(ICF, "[PKG1]", "[PKG1]\nCUSTOMACTIONPOSTPKG=After.exe"), ICF,
     "CUSTOMACTIONPOSTPKG=", "error", "Packages\\Pelican\\CustomActions\\After.exe"),
    ("transforms missing", edit(ICF, "[PKG1]", "[PKG1]\nTRANSFORMSREQUIRED=1"), ICF, "TRANSFORMSREQUIRED=", "error",
     "Packages\\Pelican\\Setup\\1031.mst"),
    ("package text file missing", edit(ICF, "PKGLANGUAGES=2057,1031", "PKGLANGUAGES=2057,1031,1036"), ICF,
     "PKGLANGUAGES=", "warning", "Packages\\Pelican\\Language\\Pelican_1036.txt"),
    ("language file missing", remove(GERMAN), ICF, "LANGUAGES=", "error",
     "Installer\\Language\\Installer_ger.txt is not in the product folder"),
    ("licence missing", remove("Installer/Eula/Licence_ger.rtf"), ICF, "LANGUAGES=", "error",
     "its licence Installer\\Eula\\Licence_ger.rtf is not in the product folder"),
    ("eleven texts missing", drop_texts(11), GERMAN, None, "warning", "are missing; the setup shows the English text"),
    ("placeholder lost", edit(GERMAN, "40500\tSchritt %s/%s", "40500\tSchritt %s"), GERMAN, "40500", "warning",
     "text 40500 has 1 %s where the English text has 2"),
    ("UTF-8 mark on other bytes", write(GERMAN, b"\xef\xbb\xbf40000\tPelican\r\n40010\tGr\xfc\xdfe\r\n"), GERMAN,
     None, "error", "starts with the UTF-8 byte-order mark but is not UTF-8"),
    ("configuration in a code page", in_code_page(ICF, "Pelican Works", "P\u00e9lican Works"), ICF, "MANUFACTURER=",
     "error", "is neither UTF-8 nor UTF-16 with a byte-order mark"),
    ("line too long", edit(ICF, "MANUFACTURER=Pelican Works", "MANUFACTURER=" + "P" * 300), ICF, "MANUFACTURER=",
     "error", "the line has 313 characters; the setup reads 259"),
    ("skin names an image that is not there", write("Installer/Graphic/Skin.icf", b"729\tbackground.png\r\n"),
     "Installer\\Graphic\\Skin.icf", "729", "error", "background.png, which is neither in"),
    ("page background of another size", write("Installer/Graphic/mainwindow_background.png", png(600, 400)),
     "Installer\\Graphic\\Skin.icf", "mainwindow_background.png", "warning",
     "is 600 x 400 pixels, but the pages are laid out for 611 x 550"),
    ("image that is no PNG", write("Installer/Graphic/icon_ok.png", b"GIF89a"), "Installer\\Graphic\\Skin.icf",
     "icon_ok.png", "warning", "is no PNG the setup can read"),
    ("skin number the setup never uses", write("Installer/Graphic/Skin.icf", skin_table("12345\ticon_ok.png\r\n")),
     "Installer\\Graphic\\Skin.icf", "12345", "warning", "the setup never uses image 12345"),
    ("larger version of another size", write("Installer/Graphic/icon_ok@150.png", png(30, 30)),
     "Installer\\Graphic\\Skin.icf", "@722\t", "warning",
     "image 722 at 150 %: icon_ok@150.png is 30 x 30 pixels, but 150 % of the 100 % picture (24 x 24) is 36 x 36"),
    ("larger version that is no PNG", write("Installer/Graphic/icon_ok@200.png", b"GIF89a"),
     "Installer\\Graphic\\Skin.icf", "@722\t", "warning", "icon_ok@200.png is no PNG the setup can read"),
    ("larger version missing", write("Installer/Graphic/Skin.icf", skin_table("@722\t300%=gone@300.png\r\n")),
     "Installer\\Graphic\\Skin.icf", "gone@300.png", "warning",
     "image 722 at 300 % names gone@300.png, which is not in Installer\\Graphic\\"),
    ("malformed larger version", write("Installer/Graphic/Skin.icf", skin_table("@722\t300=icon_ok.png\r\n")),
     "Installer\\Graphic\\Skin.icf", "300=icon_ok.png", "warning",
     "\"300=icon_ok.png\" is no larger version of image 722"),
    ("package picture's larger version of another size", package_picture((40, 48)), ICF, "ICONFILE=", "warning",
     "ICONFILE=pelican.png at 150 %: pelican@150.png is 40 x 48 pixels, but 150 % of the 100 % picture (32 x 32) "
     "is 48 x 48"),
    ("default larger version beside an own picture", own_picture_beside_default_larger_version("icon_ok.png"),
     "Installer\\Graphic\\icon_ok@150.png", None, "warning",
     "is the default skin's larger version of icon_ok.png, but that picture is your own"),
    ("font file missing", edit(ICF, "FONTFILE=DejaVuSans.ttf", "FONTFILE=Missing.ttf"), ICF, "FONTFILE=", "warning",
     "FONTFILE=Missing.ttf is neither in Installer\\Graphic\\ nor in the default skin"),
    ("font file that is no font", write("Installer/Graphic/DejaVuSans.ttf", b"not a font" * 100), ICF, "FONTFILE=",
     "warning", "is no font Windows can load"),
]


@pytest.mark.parametrize("what,change,relative,line_text,severity,words", CASES, ids=[case[0] for case in CASES])
def test_each_mistake_is_found_where_it_is(product, tmp_path, what, change, relative, line_text, severity, words):
    folder = tmp_path / "Product"
    shutil.copytree(product, folder)
    change(folder)
    setup = tmp_path / "Setup.exe"
    packed = run_windows(PACKER, "--payload", folder, "--output", setup)
    found = findings(packed.stdout)
    shown = relative.replace("/", "\\")
    line = None if line_text is None else line_of(folder, relative.replace("\\", "/"), line_text)
    matching = [f for f in found if f["file"] == shown and f["severity"] == severity and words in f["message"]
                and (line is None or f["line"] == line)]
    assert matching, f"{what}: expected {shown}({line}): {severity}: {words}\n{packed.stdout}{packed.stderr}"
    errors = sum(f["severity"] == "error" for f in found)
    warnings = sum(f["severity"] == "warning" for f in found)
    summary = f"packer: {errors} error{'s' * (errors != 1)}, {warnings} warning{'s' * (warnings != 1)}"
    assert summary in packed.stdout.splitlines(), packed.stdout
    if severity == "error":
        assert packed.returncode == 1, packed.stdout + packed.stderr
        assert not setup.exists() and not (tmp_path / "Setup.exe.partial").exists()
        assert "no setup file was written" in packed.stderr
    else:
        assert errors == 0, packed.stdout
        assert packed.returncode == 0, packed.stdout + packed.stderr
        assert setup.exists()


def test_the_template_and_the_sample_pass_without_a_warning(product):
    for folder in (product, PAYLOAD):
        checked = run_windows(PACKER, "--check", "--payload", folder)
        assert checked.returncode == 0, checked.stdout + checked.stderr
        assert checked.stdout.splitlines() == ["packer: 0 errors, 0 warnings"], checked.stdout


def test_check_writes_nothing_and_warnings_as_errors_stop_packing(product, tmp_path):
    folder = tmp_path / "Product"
    shutil.copytree(product, folder)
    drop_texts(11)(folder)
    before = sorted(p.relative_to(tmp_path) for p in tmp_path.rglob("*"))

    checked = run_windows(PACKER, "--check", "--payload", folder)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert checked.stdout.splitlines()[-1] == "packer: 0 errors, 1 warning"
    assert sorted(p.relative_to(tmp_path) for p in tmp_path.rglob("*")) == before

    strict = run_windows(PACKER, "--check", "--warnings-as-errors", "--payload", folder)
    assert strict.returncode == 1, strict.stdout + strict.stderr

    setup = tmp_path / "Setup.exe"
    packed = run_windows(PACKER, "--warnings-as-errors", "--payload", folder, "--output", setup)
    assert packed.returncode == 1, packed.stdout + packed.stderr
    assert "warnings (--warnings-as-errors) stop packing; no setup file was written" in packed.stderr
    assert not setup.exists()

    wrong = run_windows(PACKER, "--check", "--payload", folder, "--output", setup)
    assert wrong.returncode == 2 and not setup.exists()
