"""The setup program's folders are layers: a folder includes only itself and
the folders below it. This reads the include lines of every source and fails
on one that reaches up, out of the program (tests, tools, the launcher) or
past the folder names. The launcher shares no code with the setup program.
"""
import re
from pathlib import Path

import pytest

# The setup program's folders, from the ground up.
LAYERS = ["base", "payload", "config", "engine", "update", "run", "resources", "window", "controls", "ui", "app"]
# Folders of their own: each includes nothing from another folder.
SEPARATE = ["launcher"]
# Folders outside the programs, free to include what they test or build.
OUTSIDE = ["tests", "tools", "samples", "cmake", "build", ".deps"]

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".rc", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
REPOSITORY = Path(__file__).resolve().parents[2]


def sources(root: Path, folder: str):
    for path in sorted((root / folder).rglob("*")):
        if path.is_file() and path.suffix.lower() in SOURCE_SUFFIXES:
            yield path


def includes(path: Path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1) == '"', match.group(2).strip()


def order(folder: str):
    return LAYERS.index(folder) if folder in LAYERS else len(LAYERS)


def allowed_folders(folder: str):
    if folder in LAYERS:
        return set(LAYERS[: LAYERS.index(folder) + 1])
    return {folder}


def violations(root: Path):
    """Every include line that breaks the layering, as 'file:line: text'."""
    found = []
    project = set(LAYERS) | set(SEPARATE) | set(OUTSIDE)
    for entry in sorted(root.iterdir()):
        if entry.is_dir() and entry.name not in project and not entry.name.startswith("."):
            if any(sources(root, entry.name)):
                found.append(f"{entry.name}/: sources in a folder that is not one of the layers")
    for folder in LAYERS + SEPARATE:
        if not (root / folder).is_dir():
            continue
        allowed = allowed_folders(folder)
        for path in sources(root, folder):
            where = path.relative_to(root).as_posix()
            for number, quoted, name in includes(path):
                parts = name.replace("\\", "/").split("/")
                if ".." in parts:
                    found.append(f"{where}:{number}: {name}: climbs out of its folder")
                elif len(parts) == 1:
                    # A bare name: a file beside it (or one the build makes
                    # from a template there), or a system header.
                    beside = path.parent / name
                    if quoted and not beside.exists() and not Path(str(beside) + ".in").exists():
                        if any((root / other / name).exists() for other in project):
                            found.append(f"{where}:{number}: {name}: another folder's file without its folder")
                elif parts[0] in project and parts[0] not in allowed:
                    found.append(f"{where}:{number}: {name}: {folder}/ may include only "
                                 + ", ".join(f"{f}/" for f in sorted(allowed, key=order)))
    return found


def test_every_layer_folder_exists():
    missing = [folder for folder in LAYERS + SEPARATE if not (REPOSITORY / folder).is_dir()]
    assert not missing


def test_no_folder_includes_a_higher_one():
    assert violations(REPOSITORY) == []


def write(root: Path, relative: str, text: str):
    path = root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


@pytest.mark.parametrize(
    "relative, text, faulty",
    [
        ("ui/Page.cpp", '#include "controls/Button.h"\n#include "base/Platform.h"\n', False),
        ("controls/Button.cpp", '#include "ui/Page.h"\n', True),
        ("base/Platform.h", '#  include "payload/Archive.h"\n', True),
        ("window/Window.h", '#include <ui/Page.h>\n', True),
        ("payload/Archive.cpp", '#include "Archive.h"\n#include <windows.h>\n', False),
        ("payload/Reader.cpp", '#include "Button.h"\n', True),
        ("engine/Engine.cpp", '#include "../app/App.h"\n', True),
        ("app/App.rc", '#include "Version.h"\n', False),
        ("app/App.cpp", '#include "tests/support/Fake.h"\n', True),
        ("launcher/Launcher.cpp", '#include "base/Platform.h"\n', True),
        ("launcher/Launcher.cpp", '#include "launcher/Menu.h"\n', False),
        ("newfolder/Thing.cpp", '#include "base/Platform.h"\n', True),
    ],
)
def test_the_check_finds_what_breaks_the_layers(tmp_path, relative, text, faulty):
    # A small tree with one file of each kind the cases name.
    write(tmp_path, "base/Platform.h", "")
    write(tmp_path, "payload/Archive.h", "")
    write(tmp_path, "controls/Button.h", "")
    write(tmp_path, "ui/Page.h", "")
    write(tmp_path, "app/App.h", "")
    write(tmp_path, "app/Version.h.in", "")
    write(tmp_path, "launcher/Menu.h", "")
    write(tmp_path, "tests/support/Fake.h", "")
    write(tmp_path, relative, text)
    found = violations(tmp_path)
    assert bool(found) == faulty, found
    if faulty:
        assert all(relative.split("/")[0] in line for line in found)
