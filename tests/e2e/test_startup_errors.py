"""A setup that cannot start says why: the file, the line and what in it the
setup could not use, in its log and (unless silent) in its one message box,
and ends with 1610. Each payload carries one mistake, packed past the packer;
a bare program asked to unpack answers on the console."""
import shutil

import pytest

from conftest import (BUILD, INSTALLER, PAYLOAD, ROOT, pack, run_setup, run_windows, sample_icf, windows,
                      wine_env)
from test_setup_log import temp_folder

WATCH_RUN = BUILD / "tests" / "watch_run.exe"
FAILED = "Initializing failed. Cannot proceed."
BACKGROUND = "image 729, the page background, which gives every page its size"


def icf_text():
    return (PAYLOAD / "Installer" / "Configuration.icf").read_bytes()[2:].decode("utf-16-le")


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


def line_of(text, start):
    """The number (from 1) of the first line of `text` that starts with `start`."""
    return next(n for n, line in enumerate(text.splitlines(), 1) if line.startswith(start))


def without_product_code(text, section):
    lines = text.splitlines()
    at = lines.index(f"[{section}]")
    end = next((n for n in range(at + 1, len(lines)) if lines[n].startswith("[")), len(lines))
    kept = lines[:at] + [line for line in lines[at:end] if not line.startswith("PRODUCTGUID=")] + lines[end:]
    return "\r\n".join(kept)


def skin_table_without(number):
    table = (PAYLOAD / "Installer" / "Graphic" / "Skin.icf").read_bytes()
    text = table[2:].decode("utf-16-le")
    kept = [line for line in text.splitlines() if not line.startswith(f"{number}\t")]
    assert len(kept) < len(text.splitlines()), "the default table names the image"
    return utf16("\r\n".join(kept))


def code_page(text):
    """The text as a Windows code page would save it: an a-umlaut makes it no UTF-8."""
    return ("// Gr\u00e4fin\r\n" + text).encode("cp1252", "replace")


def mistakes():
    """(id, {payload file: bytes, or None to leave it out}, the log's failure text)."""
    config = icf_text()
    main9 = config.replace("MAINPACKAGE=PKG1", "MAINPACKAGE=PKG9")
    no_code = without_product_code(config, "PKG2")
    no_languages = "\r\n".join(line for line in config.splitlines() if not line.startswith("LANGUAGES="))
    sections = sample_icf()
    for number in (1, 2, 3, 4):
        sections.drop(f"PKG{number}")
    english = (PAYLOAD / "Installer" / "Language" / "Installer_eng.txt").read_bytes()
    english_text = english[3:].decode("utf-8") if english.startswith(b"\xef\xbb\xbf") else \
        english[2:].decode("utf-16-le") if english.startswith(b"\xff\xfe") else english.decode("utf-8")
    icf = "Installer/Configuration.icf"
    skin = "Installer/Graphic/Skin.icf"
    eng = "Installer/Language/Installer_eng.txt"
    return [
        ("main-package", {icf: utf16(main9)},
         rf"Installer\Configuration.icf({line_of(main9, 'MAINPACKAGE=')}): MAINPACKAGE=PKG9 names no [PKG9] section"),
        ("no-package", {icf: sections.data()}, r"Installer\Configuration.icf: no [PKGn] section"),
        ("product-code", {icf: utf16(no_code)},
         rf"Installer\Configuration.icf({line_of(no_code, '[PKG2]')}): [PKG2] has no PRODUCTGUID"),
        ("config-code-page", {icf: code_page(config)}, r"Installer\Configuration.icf: not UTF-8 or UTF-16"),
        ("config-missing", {icf: None}, r"Installer\Configuration.icf: missing"),
        ("no-languages", {icf: utf16(no_languages)},
         r"Installer\Configuration.icf: no LANGUAGES line in [GENERAL] (the languages the setup offers)"),
        ("unknown-language", {icf: utf16(config.replace("LANGUAGES=2057,1031,1025", "LANGUAGES=4242"))},
         "language 4242: not a language the setup has a file name for"),
        ("skin-without-729", {skin: skin_table_without(729)}, rf"Installer\Graphic\Skin.icf: no {BACKGROUND}"),
        ("skin-empty", {skin: b""}, rf"Installer\Graphic\Skin.icf: no {BACKGROUND}"),
        ("skin-garbage", {skin: bytes(range(256)) * 4}, rf"Installer\Graphic\Skin.icf: no {BACKGROUND}"),
        ("background-not-png", {"Installer/Graphic/mainwindow_background.png": b"GIF89a, not a PNG"},
         rf"Installer\Graphic\mainwindow_background.png ({BACKGROUND}): not a PNG the setup can read"),
        ("language-code-page", {eng: code_page(english_text)},
         r"Installer\Language\Installer_eng.txt (language 2057): not UTF-8 or UTF-16"),
        ("language-missing", {eng: None}, r"Installer\Language\Installer_eng.txt (language 2057): missing"),
        ("language-comments-only", {eng: b"// nothing but a comment\r\n"},
         r"Installer\Language\Installer_eng.txt (language 2057): no text lines (a number, a tab, the text)"),
    ]


