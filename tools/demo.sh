#!/usr/bin/env bash
# The demo: installs what it needs, builds, packs the example payload into a
# setup file with the packer, runs the setup file under Wine so that it reads
# its own payload back, and says what happened.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/bootstrap.sh
bash tools/build.sh x64

. tools/wine-env.sh
wine_start_session
trap wine_end_session EXIT

payload="$root/samples/example-payload"
demo="$root/build/demo"
rm -rf "$demo" && mkdir -p "$demo"
program="$root/build/x64/tests/payload/payload_probe.exe"
setup="$demo/Setup.exe"

echo
echo "== Packing $payload"
wine "$root/build/x64/tools/packer/packer.exe" --program "$program" --payload "$payload" --output "$setup"

echo
echo "== Running Setup.exe under Wine: it reads one file of its own payload"
echo "   (its program is payload_probe.exe, which drives the setup's payload extractor)"
wine "$setup" read Notices.txt | tr -d '\r'

echo
echo "== Running Setup.exe under Wine: it unpacks its whole payload"
wine "$setup" extract-all "$demo/unpacked" | tr -d '\r'

echo
if diff -r "$payload" "$demo/unpacked" >/dev/null; then
  echo "Done: $setup ($(stat -c %s "$setup") bytes) carries the example payload behind its program"
  echo "image; unpacked through the setup's own extractor it is byte-identical to"
  echo "$payload (see $demo/unpacked)."
else
  echo "FAILED: the unpacked payload differs from $payload" >&2
  diff -r "$payload" "$demo/unpacked" >&2 || true
  exit 1
fi
echo
echo "To pack your own payload:"
echo "  wine build/x64/tools/packer/packer.exe --program <Installer.exe> --payload <folder> --output <Setup.exe>"
