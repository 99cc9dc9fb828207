"""The benchmarks' payload of real files, built at run time: the sample's
payload with one package of the Wine prefix's system32 programs and
libraries and the host's .mo message catalogues, each file copied once (no
repeated pattern for a compressor to find)."""
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from conftest import BUILD, wine_env  # noqa: E402

SAMPLE_PAYLOAD = BUILD / "sample" / "payload"
CATALOGUES = pathlib.Path("/usr/share/locale")


def copy_files(sources, source_root, destination, budget):
    """Copies files from `sources` in turn, keeping their paths below
    `source_root`, until `budget` bytes are copied; the bytes copied."""
    copied = 0
    for source in sources:
        if copied >= budget:
            break
        target = destination / source.relative_to(source_root)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, target)
        copied += source.stat().st_size
    return copied


def make_payload(folder, program_bytes, text_bytes):
    """The sample's payload in `folder` plus Packages/Real: about
    `program_bytes` of programs and libraries and `text_bytes` of message
    catalogues."""
    shutil.copytree(SAMPLE_PAYLOAD, folder)
    package = folder / "Packages" / "Real"
    system = pathlib.Path(wine_env()["WINEPREFIX"]) / "drive_c" / "windows" / "system32"
    programs = sorted(p for p in system.iterdir() if p.suffix.lower() in (".dll", ".exe") and p.is_file())
    copy_files(programs, system, package / "system32", program_bytes)
    copy_files(sorted(CATALOGUES.rglob("*.mo")), CATALOGUES, package / "locale", text_bytes)


def files_and_bytes(folder):
    """(number of files, bytes in all) below `folder`."""
    files = [p for p in folder.rglob("*") if p.is_file()]
    return len(files), sum(p.stat().st_size for p in files)
