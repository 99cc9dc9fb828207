"""The steps of docs/authoring.md, run as they stand: every command of its
`cmd` blocks, in order, in an unpacked copy of the kit that holds the
vendor's package. A command that starts the wizard is run until its first
page shows; every other one must end with exit code 0."""
import pathlib
import re
import zipfile

import pytest

from conftest import ROOT, run_setup, run_windows, wine_env
from test_kit import KIT_ZIPS
from wizard_driver import Wizard, build_msi, installed, package_source, quiet, stop

DOCUMENT = ROOT / "docs" / "authoring.md"
PRODUCT = ("My Product", "1.0.0", "{5C1A7E22-4B9D-4E3F-8A60-2D7B9C1E0F01}", "{5C1A7E22-4B9D-4E3F-8A60-2D7B9C1E0F02}",
           "{5C1A7E22-4B9D-4E3F-8A60-2D7B9C1E0F03}", "My Product")
SETUP_PROGRAMS = ("setup.exe", "installer.exe")
CMD = pathlib.Path(wine_env()["WINEPREFIX"]) / "drive_c" / "windows" / "system32" / "cmd.exe"


def commands(document):
    """The lines of the document's `cmd` blocks, in order."""
    blocks = re.findall(r"^```cmd\n(.*?)^```", document.read_text(), flags=re.M | re.S)
    return [line.strip() for block in blocks for line in block.splitlines() if line.strip()]


def split_arguments(line):
    """A command line's words as cmd.exe reads them: blanks separate, double
    quotes group (and are removed around a whole word)."""
    return [word[1:-1] if len(word) > 1 and word[0] == word[-1] == '"' else word
            for word in re.findall(r'(?:[^\s"]|"[^"]*")+', line)]


def remove_product():
    quiet("wine", "msiexec", "/x", PRODUCT[2], "/qn")
    quiet("wine", "reg", "delete", r"HKLM\SOFTWARE\My Company", "/f")
    stop("Setup.exe", "Installer.exe")


@pytest.fixture
def kit_with_package(tmp_path):
    assert len(KIT_ZIPS) == 1, "make the kit first: bash tools/kit.sh"
    with zipfile.ZipFile(KIT_ZIPS[0]) as archive:
        archive.extractall(tmp_path)
    (tmp_path / "ReadMe.txt").write_text("My Product 1.0.0\n")
    build_msi(tmp_path, "MyProduct", package_source("MyProduct", *PRODUCT, file_name="ReadMe.txt"))
    remove_product()
    yield tmp_path
    remove_product()


def run_command(kit, line):
    words = split_arguments(line)
    program = words[0]
    if program.lower() == "packer.exe":
        done = run_windows(kit / "packer.exe", *words[1:], cwd=kit)
        assert done.returncode == 0, f"{line}\n{done.stdout}{done.stderr}"
    elif pathlib.PureWindowsPath(program).name.lower() in SETUP_PROGRAMS:
        path = kit / pathlib.PureWindowsPath(program).as_posix()
        options = line[len(program):].strip()
        if "/SILENT" in options.upper():
            code, run = run_setup(path, options, cwd=kit)
            assert code == 0, f"{line}\n{run.stdout}"
        else:
            wizard = Wizard(options, program=path, title=PRODUCT[0])
            try:
                wizard.page()
            finally:
                wizard.close()
    else:
        done = run_windows(CMD, "/c", line, cwd=kit)
        assert done.returncode == 0, f"{line}\n{done.stdout}{done.stderr}"


def test_the_authoring_steps_work_as_written(kit_with_package):
    kit = kit_with_package
    lines = commands(DOCUMENT)
    assert any(line.startswith("packer.exe --new") for line in lines)
    installs = [i for i, line in enumerate(lines) if "/SILENT" in line and "/X" not in line]
    removals = [i for i, line in enumerate(lines) if "/SILENT" in line and "/X" in line]
    assert installs and removals, lines
    for index, line in enumerate(lines):
        run_command(kit, line)
        if index == installs[-1]:
            assert installed(PRODUCT[2]), f"after {line}"
    assert not installed(PRODUCT[2]), "the last command removes the product"
    assert (kit / "MyProduct" / "Installer" / "Configuration.icf").is_file()
    assert not (kit / "MyProduct" / "Installer.exe").exists()
