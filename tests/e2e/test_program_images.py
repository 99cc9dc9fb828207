"""What the built program files declare, for both builds: the 32-bit
release build is large-address-aware, each program carries its manifest
(the execution level it asks for, common controls 6, DPI), and the loader
binds at start-up only libraries Windows takes from the system folder."""
import struct

import pytest

from conftest import ROOT

IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020
MACHINES = {"x86": 0x014C, "x64": 0x8664}
PROGRAMS = ["app/Installer.exe", "launcher/launcher.exe"]
# Windows' KnownDLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs):
# these are always mapped from the system folder, whatever lies beside a program.
KNOWN_DLLS = {"advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
              "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
              "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
              "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
              "user32.dll", "wldap32.dll", "ws2_32.dll"}


def file_header(path):
    """The machine and characteristics of a PE file's COFF header."""
    data = path.read_bytes()
    assert data[:2] == b"MZ", path
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", path
    machine, _, _, _, _, _, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    return machine, characteristics


def imported_libraries(path):
    """The names in a PE file's import directory, read from its sections."""
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    import_rva, import_size = struct.unpack_from("<II", data, directories + 8)
    table = optional + optional_size
    spans = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw in spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise AssertionError(f"{path}: address {rva:#x} is in no section")

    names = []
    descriptor = offset(import_rva)
    while True:
        lookup, _, _, name, thunks = struct.unpack_from("<IIIII", data, descriptor)
        if not (lookup or name or thunks):
            return names
        start = offset(name)
        names.append(data[start:data.index(b"\0", start)].decode("ascii"))
        descriptor += 20


@pytest.mark.parametrize("flavour", ["x86", "x64"])
@pytest.mark.parametrize("program", PROGRAMS)
def test_programs_import_only_known_system_libraries(flavour, program):
    path = ROOT / "build" / flavour / program
    assert path.is_file(), f"{path} is missing: bash tools/build.sh {flavour}"
    imported = imported_libraries(path)
    assert "KERNEL32.dll" in imported, imported  # the reader found the table
    planted = [name for name in imported if name.lower() not in KNOWN_DLLS]
    assert not planted, f"{program} ({flavour}) loads {planted} at start-up, before its search path is restricted"
    # The Windows Installer library is still used, bound on first call.
    assert b"msi.dll\0" in path.read_bytes()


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
    assert b">PerMonitorV2, PerMonitor</dpiAwareness>" in data, "the windows follow each monitor's scale"
