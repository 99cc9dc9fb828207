#!/usr/bin/env bash
# Runs a Windows program of this project under Wine, with the project's
# prefix and a persistent wineserver (a Wine process starts in ~0.1 s instead
# of ~3 s). With --display it runs inside a virtual X display (Xvfb) unless
# one is already set.
#   tools/wine-run.sh [--display] program.exe [arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/tools/wine-env.sh"

display=0
if [ "${1:-}" = "--display" ]; then display=1; shift; fi
[ $# -ge 1 ] || { echo "usage: wine-run.sh [--display] program.exe [arguments...]" >&2; exit 2; }

wine_start_session
if [ "$display" -eq 1 ] && [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" wine "$@"
fi
exec wine "$@"
