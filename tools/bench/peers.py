"""The stock tools the benchmarks compare the setup with, given the same
files: an NSIS installer (Debian's nsis, solid LZMA, amd64-unicode stub, a
Modern UI licence page; /S installs silently) under the same Wine, and
7-Zip archives on the host."""
import pathlib
import shutil
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from conftest import wine_env, windows  # noqa: E402
from measure import timed  # noqa: E402

NSIS_TITLE = "Bench Setup"
INSTALL_HINT = "apt-get install nsis"


def makensis_or_exit(program):
    """Stops `program` with the install hint when makensis is missing."""
    if not shutil.which("makensis"):
        sys.exit(f"{program}: makensis is missing; install Debian's nsis package: {INSTALL_HINT}")


def nsis_installer(payload, scratch, install_folder):
    """(installer, seconds to build it) of an NSIS installer of the
    payload's files that installs into `install_folder` (a host path). Its
    first page is the Modern UI licence page; /S skips the pages."""
    licence = scratch / "licence.txt"
    licence.write_text("The files of this benchmark are licensed to you for measuring installers.\n" * 20)
    script = scratch / "bench.nsi"
    output = scratch / "bench-nsis.exe"
    script.write_text(f"""Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SetCompressorDictSize 16
RequestExecutionLevel user
!include "MUI2.nsh"
Name "Bench"
OutFile "{output}"
InstallDir "{windows(install_folder)}"
!insertmacro MUI_PAGE_LICENSE "{licence}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
Section
  SetOutPath "$INSTDIR"
  File /r "{payload}/*"
SectionEnd
""")
    began = time.monotonic()
    subprocess.run(["makensis", "-V1", str(script)], check=True, stdin=subprocess.DEVNULL)
    return output, time.monotonic() - began


def nsis_install(installer):
    """(seconds, peak resident KiB) of the NSIS installer installing silently."""
    seconds, peak, _ = timed(["wine", str(installer), "/S"], wine_env(), installer.name)
    return seconds, peak


def seven_zip_archive(payload, archive, level):
    """Seconds to make a 7z archive of the payload's files at -mx=`level`."""
    began = time.monotonic()
    subprocess.run(["7z", "a", "-t7z", "-bd", f"-mx={level}", str(archive), "."], cwd=payload, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.monotonic() - began


def seven_zip_extract(archive, folder):
    """Seconds of `7z x` of the archive into `folder`."""
    began = time.monotonic()
    subprocess.run(["7z", "x", "-y", "-bd", f"-o{folder}", str(archive)], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.monotonic() - began
