#!/usr/bin/env bash
# The demo: installs what it needs, builds (which assembles the sample
# product's payload and packs build/x64/sample/Setup.exe), runs the setup
# file under Wine so that it reads its own payload back, and says what
# happened.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/bootstrap.sh
bash tools/build.sh x64

. tools/wine-env.sh
wine_start_session
trap wine_end_session EXIT

sample="$root/build/x64/sample"
setup="$sample/Setup.exe"
unpacked="$root/build/demo/unpacked"
rm -rf "$unpacked"

echo
echo "== The sample product's setup file"
echo "   $setup ($(stat -c %s "$setup") bytes): program image, marker, 7z payload of $sample/payload"
echo "   (its program is payload_probe.exe for now, which drives the setup's payload extractor)"


echo
echo "== Running Setup.exe under Wine: it unpacks its whole payload"
wine "$setup" extract-all "$unpacked" | tr -d '\r'

echo
if diff -r "$sample/payload" "$unpacked" >/dev/null; then
  echo "Done: unpacked through the setup's own extractor, the payload is byte-identical to"
  echo "$sample/payload ($(find "$unpacked" -type f | wc -l) files)."
else
  echo "FAILED: the unpacked payload differs from $sample/payload" >&2
  diff -r "$sample/payload" "$unpacked" >&2 || true
  exit 1
fi
echo "From its notices file:"
iconv -f UTF-16 -t UTF-8 "$unpacked/Notices.txt" | tr -d '\r' | head -n 3 | sed 's/^/  /'
echo "The skin's images are laid out on $sample/skin-contact-sheet.png."
echo
echo "To pack your own payload:"
echo "  wine build/x64/tools/packer/packer.exe --program <Installer.exe> --payload <folder> --output <Setup.exe>"