MISTAKES = mistakes()


def packed(folder, files):
    """Setup.exe of the sample payload with these files replaced or left out,
    packed with the build tree's packer."""
    payload = folder / "payload"
    shutil.copytree(PAYLOAD, payload)
    for relative, data in files.items():
        if data is None:
            (payload / relative).unlink()
        else:
            (payload / relative).write_bytes(data)
    setup = folder / "Setup.exe"
    packing = pack(INSTALLER, payload, setup)
    assert packing.returncode == 0, packing.stdout + packing.stderr
    return setup


def new_logs(before):
    return sorted(set(temp_folder().glob("*.log")) - before)


def failure_lines(before):
    """The failure lines of the one log written since `before`."""
    logs = new_logs(before)
    assert len(logs) == 1, logs
    return [line.split("  ", 1)[1].strip() for line in logs[0].read_text(encoding="utf-8").splitlines()
            if "Start-up failed: " in line]


def watched(program, command_line):
    """Runs the setup under watch_run, which reads each message box's texts
    and answers it; (exit code, the message boxes' lines, all output)."""
    env = dict(wine_env(), RAW_COMMAND_LINE=f'"{windows(program)}" {command_line}', WATCH_WAIT_MS="15000")
    completed = run_windows(WATCH_RUN, extra_env=env, timeout=180)
    lines = completed.stdout.splitlines()
    codes = [int(line.split()[1]) for line in lines if line.startswith("exit ")]
    assert codes, completed.stdout + completed.stderr
    boxes = [line for line in lines if line.startswith("window ") and " #32770 " in line]
    return codes[-1], boxes, completed.stdout


@pytest.fixture(scope="module")
def setups(tmp_path_factory):
    made = {}
    for name, files, _ in MISTAKES:
        made[name] = packed(tmp_path_factory.mktemp(name), files)
    return made


@pytest.mark.parametrize("name,expected", [(name, text) for name, _, text in MISTAKES], ids=[m[0] for m in MISTAKES])
def test_a_silent_run_logs_the_file_the_line_and_the_mistake(setups, name, expected):
    before = set(temp_folder().glob("*.log"))
    code, run = run_setup(setups[name], '/S="1"', timeout=180)
    assert code == 1610, run.stdout
    failures = failure_lines(before)
    assert len(failures) == 1 and failures[0].startswith("Start-up failed: " + expected), failures


@pytest.mark.parametrize("name", ["main-package", "config-code-page", "skin-empty", "background-not-png",
                                  "language-missing"])
def test_with_the_wizard_one_message_box_names_the_mistake(setups, name):
    expected = next(text for n, _, text in MISTAKES if n == name)
    before = set(temp_folder().glob("*.log"))
    code, boxes, output = watched(setups[name], "")
    assert code == 1610, output
    assert len(boxes) == 1, output
    assert FAILED in boxes[0] and expected in boxes[0], boxes[0]
    assert failure_lines(before) == ["Start-up failed: " + expected + failure_tail(name)]


def failure_tail(name):
    """What follows the expected text in the log (the product-code line's
    explanation); empty for the others."""
    return " (only a third-party package may go without)" if name == "product-code" else ""


def test_silentmode_in_the_configuration_keeps_the_message_box_away(tmp_path):
    setup = packed(tmp_path, {"Installer/Configuration.icf": sample_icf().set("GENERAL", "SILENTMODE", "1").data(),
                              "Installer/Graphic/Skin.icf": b""})
    before = set(temp_folder().glob("*.log"))
    code, boxes, output = watched(setup, "")
    assert code == 1610, output
    assert boxes == [], output
    assert failure_lines(before) == [rf"Start-up failed: Installer\Graphic\Skin.icf: no {BACKGROUND}"]


def test_the_documented_lines_are_those_the_setup_writes():
    doc = (ROOT / "docs" / "command-line.md").read_text(encoding="utf-8")
    quoted = ["main-package", "no-package", "product-code", "config-code-page", "config-missing", "no-languages",
              "unknown-language", "skin-without-729", "language-missing"]
    for name, _, expected in MISTAKES:
        if name in quoted:
            assert f"`{expected}" in doc, expected
    assert FAILED in " ".join(doc.split())


def test_a_bare_program_names_the_configuration_it_lacks(tmp_path):
    program = tmp_path / "Setup.exe"
    shutil.copy(INSTALLER, program)
    code, boxes, output = watched(program, "")
    assert code == 1610, output
    assert len(boxes) == 1 and r"Installer\Configuration.icf: missing" in boxes[0], output


@pytest.mark.parametrize("options", ['/UNPACK="{target}"', '/U', '/UNPACK="{target}" /S="1"'])
def test_a_bare_program_asked_to_unpack_answers_on_the_console(tmp_path, options):
    program = tmp_path / "Setup.exe"
    shutil.copy(INSTALLER, program)
    target = tmp_path / "out"
    code, boxes, output = watched(program, options.format(target=windows(target)))
    assert "Unpacking failed. Nothing to unpack." in output, output
    assert boxes == [], "no message box waits for a click"
    assert code == 1603, output
    assert not target.exists() and not (tmp_path / "Setup_unpacked").exists()
