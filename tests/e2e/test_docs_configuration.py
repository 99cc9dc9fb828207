"""docs/configuration.md against the program: the keys it documents are the
keys the setup reads, section by section, and every complete configuration
file it shows (an `icf` block) packs with the sample's packages into a setup
that installs silently and removes the product again."""
import re
import shutil

import pytest

from conftest import INSTALLER, PAYLOAD, ROOT, pack, run_setup
from wizard_driver import CONNECT_MARKER, installed_versions

DOC = ROOT / "docs" / "configuration.md"


# --- What the setup reads, from its sources -------------------------------------------------

def section_names(syntax_source):
    """{SectionKind enumerator: section name} from the table of known sections."""
    return dict(re.findall(r'\{SectionKind::(\w+), L"([^"]+)"\}', syntax_source))


def reader_sections(reader_source):
    """{SectionKind enumerator: reading function} from the dispatch over section
    headers (two kinds may share a function)."""
    return dict(re.findall(r"case Icf::SectionKind::(\w+):\s*(Read\w+)\(reader", reader_source))


def reader_keys(reader_source):
    """{reading function: keys of its key table}: each `{L"KEY", setter}` entry
    inside the body of CConfiguration::Read<Section>(CIcfLineReader& ...)."""
    keys = {}
    for function, body in re.findall(r"^void CConfiguration::(Read\w+)\(CIcfLineReader&[^\n]*\n(.*?)^\}",
                                     reader_source, re.S | re.M):
        keys[function] = set(re.findall(r'\{L"([A-Z_][A-Z0-9_]*)",', body))
    return keys


def keys_the_setup_reads():
    """{section name: keys} as the configuration reader in config/ reads them."""
    sources = "\n".join(path.read_text() for path in sorted((ROOT / "config").glob("*.cpp")))
    names = section_names(sources)
    by_function = reader_keys(sources)
    read = {}
    for kind, function in reader_sections(sources).items():
        read[names[kind]] = by_function.get(function, set())
    assert set(read) == set(names.values()), "every known section has a reading function"
    assert all(read.values()), f"a section whose keys were not found in the sources: {read}"
    return read


# --- What the page documents --------------------------------------------------------------------

def documented_keys(markdown):
    """{section name: keys}: a heading naming a section in brackets (`## [PKG<n>]`)
    opens it up to the next heading of the same or a higher level; a table row
    whose first cell is a key in backticks documents that key there."""
    documented = {}
    section, level = None, 0
    for line in markdown.splitlines():
        heading = re.match(r"(#+)\s+(.*)", line)
        if heading:
            depth, text = len(heading.group(1)), heading.group(2)
            named = re.search(r"\[([A-Z_][A-Z_ ]*)", text)
            if named:
                section, level = named.group(1).strip(), depth
                documented.setdefault(section, set())
            elif section and depth <= level:
                section = None
            continue
        row = re.match(r"\|\s*`([A-Z_][A-Z0-9_]*)`\s*\|", line)
        if row and section:
            documented[section].add(row.group(1))
    return documented


def icf_blocks(markdown):
    return re.findall(r"^```icf\n(.*?)^```", markdown, re.S | re.M)


@pytest.mark.parametrize("markdown, expected", [
    ("## [GENERAL]\n| `A` | x |\n### Sub\n| `B` | y |\n## Other\n| `C` | z |\n",
     {"GENERAL": {"A", "B"}}),
    ("## [PKG&lt;n&gt;]\n| `PACKAGENAME` |\n### [VARIANT&lt;n&gt;-&lt;m&gt;]\n| `VARIANTNAME` |\n",
     {"PKG": {"PACKAGENAME"}, "VARIANT": {"VARIANTNAME"}}),
    ("| `OUTSIDE` | x |\n## [WEB UPDATE]\n| Key | Value |\n| `SERVER` | text |\n| plain | `NOTAKEY` |\n",
     {"WEB UPDATE": {"SERVER"}}),
], ids=["scope-ends-at-same-level", "numbered-sections", "only-first-cells-in-scope"])
def test_documented_keys_are_read_from_headings_and_tables(markdown, expected):
    assert documented_keys(markdown) == expected


