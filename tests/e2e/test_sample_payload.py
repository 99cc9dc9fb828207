"""The sample product's payload: every image and text the setup asks for is
there in every language, and every file the configuration names exists."""
import re

import pytest
from PIL import Image

from conftest import BUILD, run_setup, windows

PAYLOAD = BUILD / "sample" / "payload"
SETUP = BUILD / "sample" / "Setup.exe"
LANGUAGE_CODES = {2057: "eng", 1031: "ger", 1025: "ara"}


def ids(*ranges):
    result = []
    for item in ranges:
        result.extend(item if isinstance(item, (list, range)) else [item])
    return result


# Every image the wizard draws, by family.
REQUESTED_IMAGES = ids(
    701, range(702, 712), [745, 746, 747], [50000, 50002, 50004], [50010, 50012, 50014], [713, 789], [717, 790],
    [724, 792], 722, 726, 728, [718, 719, 721], 819, [723, 791, 727], range(910, 923, 2), range(950, 963, 2),
    [930, 932, 934, 936, 937, 938, 940, 942, 944, 945], 729, [750, 751, 752], [753, 754, 755, 805, 806, 807],
    range(821, 836), 759, range(774, 786), range(970, 981, 2), [730, 731, 788, 820],
    [737, 738, 740, 742, 743, 744, 794, 795], 838)
# Named by the table only as comments: the system must cope with them missing.
OPTIONAL_IMAGES = [900, 818]

LANGUAGE_NAMES = [20139, 20141, 20143, 20144, 20151, 20152, 20147, 20168, 20148, 20149, 20153, 20154, 20156,
                  20157, 20175, 20145, 20159, 20160, 20162, 20163, 20164, 20294, 20166, 20171, 20170, 20172, 20173,
                  20155, 20167, 20295, 20296, 20297, 20174, 20158, 20142, 20146, 20169, 20161, 20140, 20150]
REQUESTED_TEXTS = ids(
    [40000, 40010, 40012, 40014, 40016, 40018, 40019, 40020, 40021, 40024],
    [40100, 40110, 40120, 40122, 40124, 40126, 40130, 40132, 40134, 40136, 40140, 40142, 40144, 40146],
    range(40200, 40213, 2), [40300, 40302, 40304, 40310, 40312, 40314, 40320, 40322, 40324],
    [40500, 40502, 40504, 40506, 40512, 40514, 40516, 40518, 40520, 40522, 40524],
    [40600, 40604, 40608, 40610, 40612], [40700, 40702, 40704, 40710, 40712, 40714, 40720, 40722, 40724], 40800,
    LANGUAGE_NAMES, [1708, 20124, 20125], range(20185, 20192), [20245, 20246, 20269, 25015])


def read_utf16(path):
    data = path.read_bytes()
    assert data[:2] == b"\xff\xfe", f"{path} has no byte-order mark"
    return data[2:].decode("utf-16-le")


def entries(path):
    """{id: text} by the setup's own rule: lines that start with a digit."""
    table = {}
    for line in re.split(r"\r\n|\r|\n", read_utf16(path)):
        match = re.match(r"(\d+)[ \t]*\"?(.*?)[ \t\"]*$", line)
        if match and match.group(2):
            table.setdefault(int(match.group(1)), match.group(2))
    return table


def configuration():
    """[(section, {key: [values]})] of the payload's configuration."""
    sections = []
    for line in read_utf16(PAYLOAD / "Installer" / "Configuration.icf").split("\r\n"):
        if line.startswith("//") or not line:
            continue
        if line.startswith("["):
            sections.append((line.strip("[]"), {}))
        elif "=" in line and sections:
            key, value = line.split("=", 1)
            sections[-1][1].setdefault(key.upper(), []).append(value)
    return sections


@pytest.fixture(scope="module", autouse=True)
def built():
    if not (PAYLOAD / "Installer" / "Configuration.icf").exists():
        pytest.fail(f"{PAYLOAD} is missing: build first (bash tools/build.sh x64)")


def test_every_requested_image_is_in_the_table_and_decodes():
    table = entries(PAYLOAD / "Installer" / "Graphic" / "Skin.icf")
    missing = [image for image in REQUESTED_IMAGES if image not in table]
    assert not missing, f"image IDs without a table entry: {missing}"
    for image in OPTIONAL_IMAGES:
        assert image not in table, f"{image} should stay commented out"
    for image, name in table.items():
        path = PAYLOAD / "Installer" / "Graphic" / name
        assert path.is_file(), f"{image}: {name} is missing"
        with Image.open(path) as png:
            png.load()
            # The setup decodes 8-bit RGB and RGBA (and palettes of 8 bits).
            assert png.mode in ("RGB", "RGBA"), f"{name} is {png.mode}"
    with Image.open(PAYLOAD / "Installer" / "Graphic" / table[729]) as background:
        assert background.size == (611, 550)


