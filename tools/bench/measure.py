"""What the benchmarks measure of a Windows process under Wine: its wall time
and its peak memory, sampled from /proc while it runs; the time until its
window shows; and whether what it unpacked is the payload."""
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from conftest import BUILD, INSTALLER, PACKER, RAW_RUN, run_windows, wine_env, windows  # noqa: E402
from wizard_driver import stop, visible_windows  # noqa: E402

EMPTY = BUILD / "tests" / "empty_window.exe"


def peak_kib(program_name):
    """VmHWM of the running Windows processes of that file name, in KiB
    (ConnectSetup.exe is not Setup.exe: the name must follow a path
    separator or start the command line)."""
    peak = 0
    pattern = r"(^|[\\/])" + program_name.replace(".", r"\.") + r"( |$)"
    for pid in subprocess.run(["pgrep", "-f", pattern], capture_output=True, text=True).stdout.split():
        try:
            for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmHWM:"):
                    peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
    return peak


def timed(command, env, watched):
    """(seconds, peak resident KiB of the process `watched`, output and
    errors) of one run."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT)
        peak = 0
        while process.poll() is None:
            peak = max(peak, peak_kib(watched))
            time.sleep(0.05)
        seconds = time.monotonic() - start
        out.seek(0)
        return seconds, peak, out.read().decode("utf-8", "replace")


def require_build(benchmark, *paths):
    """Stops `benchmark` when a file the x64 build makes is missing."""
    for needed in paths:
        if not Path(needed).exists():
            sys.exit(f"{benchmark}: {needed} is missing; run: bash tools/build.sh x64")


def pack_setup(payload, setup, *options):
    """Packs the real setup program with `payload` into `setup`; the seconds
    it took. Stops the benchmark when the packer fails."""
    began = time.monotonic()
    packed = run_windows(PACKER, "--program", INSTALLER, "--payload", payload, "--output", setup, *options,
                         timeout=3600)
    if packed.returncode != 0:
        sys.exit(f"the packer failed: {packed.stdout}{packed.stderr}")
    return time.monotonic() - began


def unpack_setup(setup, folder):
    """(seconds, peak resident KiB) of `setup` /UNPACK into `folder`. Stops
    the benchmark when the setup does not unpack."""
    env = dict(wine_env(), RAW_COMMAND_LINE=f'"{windows(setup)}" /UNPACK="{windows(folder)}" /LOG=OFF')
    seconds, peak, output = timed(["wine", str(RAW_RUN)], env, Path(setup).name)
    if "exit 0" not in output:
        sys.exit(f"{Path(setup).name} did not unpack its payload ({output.strip()})")
    return seconds, peak


def tree_differences(expected, actual):
    """What differs between two folders, byte for byte and file for file
    (diff's lines); empty when they are the same."""
    compared = subprocess.run(["diff", "-r", "-q", str(expected), str(actual)], capture_output=True, text=True)
    return (compared.stdout + compared.stderr).splitlines()


def time_to_window(program, width, height, name, *arguments):
    """Seconds from starting `program` until a window of that name (and of
    that size, unless width is None) shows; then its peak memory; the
    program is ended afterwards."""
    start = time.monotonic()
    process = subprocess.Popen(["wine", str(program), *arguments], env=wine_env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < 120:
            if any(width is None or (rect[2] == width and rect[3] == height) for rect in visible_windows(name)):
                seconds = time.monotonic() - start
                return seconds, peak_kib(Path(program).name)
            time.sleep(0.02)
        raise RuntimeError(f"{Path(program).name} showed no window")
    finally:
        stop(Path(program).name)
        process.wait()
        time.sleep(0.5)
