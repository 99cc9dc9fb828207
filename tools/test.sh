#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds both flavours, runs the
# Windows test programs under Wine (CTest) and the end-to-end tests (pytest).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/bootstrap.sh

# The Wine session, with its display, comes first: what the build and the
# kit run under Wine then shares the desktop the tests use.
. tools/wine-env.sh
start_virtual_display
wine_start_session
trap 'wine_end_session; stop_virtual_display' EXIT
bash tools/build.sh x64 x86
bash tools/kit.sh

status=0
ctest --test-dir build/x64 --output-on-failure || status=1
INSTALLER_BUILD="$root/build/x64" /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/e2e || status=1
exit $status