def larger_versions(path):
    """{id: {percent: file name}} of the table's @ lines, entries turned off included."""
    versions = {}
    for line in re.split(r"\r\n|\r|\n", read_utf16(path)):
        match = re.match(r"(?://)?@(\d+)\t(.*)$", line)
        if match:
            for field in match.group(2).split("\t"):
                percent, name = field.split("%=")
                versions.setdefault(int(match.group(1)), {})[int(percent)] = name
    return versions


def test_every_image_comes_drawn_at_150_and_200_percent():
    graphic = PAYLOAD / "Installer" / "Graphic"
    table = {int(number): name for number, name in
             re.findall(r"^(?://)?(\d+)\t(\S+)\s*$", read_utf16(graphic / "Skin.icf"), re.M)}
    versions = larger_versions(graphic / "Skin.icf")
    assert set(versions) == set(table), "every image, and only those, has an @ line"
    for image, name in table.items():
        stem = name[:-len(".png")]
        assert versions[image] == {150: f"{stem}@150.png", 200: f"{stem}@200.png"}, image
        with Image.open(graphic / name) as unit:
            for percent, larger in versions[image].items():
                with Image.open(graphic / larger) as png:
                    # Rounded as the setup rounds: a half up.
                    expected = tuple((side * percent + 50) // 100 for side in unit.size)
                    assert png.size == expected, f"{larger} is {png.size}, not {expected}"
                    assert png.mode == unit.mode, larger
    on_disk = {path.name for path in graphic.glob("*@*.png")}
    assert on_disk == {name for named in versions.values() for name in named.values()}, "no file the table omits"


@pytest.mark.parametrize("language", sorted(LANGUAGE_CODES))
def test_every_requested_text_is_in_every_language(language):
    table = entries(PAYLOAD / "Installer" / "Language" / f"Installer_{LANGUAGE_CODES[language]}.txt")
    missing = [text for text in REQUESTED_TEXTS if text not in table]
    assert not missing, f"text IDs missing in {LANGUAGE_CODES[language]}: {missing}"
    english = entries(PAYLOAD / "Installer" / "Language" / "Installer_eng.txt")
    assert set(table) == set(english), "every language file carries the same IDs"


def test_every_file_the_configuration_names_exists():
    sections = configuration()
    general = dict(sections)["GENERAL"]
    graphic = PAYLOAD / "Installer" / "Graphic"
    assert (graphic / general["FONTFILE"][0]).is_file()
    for key in ("CUSTOMACTIONPRE", "CUSTOMACTIONPOST"):
        for command in general[key]:
            assert (PAYLOAD / "Installer" / "CommonCustomActions" / command.split()[0]).is_file(), command
    prefix, extension = general["EULAFILEPREFIX"][0], general["EULAFILEFORMAT"][0]
    languages = [int(value) for value in general["LANGUAGES"][0].split(",")]
    for language in languages:
        assert (PAYLOAD / "Installer" / "Eula" / f"{prefix}{LANGUAGE_CODES[language]}.{extension}").is_file()
        assert (PAYLOAD / "Installer" / "Language" / f"Installer_{LANGUAGE_CODES[language]}.txt").is_file()
    packages = [keys for name, keys in sections if name.startswith("PKG")]
    assert len(packages) == 4
    for keys in packages:
        folder = PAYLOAD / "Packages" / keys["PACKAGEDIRECTORY"][0]
        assert (folder / "Setup" / keys["PACKAGENAME"][0]).is_file()
        assert (folder / "Graphic" / keys["ICONFILE"][0]).is_file()
        for language in keys["PKGLANGUAGES"][0].split(","):
            texts = entries(folder / "Language" / f"{keys['LANGFILEPREFIX'][0]}{language}.txt")
            assert texts.get(1), f"{folder.name} has no display name in {language}"
        for key in ("CUSTOMACTIONPREPKG", "CUSTOMACTIONPOSTPKG"):
            for command in keys.get(key, []):
                assert (folder / "CustomActions" / command.split()[0]).is_file(), command
    assert (PAYLOAD / "Notices.txt").is_file()


def test_the_sample_setup_unpacks_its_payload(tmp_path):
    target = tmp_path / "deep" / "out"
    target.mkdir(parents=True)
    code, run = run_setup(SETUP, f'/UNPACK="{windows(target)}" /S="1"')
    assert code == 0, run.stdout
    assert "Unpacking started. Please wait." in run.stdout
    for relative in ("Installer/Configuration.icf", "Installer/Graphic/Skin.icf", "Packages/Orbilink/Setup/Orbilink.msi"):
        assert (target / relative).read_bytes() == (PAYLOAD / relative).read_bytes(), relative
