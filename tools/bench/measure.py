"""What the benchmarks measure of a Windows process under Wine: its wall time
and its peak memory, sampled from /proc while it runs."""
import subprocess
import tempfile
import time
from pathlib import Path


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
