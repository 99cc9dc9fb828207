"""The vendor documentation of languages and the skin, held to the program:
the language table, every text number and every image number (with its file
and the size of the real PNG) as the sources and the built default skin have
them. Reads files only; runs no Windows program."""
import re
import struct

from conftest import PAYLOAD, ROOT

DOCS = ROOT / "docs"
LAYERS = ["base", "payload", "config", "engine", "update", "run", "resources", "window", "controls", "ui", "app"]
DRAWING_LAYERS = ["resources", "window", "controls", "ui"]
ENGLISH_FILE = ROOT / "samples" / "product" / "Installer" / "Language" / "Installer_eng.txt"
GRAPHIC = PAYLOAD / "Installer" / "Graphic"

TEXT_RANGES = [(20000, 20999), (25000, 25999), (40000, 40999)]
IMAGE_RANGES = [(700, 999), (50000, 50099)]


def source_lines(layers):
    """(file, line without its // comment) of every C++ source of the layers."""
    for layer in layers:
        for path in sorted((ROOT / layer).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                for line in path.read_text(encoding="utf-8").splitlines():
                    yield path, line.split("//")[0]


def initializer(name):
    """The text between the braces of the array `name` wherever it is defined."""
    pattern = re.compile(r"\b" + name + r"\s*\[\]\s*=\s*\{(.*?)\};", re.S)
    for layer in LAYERS:
        for path in sorted((ROOT / layer).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                found = pattern.search(path.read_text(encoding="utf-8"))
                if found:
                    return found.group(1)
    raise AssertionError(f"{name} is defined nowhere in the sources")


def numbers_in(code, ranges):
    return {int(n) for n in re.findall(r"(?<![\w.])(\d+)(?![\w.])", code)
            if any(low <= int(n) <= high for low, high in ranges)}


def code_text_numbers():
    """Text numbers the program uses: constants named kText... and literals in
    the text ranges; control identifiers (named ...Id) are no texts."""
    found = set()
    for _path, code in source_lines(LAYERS):
        if re.search(r"\bk\w*Id\s*=", code):
            continue
        found |= numbers_in(code, TEXT_RANGES)
        for value in re.findall(r"\bkText\w*\s*=\s*(\d+)", code):
            if int(value) >= 1000:  # kText... layout constants are small
                found.add(int(value))
    return found


def code_image_numbers():
    found = set()
    for _path, code in source_lines(DRAWING_LAYERS):
        if re.search(r"\bconstexpr\s+int\b", code):  # image numbers are longs
            continue
        found |= numbers_in(code, IMAGE_RANGES)
    return found


def section(markdown, heading, next_heading=None):
    start = markdown.index(heading)
    end = markdown.index(next_heading, start) if next_heading else len(markdown)
    return markdown[start:end]


def decode_text_file(data):
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16")
    return data.decode("utf-8-sig")


def entry_numbers(text):
    return {int(n) for n in re.findall(r"^(\d+)[ \t]", text, re.M)}


def png_size(path):
    data = path.read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", path
    return struct.unpack(">II", data[16:24])


def test_language_table_is_the_programs():
    doc = section((DOCS / "languages.md").read_text(encoding="utf-8"),
                  "## Language numbers and codes", "## How the setup")
    rows = re.findall(r"^\| (\d+) \| `([a-z-]+)` \| [^|]+ \| (\d+) \|$", doc, re.M)
    documented = {int(number): code for number, code, _name in rows}
    program = {int(number): code
               for number, code in re.findall(r"\{(\d+),\s*L\"([a-z-]+)\"\}", initializer("kLanguageCodes"))}
    assert len(program) >= 40
    assert len(rows) == len(documented)  # no language twice
    assert documented == program

    name_texts = {int(language): int(text)
                  for language, text in re.findall(r"\{(\d+),\s*(\d+)\}", initializer("kLanguageNames"))}
    assert {int(number): int(name) for number, _code, name in rows} == name_texts


def test_every_text_number_is_documented_and_nothing_else():
    doc = section((DOCS / "languages.md").read_text(encoding="utf-8"), "## The texts", "## Package language files")
    documented = [int(n) for n in re.findall(r"^\| (\d+) \|", doc, re.M)]
    english = entry_numbers(ENGLISH_FILE.read_text(encoding="utf-8"))
    used = code_text_numbers()
    assert {40000, 1708, 20263, 25015} <= used  # the scan finds constants of every layer
    expected = english | used
    assert len(documented) == len(set(documented)), "a text number is documented twice"
    assert sorted(expected - set(documented)) == [], "used but not documented"
    assert sorted(set(documented) - expected) == [], "documented but neither in the English file nor the code"


def test_every_image_is_documented_with_its_file_and_size():
    doc = (DOCS / "skin.md").read_text(encoding="utf-8")
    rows = re.findall(r"^\| (\d+) \| `([^`]+)` \| (\d+) x (\d+) \|", doc, re.M)
    documented = {int(number): (name, (int(width), int(height))) for number, name, width, height in rows}
    assert len(rows) == len(documented), "an image number is documented twice"

    table_text = decode_text_file((GRAPHIC / "Skin.icf").read_bytes())
    # Entries turned off with // still ship their files.
    table = {int(number): name for number, name in re.findall(r"^(?://)?(\d+)\t(\S+)\s*$", table_text, re.M)}
    used = code_image_numbers()
    assert {729, 701, 50000, 818} <= used
    expected = set(table) | used

    assert sorted(expected - set(documented)) == [], "not documented"
    assert sorted(set(documented) - expected) == [], "documented but neither in Skin.icf nor the code"
    wrong = {number: (documented[number], (table[number], png_size(GRAPHIC / table[number])))
             for number in sorted(table)
             if documented[number] != (table[number], png_size(GRAPHIC / table[number]))}
    assert wrong == {}


def text_numbers(path):
    return {int(line.split("\t")[0]) for line in path.read_text(encoding="utf-8-sig").splitlines()
            if re.match(r"\d+\t", line)}


def test_the_kits_language_files_carry_every_text_of_the_samples():
    # The kit's files are the sample's with the product named by a token: a
    # text added to the sample and forgotten there would show in English.
    for code in ("eng", "ger", "ara"):
        kit = ROOT / "tools" / "packer" / "Languages" / f"Installer_{code}.txt"
        sample = ROOT / "samples" / "product" / "Installer" / "Language" / f"Installer_{code}.txt"
        assert text_numbers(kit) == text_numbers(sample), code
        assert "Varda" not in kit.read_text(encoding="utf-8-sig"), code