def test_the_source_scan_finds_each_section_and_its_keys():
    # Two sections read by one function; a written key is no read key.
    source = ('const SectionEntry kSections[] = {\n    {SectionKind::General, L"GENERAL"},\n'
              '    {SectionKind::BlockingProduct, L"BLOCKING PRODUCT"},\n'
              '    {SectionKind::RequiredProduct, L"REQUIRED PRODUCT"},\n};\n'
              "        case Icf::SectionKind::General: ReadGeneral(reader); break;\n"
              "        case Icf::SectionKind::BlockingProduct: ReadRule(reader, true); break;\n"
              "        case Icf::SectionKind::RequiredProduct: ReadRule(reader, false); break;\n"
              "void CConfiguration::ReadGeneral(CIcfLineReader& reader)\n{\n"
              '    const KeyTable keys = {\n        {L"MANUFACTURER", Text(g.manufacturer)},\n'
              '        {L"MAINPACKAGE",\n         [this](const std::wstring& value) {}},\n    };\n}\n'
              "void CConfiguration::ReadRule(CIcfLineReader& reader, bool blocking)\n{\n"
              '    const KeyTable keys = {{L"UPGRADECODE", Guid(r.upgradeCode)}};\n    w.Key(L"NOTREAD", x);\n}\n')
    names = section_names(source)
    keys = reader_keys(source)
    assert {names[kind]: keys[function] for kind, function in reader_sections(source).items()} == {
        "GENERAL": {"MANUFACTURER", "MAINPACKAGE"}, "BLOCKING PRODUCT": {"UPGRADECODE"},
        "REQUIRED PRODUCT": {"UPGRADECODE"}}


def test_the_page_documents_exactly_the_keys_the_setup_reads():
    read = keys_the_setup_reads()
    documented = documented_keys(DOC.read_text(encoding="utf-8"))
    differences = {}
    for section in sorted(set(read) | set(documented)):
        missing = read.get(section, set()) - documented.get(section, set())
        extra = documented.get(section, set()) - read.get(section, set())
        if missing or extra:
            differences[section] = {"not documented": sorted(missing), "not read by the setup": sorted(extra)}
    assert not differences, differences


# --- The complete examples, run --------------------------------------------------------------------

def parse_icf(text):
    """[(section name, {key: value})] in file order; comments left out."""
    sections = []
    for line in text.splitlines():
        if line.startswith("//") or not line.strip():
            continue
        if line.startswith("["):
            sections.append((line.strip("[]"), {}))
        elif "=" in line and sections:
            key, value = line.split("=", 1)
            sections[-1][1][key.upper()] = value
    return sections


def packages_by_kind(sections):
    """{"main" | "standard" | "add-on" | "third-party": [package section]}."""
    general = next((keys for name, keys in sections if name == "GENERAL"), {})
    listed = lambda key: {item.strip() for item in general.get(key, "").split(",") if item.strip()}
    packages = [(name, keys) for name, keys in sections if re.fullmatch(r"PKG\d+", name)]
    main = general.get("MAINPACKAGE", packages[0][0] if packages else None)
    kinds = {"main": [], "standard": [], "add-on": [], "third-party": []}
    for name, keys in packages:
        kind = ("main" if name == main else "add-on" if name in listed("ADDONPACKAGES")
                else "third-party" if name in listed("THIRDPARTYPACKAGES") else "standard")
        kinds[kind].append(keys)
    return kinds


EXAMPLES = icf_blocks(DOC.read_text(encoding="utf-8"))


def test_the_page_shows_complete_examples():
    assert len(EXAMPLES) >= 2
    kinds = [packages_by_kind(parse_icf(block)) for block in EXAMPLES]
    assert any(k["add-on"] and k["third-party"] for k in kinds), "one example with an add-on and a program package"


@pytest.mark.parametrize("block", EXAMPLES, ids=[f"example-{i + 1}" for i in range(len(EXAMPLES))])
def test_an_example_installs_silently_and_is_removed(clean, tmp_path, block):
    payload = tmp_path / "payload"
    shutil.copytree(PAYLOAD, payload)
    (payload / "Installer" / "Configuration.icf").write_bytes(block.encode("utf-8"))
    setup = tmp_path / "Setup.exe"
    packed = pack(INSTALLER, payload, setup)
    assert packed.returncode == 0, packed.stdout + packed.stderr
    kinds = packages_by_kind(parse_icf(block))
    stays = {p["PRODUCTGUID"]: p["VERSION"] for p in kinds["add-on"]}
    removed = {p["PRODUCTGUID"]: p["VERSION"] for p in kinds["main"] + kinds["standard"]}

    code, run = run_setup(setup, '/SILENT="1"', timeout=240)
    assert code == 0, run.stdout
    versions = installed_versions()
    assert {code: versions.get(code) for code in {**removed, **stays}} == {**removed, **stays}
    if any(p["PACKAGENAME"] == "ConnectSetup.exe" for p in kinds["third-party"]):
        assert CONNECT_MARKER.exists(), "the program package ran"

    code, run = run_setup(setup, '/SILENT="1" /X', timeout=240)
    assert code == 0, run.stdout
    versions = installed_versions()
    assert not set(removed) & set(versions), "the main and standard packages are removed"
    assert {code: versions.get(code) for code in stays} == stays, "add-ons stay installed"
