#!/usr/bin/env bash
# The demo: installs what it needs, builds (which packs the sample product's
# build/x64/sample/Setup.exe), runs the setup file under Wine on a virtual
# display (unless a display is set), clicks through its wizard as a user
# would, and shows what happened. `bash tools/demo.sh --silent` installs
# silently instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/bootstrap.sh

. tools/wine-env.sh
start_virtual_display
wine_start_session
trap 'wine_end_session; stop_virtual_display' EXIT
bash tools/build.sh x64

echo
/usr/bin/python3 tools/demo.py "$@"
