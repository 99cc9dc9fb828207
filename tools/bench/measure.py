"""What the benchmarks measure of a Windows process under Wine: its wall time
and its peak memory, sampled from /proc while it runs."""
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from conftest import INSTALLER, PACKER, run_windows  # noqa: E402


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
    """(seconds, peak resident KiB of the process `watched`, output) of one run."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.DEVNULL)
        peak = 0
        while process.poll() is None:
            peak = max(peak, peak_kib(watched))
            time.sleep(0.05)
        seconds = time.monotonic() - start
        out.seek(0)
        return seconds, peak, out.read().decode("utf-8", "replace")


def pack_setup(payload, setup, *options):
    """Packs the real setup program with `payload` into `setup`; the seconds
    it took. Stops the benchmark when the packer fails."""
    began = time.monotonic()
    packed = run_windows(PACKER, "--program", INSTALLER, "--payload", payload, "--output", setup, *options,
                         timeout=3600)
    if packed.returncode != 0:
        sys.exit(f"the packer failed: {packed.stdout}{packed.stderr}")
    return time.monotonic() - began
