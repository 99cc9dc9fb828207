"""What the built program files declare, for both builds: the 32-bit
release build is large-address-aware, and each program carries its
manifest (the execution level it asks for, common controls 6, DPI)."""
import struct

import pytest

from conftest import ROOT

IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020
MACHINES = {"x86": 0x014C, "x64": 0x8664}
PROGRAMS = ["app/Installer.exe", "launcher/launcher.exe"]


def file_header(path):
    """The machine and characteristics of a PE file's COFF header."""
    data = path.read_bytes()
    assert data[:2] == b"MZ", path
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", path
    machine, _, _, _, _, _, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    return machine, characteristics


@pytest.mark.parametrize("flavour", ["x86", "x64"])
@pytest.mark.parametrize("program", PROGRAMS)
def test_programs_are_large_address_aware(flavour, program):
    path = ROOT / "build" / flavour / program
    assert path.is_file(), f"{path} is missing: bash tools/build.sh {flavour}"
    machine, characteristics = file_header(path)
    assert machine == MACHINES[flavour]
    assert characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, f"{program} ({flavour}) is not large-address-aware"


@pytest.mark.parametrize("flavour", ["x86", "x64"])
@pytest.mark.parametrize("program, level", [("app/Installer.exe", "highestAvailable"),
                                            ("launcher/launcher.exe", "asInvoker")])
def test_programs_carry_their_manifest(flavour, program, level):
    data = (ROOT / "build" / flavour / program).read_bytes()
    # The manifest resource is stored as its UTF-8 text.
    assert f'<requestedExecutionLevel level="{level}" uiAccess="false"/>'.encode() in data
    assert b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' in data
    assert b"<dpiAware" in data
